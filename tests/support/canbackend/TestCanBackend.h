#ifndef TESTCANBACKEND_H
#define TESTCANBACKEND_H

#include <QCanBusFactoryV2>
#include <QObject>

// A Qt CAN bus plug-in for the tests, key "kavriotest": in-process buses
// named by the interface name, for what Qt's virtual CAN bus cannot show
// (error frames, a failing connect, a bit rate that reads back). The
// interface "failconnect" refuses to connect; any other name is a bus that
// every device opened on that name shares.
//
// Qt 5.15 looks for its CAN plug-ins under the first interface's identifier
// and then asks the plug-in object for the second one, as its own plug-ins
// are declared.
class TestCanBackend : public QObject, public QCanBusFactoryV2
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QCanBusFactory" FILE "TestCanBackend.json")
    Q_INTERFACES(QCanBusFactoryV2)

public:
    QList<QCanBusDeviceInfo> availableDevices(QString* errorMessage) const override;
    QCanBusDevice* createDevice(const QString& interfaceName, QString* errorMessage) const override;
};

#endif // TESTCANBACKEND_H
