#ifndef PGUIITEM_RADARMAP_DECODER_H
#define PGUIITEM_RADARMAP_DECODER_H

#include <QByteArray>
#include <QString>
#include <QVector>
#include <QtGlobal>

// Reads radar-map packets (layout in PGuiItem_RadarMap_Types.h) into plain
// records: no painting, no Qt GUI, so it can be fuzzed on its own. Nothing
// is read past the end of the buffer: a short header counts its missing
// bytes as 0 and only whole records are read.
class PGuiItem_RadarMap_Decoder
{
public:
    // One record of kind 0, its fields as sent.
    struct Record
    {
        float angle = 0.0f;
        float distance = 0.0f;
        quint8 orientation = 0;
        quint8 red = 0;    // 5 bits
        quint8 green = 0;  // 5 bits
        quint8 blue = 0;   // 5 bits
        quint8 alpha = 0;  // 5 bits
        quint8 form = 0;   // 4 bits
        quint8 width = 0;
        quint8 height = 0;
    };

    // The item's angle and range scales; a record outside them (bounds
    // inclusive) is left out.
    struct Limits
    {
        float angleMin = 0.0f;
        float angleMax = 0.0f;
        float rangeMin = 0.0f;
        float rangeMax = 0.0f;
    };

    // Empties `records`, then appends every record of the packet that lies
    // within the limits, in packet order. A record whose angle or distance
    // is no finite number is left out too: NaN would pass every bound test.
    // The result is the warning the packet deserves (wrong version), empty
    // when none; a packet of another record kind or without records gives
    // no records and no warning.
    static QString decode(const QByteArray& packet, const Limits& limits, QVector<Record>* records);

    // The record that starts at `data`, which must hold 14 bytes.
    static Record readRecord(const char* data);

    // The warning for a packet of an unsupported version.
    static QString versionWarning(int version);
};

#endif // PGUIITEM_RADARMAP_DECODER_H
