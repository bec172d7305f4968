#ifndef COMFIXTURE_H
#define COMFIXTURE_H

#include "LogCapture.h"
#include "WaitLimits.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class PluginInterface_Com;
class Plugin_Com_Device;
class Plugin_Com_Port;

// A real communication plug-in (PCom_Basic unless a derived fixture names
// another), loaded from the build's plug-in folder, with the communication
// log pointed at a capture as a living interface would. Devices and ports
// made here are handed back to the plug-in at the end.
class ComFixture : public ::testing::Test
{
public:
    explicit ComFixture(const QString& pluginName = QStringLiteral("PCom_Basic"),
                        const QString& defaultKind = QStringLiteral("com"));

    // Lets the event loop run until the condition holds; false after the
    // limit (a guard against a hang, not a speed check: generous, so that a
    // loaded machine never reaches it).
    static bool waitFor(const std::function<bool()>& condition, int limitMs = waitLimitMs);

protected:
    // Forgets the plug-in's loader after each suite, as the workbench does
    // when it ends.
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    PluginInterface_Com* plugin() const;
    // A device of the kind (the fixture's default kind without one), owned
    // by the fixture.
    Plugin_Com_Device* device();
    Plugin_Com_Device* device(const QString& kind);
    // A serial port on a device of its own, owned by the fixture.
    Plugin_Com_Port* serialPort();

    // A port of the kind (the default kind without one) on a device of its
    // own, owned by the fixture.
    Plugin_Com_Port* makePort();
    Plugin_Com_Port* makePort(const QString& kind);
    // Hands a fixture-owned port back before the end.
    void deletePort(Plugin_Com_Port* port);

    // Error lines of the log that the serial port wrote.
    QStringList portErrors() const;

    std::unique_ptr<LogCapture> log;

private:
    const QString pluginName;
    const QString defaultKind;
    QList<Plugin_Com_Device*> devices;
    QList<QPair<Plugin_Com_Device*, Plugin_Com_Port*>> ports;
};

#endif // COMFIXTURE_H
