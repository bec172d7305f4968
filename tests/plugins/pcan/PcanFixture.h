#ifndef PCANFIXTURE_H
#define PCANFIXTURE_H

#include "LogCapture.h"
#include "PcanStandIn.h"

#include <QList>
#include <QPair>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class PluginInterface_Com;
class Plugin_Com_Device;
class Plugin_Com_Port;

// Channel handles of the stand-in adapter that the tests use.
constexpr std::uint16_t usbBus1 = 0x51;
constexpr std::uint16_t usbBus2 = 0x52;
constexpr std::uint16_t dongleBus = 0x31;

// The real plug-in PCom_Pcan, loaded from the build's plug-in folder, over
// the stand-in adapter library with "USBBUS1", "USBBUS2" and "DNGBUS1"
// present; the communication log goes to a capture as a living interface
// would have it. Devices and ports made here are handed back at the end.
class PcanFixture : public ::testing::Test
{
public:
    // Lets the event loop run until the condition holds; false after the
    // limit (a guard against a hang, not a speed check).
    static bool waitFor(const std::function<bool()>& condition, int limitMs = 10000);
    // Lets the event loop run for a while, for what must not happen.
    static void settle(int ms = 300);
    // Threads of this process.
    static int threadCount();
    // The stand-in's calls so far, one per entry.
    static QStringList standInCalls();
    static PcanStandInMessage message(std::uint32_t id, const QByteArray& data, std::uint8_t type = 0);

protected:
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    static PluginInterface_Com* plugin();
    Plugin_Com_Device* device(const QString& kind = QStringLiteral("peakCan"));
    // A port on a device of its own, owned by the fixture.
    Plugin_Com_Port* makePort();
    // A port on the channel, opened for reading and writing.
    Plugin_Com_Port* openPort(const QString& channel);
    // Hands a fixture-owned port back before the end.
    void deletePort(Plugin_Com_Port* port);

    std::unique_ptr<LogCapture> log;

private:
    QList<Plugin_Com_Device*> devices;
    QList<QPair<Plugin_Com_Device*, Plugin_Com_Port*>> ports;
};

#endif // PCANFIXTURE_H
