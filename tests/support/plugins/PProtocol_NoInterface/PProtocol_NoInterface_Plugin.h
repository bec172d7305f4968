#ifndef PPROTOCOL_NOINTERFACE_PLUGIN_H
#define PPROTOCOL_NOINTERFACE_PLUGIN_H

#include <QObject>

// A valid Qt plug-in whose file name matches the protocol pattern but whose
// root object implements no Kavrio interface: it loads, and every cast by
// interface identifier must refuse it.
class PProtocol_NoInterface_Plugin : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.kavrio.Test.NoInterface" FILE "PProtocol_NoInterface.json")
};

#endif // PPROTOCOL_NOINTERFACE_PLUGIN_H
