/* Radar map packet, as read by the Kavrio radar map item.
 *
 * A packet is one PGuiItem_RadarMap_Header followed without gap by
 * rawDataLength records of PGuiItem_RadarMap_RawData0. All multi-byte fields
 * are little-endian, floats are IEEE 754 single precision. Each packet
 * replaces all targets shown by the item.
 */
#ifndef PGUIITEM_RADARMAP_TYPES_H
#define PGUIITEM_RADARMAP_TYPES_H

#include <stdint.h>

#define PGUIITEM_RADARMAP_HEADER_SIZE   8
#define PGUIITEM_RADARMAP_RAWDATA0_SIZE 14

/* Layout versions; only version 1 is read. */
typedef enum {
    PGuiItem_RadarMap_version_1 = 1
} PGuiItem_RadarMap_Version;

/* Kinds of records; only kind 0 is drawn. */
typedef enum {
    PGuiItem_RadarMap_RawDataType_0 = 0
} PGuiItem_RadarMap_RawDataType;

/* Shape of a target; values 3 to 15 draw nothing. */
typedef enum {
    PGuiItem_RadarMap_Form_elipse    = 0, /* ellipse filling the width x height box */
    PGuiItem_RadarMap_Form_rectangle = 1, /* the width x height rectangle */
    PGuiItem_RadarMap_Form_triangle  = 2  /* base: one side of length width, apex: middle of the opposite side */
} PGuiItem_RadarMap_Form;

#pragma pack(push, 1)

typedef struct {
    uint64_t version       : 8;  /* PGuiItem_RadarMap_version_1 */
    uint64_t rawDataType   : 8;  /* PGuiItem_RadarMap_RawDataType_0 */
    uint64_t rawDataLength : 16; /* number of records that follow */
    uint64_t               : 32; /* reserved, not read */
} PGuiItem_RadarMap_Header;

typedef struct {
    float    angle;           /* in the item's angle units (angle-min to angle-max) */
    float    distance;        /* in the item's range units (range-min to range-max) */
    uint32_t orientation : 8; /* 0 to 255: 0 up to a full turn, clockwise on screen */
    uint32_t r           : 5; /* red, 0 to 31 */
    uint32_t g           : 5; /* green, 0 to 31 */
    uint32_t b           : 5; /* blue, 0 to 31 */
    uint32_t a           : 5; /* alpha, 0 (transparent) to 31 */
    uint32_t form        : 4; /* PGuiItem_RadarMap_Form */
    uint8_t  width;           /* 0 to 255: 0 up to 1 of the item's target-scale-factor, in pixels */
    uint8_t  height;          /* 0 to 255: 0 up to 1 of the item's target-scale-factor, in pixels */
} PGuiItem_RadarMap_RawData0;

typedef struct {
    PGuiItem_RadarMap_Header   header;
    PGuiItem_RadarMap_RawData0 rawData[1]; /* header.rawDataLength records */
} PGuiItem_RadarMap_Packet;

#pragma pack(pop)

#endif /* PGUIITEM_RADARMAP_TYPES_H */
