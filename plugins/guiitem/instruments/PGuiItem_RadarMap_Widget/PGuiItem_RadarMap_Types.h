#ifndef PGUIITEM_RADARMAP_TYPES_H
#define PGUIITEM_RADARMAP_TYPES_H

#include <QtGlobal>

// Byte layout of a radar-map packet, shared by the radar map's decoder and
// by the generator channel that writes packets: an 8-byte header followed
// without gap by 14-byte records, all fields little-endian, floats IEEE
// binary32. The same layout is published to target programmers as the
// header resource ":/PGuiItem_Basic/radarMap/pguiitem_radarmap_types.h".
namespace PGuiItem_RadarMap_Types {

// Header: version, record kind, record count, 4 reserved bytes.
constexpr int headerSize = 8;
constexpr int versionOffset = 0;
constexpr int rawDataTypeOffset = 1;
constexpr int rawDataLengthOffset = 2;  // 16 bits
constexpr int reservedOffset = 4;       // 4 bytes, not read
constexpr int reservedSize = 4;

constexpr quint8 version1 = 1;
constexpr quint8 rawDataType0 = 0;
// rawDataLength is a 16-bit field.
constexpr quint32 maxRecords = 65535;

// Record of kind 0.
constexpr int rawData0Size = 14;
constexpr int angleOffset = 0;     // float, angle units of the item
constexpr int distanceOffset = 4;  // float, range units of the item
constexpr int bitsOffset = 8;      // 32-bit bit field, see below
constexpr int widthOffset = 12;    // 0..255 = 0..1 of the target scale
constexpr int heightOffset = 13;   // 0..255 = 0..1 of the target scale

// The 32-bit bit field at record offset 8, bit 0 = lowest bit of byte 8.
constexpr int orientationShift = 0;  // 8 bits, 255 = a full turn, clockwise
constexpr int redShift = 8;          // 5 bits
constexpr int greenShift = 13;       // 5 bits
constexpr int blueShift = 18;        // 5 bits
constexpr int alphaShift = 23;       // 5 bits, 0 = transparent
constexpr int formShift = 28;        // 4 bits
constexpr quint32 orientationMask = 0xFF;
constexpr quint32 channelMask = 0x1F;
constexpr quint32 formMask = 0xF;

// A 5-bit channel c is shown as the 8-bit channel c * 8 (0 to 248).
constexpr int channelScale = 8;

enum Form : quint8
{
    formEllipse = 0,
    formRectangle = 1,
    formTriangle = 2,
    // 3 to 15 draw nothing.
};

// The bit field of a record from its parts; every part is cut to its width.
constexpr quint32 packBits(quint32 orientation, quint32 red, quint32 green, quint32 blue, quint32 alpha,
                           quint32 form)
{
    return ((orientation & orientationMask) << orientationShift) | ((red & channelMask) << redShift)
           | ((green & channelMask) << greenShift) | ((blue & channelMask) << blueShift)
           | ((alpha & channelMask) << alphaShift) | ((form & formMask) << formShift);
}

} // namespace PGuiItem_RadarMap_Types

#endif // PGUIITEM_RADARMAP_TYPES_H
