/*
 * Turns one radar-map packet into a list of records in a single forward pass, keeping no state
 * between calls. decode tests version, record kind and header size in that order, then hands
 * readRecord a pointer to each whole record and keeps those that pass the limits.
 */
#include "PGuiItem_RadarMap_Decoder.h"

#include "PGuiItem_RadarMap_Types.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

namespace Types = PGuiItem_RadarMap_Types;

// The byte at `index`, 0 past the end of the buffer.
quint8 byteAt(const QByteArray& packet, int index)
{
    // Only the upper end is tested, so the index must not be negative.
    return index < packet.size() ? quint8(packet.at(index)) : 0;
}

float floatAt(const char* data)
{
    // Goes through an integer and memcpy, so the data needs no alignment and the host's byte order
    // doesn't matter; four bytes must be readable.
    const quint32 bits = qFromLittleEndian<quint32>(data);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool within(float value, float low, float high)
{
    // isfinite is what rejects NaN: both negated comparisons would let it through.
    return std::isfinite(value) && !(value < low) && !(value > high);
}

} // namespace

QString PGuiItem_RadarMap_Decoder::versionWarning(int version)
{
    return QStringLiteral("PGuiItem_RadarMap_Widget: versionsupported '%1' ").arg(version);
}

PGuiItem_RadarMap_Decoder::Record PGuiItem_RadarMap_Decoder::readRecord(const char* data)
{
    Record record;
    record.angle = floatAt(data + Types::angleOffset);
    record.distance = floatAt(data + Types::distanceOffset);
    // Colours, orientation and form share this one word, each shifted down and then masked.
    const quint32 bits = qFromLittleEndian<quint32>(data + Types::bitsOffset);
    record.orientation = quint8((bits >> Types::orientationShift) & Types::orientationMask);
    record.red = quint8((bits >> Types::redShift) & Types::channelMask);
    record.green = quint8((bits >> Types::greenShift) & Types::channelMask);
    record.blue = quint8((bits >> Types::blueShift) & Types::channelMask);
    record.alpha = quint8((bits >> Types::alphaShift) & Types::channelMask);
    record.form = quint8((bits >> Types::formShift) & Types::formMask);
    record.width = quint8(data[Types::widthOffset]);
    record.height = quint8(data[Types::heightOffset]);
    return record;
}

QString PGuiItem_RadarMap_Decoder::decode(const QByteArray& packet, const Limits& limits, QVector<Record>* records)
{
    // Cleared before any return, so a rejected packet never leaves the previous one's records
    // behind.
    records->clear();
    const quint8 version = byteAt(packet, Types::versionOffset);
    if (version != Types::version1)
        return versionWarning(version);
    if (byteAt(packet, Types::rawDataTypeOffset) != Types::rawDataType0)
        return QString();
    // Must precede the raw pointer reads below, and keeps the subtraction from going negative.
    if (packet.size() < Types::headerSize)
        return QString();

    // The division drops a partial last record: with 14-byte records, 40 bytes after the header
    // give 2, so a declared count of 5 is cut to 2.
    const int present = (packet.size() - Types::headerSize) / Types::rawData0Size;
    const int declared = qFromLittleEndian<quint16>(packet.constData() + Types::rawDataLengthOffset);
    const int count = std::min(declared, present);
    records->reserve(count);
    const char* data = packet.constData() + Types::headerSize;
    for (int index = 0; index < count; ++index, data += Types::rawData0Size) {
        const Record record = readRecord(data);
        if (within(record.angle, limits.angleMin, limits.angleMax)
            && within(record.distance, limits.rangeMin, limits.rangeMax))
            records->append(record);
    }
    return QString();
}
