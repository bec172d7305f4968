#ifndef PGUIITEM_IMAGEBUFFER_TYPES_H
#define PGUIITEM_IMAGEBUFFER_TYPES_H

/*
 * Kavrio image buffer: the layout of one packet sent in a char signal to the
 * image buffer widget.
 *
 * A packet is a PGuiItem_ImageBuffer_Header followed directly, with no gap,
 * by width x height points of the type named by dataFormat. Every multi-byte
 * field, in the header and in the points, is little-endian.
 */

#include <QtGlobal>

/* Largest number of points (width x height) a packet may carry. */
#define PGUIITEM_IMAGEBUFFER_MAX_RESOLUTION (3840 * 2160)

/* Layout version written in PGuiItem_ImageBuffer_Header.version. */
typedef enum
{
    PGuiItem_ImageBuffer_version_1 = 1 /* the only version the widget reads */
} PGuiItem_ImageBuffer_Version;

/*
 * Point type written in PGuiItem_ImageBuffer_Header.dataFormat.
 * These values are part of the packet layout: they must not change.
 */
typedef enum
{
    PGuiItem_ImageBuffer_RawDataFormat_index_int8 = 0,    /* The data value is mapped to a color index. Signed 8-bit integer. */
    PGuiItem_ImageBuffer_RawDataFormat_index_int16 = 1,   /* The data value is mapped to a color index. Signed 16-bit integer. */
    PGuiItem_ImageBuffer_RawDataFormat_index_int32 = 2,   /* The data value is mapped to a color index. Signed 32-bit integer. */
    PGuiItem_ImageBuffer_RawDataFormat_index_int64 = 3,   /* The data value is mapped to a color index. Signed 64-bit integer. */
    PGuiItem_ImageBuffer_RawDataFormat_index_uint8 = 4,   /* The data value is mapped to a color index. Unsigned 8-bit integer. */
    PGuiItem_ImageBuffer_RawDataFormat_index_uint16 = 5,  /* The data value is mapped to a color index. Unsigned 16-bit integer. */
    PGuiItem_ImageBuffer_RawDataFormat_index_uint32 = 6,  /* The data value is mapped to a color index. Unsigned 32-bit integer. */
    PGuiItem_ImageBuffer_RawDataFormat_index_uint64 = 7,  /* The data value is mapped to a color index. Unsigned 64-bit integer. */
    PGuiItem_ImageBuffer_RawDataFormat_index_float32 = 8  /* The data value is mapped to a color index. IEEE 754 single precision float. */
} PGuiItem_ImageBuffer_RawDataFormat;

#pragma pack(push, 1)

/* Packet header: one 64-bit word, lowest bits first. */
typedef struct
{
    quint64 version : 8;    /* PGuiItem_ImageBuffer_Version */
    quint64 dataFormat : 8; /* PGuiItem_ImageBuffer_RawDataFormat */
    quint64 width : 16;     /* points per line (columns) */
    quint64 height : 16;    /* number of lines (rows) */
    quint64 : 16;           /* reserved, write 0 */
} PGuiItem_ImageBuffer_Header;

/* Size in bytes of PGuiItem_ImageBuffer_Header. */
#define PGUIITEM_IMAGEBUFFER_HEADER_SIZE (8)

typedef struct
{
    PGuiItem_ImageBuffer_Header header;
    /*
     * The points, filled line after line: point (line, column) is element
     * line * width + column; width * height elements of the type named by
     * header.dataFormat.
     */
    quint8 data[1];
} PGuiItem_ImageBuffer_Packet;

#pragma pack(pop)

#endif // PGUIITEM_IMAGEBUFFER_TYPES_H
