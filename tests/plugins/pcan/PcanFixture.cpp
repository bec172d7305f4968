#include "PcanFixture.h"

#include "Plugin_Com_Port.h"

#include <QDir>

#include <cstring>
#include <vector>

PcanFixture::PcanFixture()
    : ComFixture(QStringLiteral("PCom_Pcan"), QStringLiteral("peakCan"))
{
}

void PcanFixture::SetUp()
{
    ComFixture::SetUp();
    PcanStandIn_Reset();
    PcanStandIn_SetCondition(usbBus1, 1);
    PcanStandIn_SetCondition(usbBus2, 1);
    PcanStandIn_SetCondition(dongleBus, 1);
}

Plugin_Com_Port* PcanFixture::openPort(const QString& channel)
{
    Plugin_Com_Port* port = makePort();
    if (!port)
        return nullptr;
    // The device is named before connect, which opens it; a false result becomes null.
    port->setKavrioProperty(QStringLiteral("device"), channel);
    return port->setKavrioProperty(QStringLiteral("connect"), true).toBool() ? port : nullptr;
}

int PcanFixture::threadCount()
{
    // Linux keeps one directory per thread here; without /proc the count is 0.
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

QStringList PcanFixture::standInCalls()
{
    // Asks for the length alone; the buffer then adds one char for the terminator.
    const int length = PcanStandIn_Calls(nullptr, 0);
    std::vector<char> buffer(size_t(length) + 1);
    PcanStandIn_Calls(buffer.data(), length + 1);
    return QString::fromLatin1(buffer.data()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

PcanStandInMessage PcanFixture::message(std::uint32_t id, const QByteArray& data, std::uint8_t type)
{
    // Zeroed first, so data bytes past a short payload are 0.
    PcanStandInMessage made{};
    made.id = id;
    made.type = type;
    made.length = std::uint8_t(data.size());
    std::memcpy(made.data, data.constData(), size_t(std::min(data.size(), 8)));
    return made;
}
