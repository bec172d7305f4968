#ifndef PCOM_UDPCLIENT_DEVICE_H
#define PCOM_UDPCLIENT_DEVICE_H

#include "PCom_NetworkDevice.h"

// The UDP client kind "udpClient": makes UDP client ports.
class PCom_UdpClient_Device : public PCom_NetworkDevice
{
    Q_OBJECT

public:
    // comInterface is null for a template.
    PCom_UdpClient_Device(PluginInterface_Com* plugin, ComInterface* comInterface);

    Plugin_Com_Port* createPort() override;
    // The property help of a port, from a temporary port that opens nothing.
    QString getChildPropertyDoc(const Version& version) override;
};

#endif // PCOM_UDPCLIENT_DEVICE_H
