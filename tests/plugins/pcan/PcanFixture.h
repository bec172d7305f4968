#ifndef PCANFIXTURE_H
#define PCANFIXTURE_H

#include "ComFixture.h"
#include "PcanStandIn.h"

#include <QByteArray>
#include <QStringList>

// Channel handles of the stand-in adapter that the tests use.
constexpr std::uint16_t usbBus1 = 0x51;
constexpr std::uint16_t usbBus2 = 0x52;
constexpr std::uint16_t dongleBus = 0x31;

// The real plug-in PCom_Pcan over the stand-in adapter library with
// "USBBUS1", "USBBUS2" and "DNGBUS1" present; devices and ports as the
// communication plug-in fixture makes them.
class PcanFixture : public ComFixture
{
public:
    PcanFixture();

    // Threads of this process.
    static int threadCount();
    // The stand-in's calls so far, one per entry.
    static QStringList standInCalls();
    static PcanStandInMessage message(std::uint32_t id, const QByteArray& data, std::uint8_t type = 0);

protected:
    void SetUp() override;

    // A port on the channel, opened for reading and writing.
    Plugin_Com_Port* openPort(const QString& channel);
};

#endif // PCANFIXTURE_H
