#ifndef PCOM_TCPSERVER_DEVICE_H
#define PCOM_TCPSERVER_DEVICE_H

#include "PCom_NetworkDevice.h"

// The TCP server kind "tcpServer": makes TCP server ports.
class PCom_TcpServer_Device : public PCom_NetworkDevice
{
    Q_OBJECT

public:
    // comInterface is null for a template.
    PCom_TcpServer_Device(PluginInterface_Com* plugin, ComInterface* comInterface);

    Plugin_Com_Port* createPort() override;
    // The property help of a port, from a temporary port that opens nothing.
    QString getChildPropertyDoc(const Version& version) override;
};

#endif // PCOM_TCPSERVER_DEVICE_H
