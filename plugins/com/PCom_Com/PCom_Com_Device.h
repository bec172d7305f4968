#ifndef PCOM_COM_DEVICE_H
#define PCOM_COM_DEVICE_H

#include "Plugin_Com_Device.h"

// The serial port kind "com": lists the machine's serial ports and makes
// serial ports on them.
class PCom_Com_Device : public Plugin_Com_Device
{
    Q_OBJECT

public:
    // comInterface is null for a template.
    PCom_Com_Device(PluginInterface_Com* plugin, ComInterface* comInterface);

    // The name of every serial port the system lists, in its order. A pty
    // is never listed; any path may still be set as a port's "device".
    QStringList availablePorts() override;
    Plugin_Com_Port* createPort() override;
    void deletePort(Plugin_Com_Port* port) override;
    QString getDocPath() const override;
    // The property help of a port, from a temporary port that opens nothing.
    QString getChildPropertyDoc(const Version& version) override;
};

#endif // PCOM_COM_DEVICE_H
