#include "PGuiItem_SignalGeneratorChannelRadarMap_Widget.h"

#include "DataItem.h"
#include "KavrioProperty.h"
#include "PGuiItem_RadarMap_Types.h"
#include "Signal_Data.h"
#include "Signal_PortOut.h"

#include <QtEndian>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace Layout = PGuiItem_RadarMap_Types;

namespace {

const QString keyTargetCount = QStringLiteral("target-count");

constexpr double twoPi = 2.0 * M_PI;

// x − 2π·trunc(x / 2π): the remainder with the sign of x, as a float. For
// very large x it keeps the rounding error of the product, so it is not
// bounded by 2π; NaN for a non-finite x.
float remainderOfTurn(double x)
{
    if (!std::isfinite(x))
        return std::numeric_limits<float>::quiet_NaN();
    const double remainder = x - twoPi * std::trunc(x / twoPi);
    return std::fabs(remainder) > double(std::numeric_limits<float>::max())
               ? std::copysign(std::numeric_limits<float>::infinity(), float(remainder > 0 ? 1 : -1))
               : float(remainder);
}

// A double into a float field without an out-of-range conversion: beyond
// the float range it is the infinity of its sign.
float toFloat(double value)
{
    if (std::isfinite(value) && std::fabs(value) > double(std::numeric_limits<float>::max()))
        return std::copysign(std::numeric_limits<float>::infinity(), float(value > 0 ? 1 : -1));
    return float(value);
}

// Truncated toward zero and wrapped into 8 bits; 0 for NaN and infinities
// (a "nan" or "inf" frequency or phase leaves the target unturned).
quint8 wrappedByte(double value)
{
    if (!std::isfinite(value))
        return 0;
    return quint8(int(std::fmod(std::trunc(value), 256.0)) & 0xFF);
}

// One step of a 5-bit colour channel: c + (−1, 0 or +1) in 8-bit arithmetic,
// raised to `floor`, at most 32, and cut to 5 bits (32 and a step below 0
// end as 0).
quint8 stepChannel(quint8 channel, int floor)
{
    int value = (channel + std::rand() % 3 - 1) & 0xFF;
    if (value < floor)
        value = floor;
    if (value > 32)
        value = 32;
    return quint8(value & int(Layout::channelMask));
}

} // namespace

PGuiItem_SignalGeneratorChannelRadarMap_Widget::PGuiItem_SignalGeneratorChannelRadarMap_Widget(
    PluginInterface_GuiItem* plugin)
    : PGuiItem_SignalGeneratorChannelA_Widget(plugin, QStringLiteral("signalGeneratorChannelRadarMap"))
{
    displayName = QStringLiteral("Signal Generator Channel: Radar Map (random)");
    auto* count = appendProperty(
        new KavrioProperty(keyTargetCount, KavrioProperty::InputType_lineEdit, true, QStringLiteral("100"), true, false));
    count->setDoc(QStringLiteral("Target count"));
    targetCount = count->getDefaultValue().toUInt();
}

QVariant PGuiItem_SignalGeneratorChannelRadarMap_Widget::setKavrioProperty(QString name, QVariant value)
{
    if (getKavrioProperty(name) == value)
        return value;
    if (name != keyTargetCount) {
        PGuiItem_SignalGeneratorChannelA_Widget::setKavrioProperty(name, value);
        return getKavrioProperty(name);
    }
    // Text that is no number counts as 0. The next tick makes a new set.
    targetCount = value.toUInt();
    packet.clear();
    raiseDataChanged();
    return getKavrioProperty(name);
}

QVariant PGuiItem_SignalGeneratorChannelRadarMap_Widget::getKavrioProperty(QString name) const
{
    if (name == keyTargetCount)
        return targetCount;
    return PGuiItem_SignalGeneratorChannelA_Widget::getKavrioProperty(name);
}

bool PGuiItem_SignalGeneratorChannelRadarMap_Widget::acceptsDataItem(DataItem* signal)
{
    return signal && (signal->typeId & DataItem::TypeId_char);
}

PGuiItem_SignalGeneratorChannelRadarMap_Widget::Target
PGuiItem_SignalGeneratorChannelRadarMap_Widget::readTarget(const char* record)
{
    Target target;
    target.angle = qFromLittleEndian<float>(record + Layout::angleOffset);
    target.distance = qFromLittleEndian<float>(record + Layout::distanceOffset);
    const quint32 bits = qFromLittleEndian<quint32>(record + Layout::bitsOffset);
    target.orientation = quint8((bits >> Layout::orientationShift) & Layout::orientationMask);
    target.red = quint8((bits >> Layout::redShift) & Layout::channelMask);
    target.green = quint8((bits >> Layout::greenShift) & Layout::channelMask);
    target.blue = quint8((bits >> Layout::blueShift) & Layout::channelMask);
    target.alpha = quint8((bits >> Layout::alphaShift) & Layout::channelMask);
    target.form = quint8((bits >> Layout::formShift) & Layout::formMask);
    target.width = quint8(record[Layout::widthOffset]);
    target.height = quint8(record[Layout::heightOffset]);
    return target;
}

void PGuiItem_SignalGeneratorChannelRadarMap_Widget::writeTarget(const Target& target, char* record)
{
    qToLittleEndian(target.angle, record + Layout::angleOffset);
    qToLittleEndian(target.distance, record + Layout::distanceOffset);
    qToLittleEndian(Layout::packBits(target.orientation, target.red, target.green, target.blue, target.alpha,
                                     target.form),
                    record + Layout::bitsOffset);
    record[Layout::widthOffset] = char(target.width);
    record[Layout::heightOffset] = char(target.height);
}

void PGuiItem_SignalGeneratorChannelRadarMap_Widget::createTargets()
{
    // The packet's count field has 16 bits: a larger count would be sent as
    // its low bits (65536 as none) behind more records than it names.
    quint32 count = targetCount;
    if (count > Layout::maxRecords) {
        log(QvLog_Interface::Type_warning,
            QStringLiteral("PGuiItem_SignalGeneratorChannelRadarMap_Widget::generate(): target-count %1 is more than "
                           "the %2 targets a radar map packet holds, %2 are sent")
                .arg(targetCount)
                .arg(Layout::maxRecords));
        count = Layout::maxRecords;
    }
    // Reserved header bytes included, everything starts as 0.
    packet = QByteArray(Layout::headerSize + Layout::rawData0Size * int(count), '\0');
    char* bytes = packet.data();
    bytes[Layout::versionOffset] = char(Layout::version1);
    bytes[Layout::rawDataTypeOffset] = char(Layout::rawDataType0);
    qToLittleEndian(quint16(count), bytes + Layout::rawDataLengthOffset);

    const int angleSpan = int(std::trunc(angleMax - angleMin));
    const int distanceSpan = int(std::trunc(distanceMax - distanceMin));
    char* record = bytes + Layout::headerSize;
    for (quint32 index = 0; index < count; ++index, record += Layout::rawData0Size) {
        Target target;
        // Drawn in this order, so that one seed gives one scene.
        target.angle = angleMin + float(std::rand() % angleSpan);
        target.distance = distanceMin + float(std::rand() % distanceSpan);
        target.orientation = quint8(std::rand() % 255);
        target.red = quint8(std::rand() % 32);
        target.green = quint8(std::rand() % 32);
        target.blue = quint8(std::rand() % 32);
        target.alpha = quint8(std::rand() % 32);
        target.width = quint8(std::rand() % 255);
        target.height = quint8(std::rand() % 255);
        target.form = quint8(std::rand() % 2);
        writeTarget(target, record);
    }
}

void PGuiItem_SignalGeneratorChannelRadarMap_Widget::moveTarget(int index, Target& target, float seconds) const
{
    for (quint8* size : {&target.width, &target.height}) {
        const int value = (*size + std::rand() % 5 - 2) & 0xFF;
        *size = quint8(value < 2 ? 2 : value);
    }
    target.red = stepChannel(target.red, 0);
    target.green = stepChannel(target.green, 0);
    target.blue = stepChannel(target.blue, 0);
    target.alpha = stepChannel(target.alpha, 15);

    const double distanceSpan = double(distanceMax) - double(distanceMin);
    const float argument = toFloat(twoPi * double(frequency) * double(seconds) + double(phase));
    switch (index) {
    case 0: {
        // Sweeps round with the frequency, turning ten times a sweep.
        const double sweep = twoPi * double(frequency) * double(seconds);
        target.angle = toFloat(360.0 * double(remainderOfTurn(sweep)) / twoPi);
        target.distance = toFloat(distanceSpan / 2.0);
        target.width = 20;
        target.height = 255;
        target.form = Layout::formEllipse;
        target.orientation = wrappedByte(255.0 * double(remainderOfTurn(10.0 * sweep)) / twoPi);
        break;
    }
    case 1: {
        // Swings in and out by the amplitude about the middle plus offset.
        const double turn = remainderOfTurn(argument);
        target.angle = toFloat(360.0 * turn / twoPi);
        target.distance = toFloat(double(amplitude) * std::sin(10.0 * turn) + distanceSpan / 2.0 + double(offset));
        break;
    }
    case 2: {
        // Orbits at two thirds of the range, turning against its orbit.
        target.angle = toFloat(360.0 * double(remainderOfTurn(argument)) / twoPi);
        target.distance = toFloat(2.0 * distanceSpan / 3.0);
        target.form = Layout::formTriangle;
        target.width = 255;
        target.height = 127;
        target.orientation = wrappedByte(-double(target.angle) * 255.0 / 360.0);
        target.alpha = stepChannel(target.alpha, 25);
        break;
    }
    default: {
        const double angleSpan = double(angleMax) - double(angleMin);
        const double angle = double(target.angle) + (std::rand() % qRound(angleSpan) - angleSpan / 2.0) * 0.002;
        target.angle = float(qBound(double(angleMin), angle, double(angleMax)));
        const double distance =
            double(target.distance) + (std::rand() % qRound(distanceSpan) - distanceSpan / 2.0) * 0.002;
        target.distance = float(qBound(double(distanceMin), distance, double(distanceMax)));
        break;
    }
    }
}

void PGuiItem_SignalGeneratorChannelRadarMap_Widget::generate(const QTime& tickTime)
{
    Signal_PortOut* port = outPort();
    if (!port->getSignal())
        return;
    if (packet.isEmpty())
        createTargets();

    const float seconds = float(secondsOf(tickTime));
    // Moved in place; a receiver still holding the last packet makes the
    // first write detach it once.
    const int records = (packet.size() - Layout::headerSize) / Layout::rawData0Size;
    char* record = packet.data() + Layout::headerSize;
    for (int index = 0; index < records; ++index, record += Layout::rawData0Size) {
        Target target = readTarget(record);
        moveTarget(index, target, seconds);
        writeTarget(target, record);
    }

    Signal_Data data;
    data.setBytes(packet);
    port->setValue(data);
}

PGuiItem_SignalGeneratorChannelRadarMap_Widget* PGuiItem_SignalGeneratorChannelRadarMap_Widget::createInstance()
{
    return new PGuiItem_SignalGeneratorChannelRadarMap_Widget(getPlugin());
}
