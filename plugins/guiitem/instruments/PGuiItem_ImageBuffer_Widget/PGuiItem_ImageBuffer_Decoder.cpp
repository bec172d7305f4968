#include "PGuiItem_ImageBuffer_Decoder.h"

#include "PGuiItem_ImageBuffer_Types.h"
#include "Plugin_GuiItem_ColorScale.h"

#include <QtEndian>

#include <cstring>
#include <vector>

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#include <immintrin.h>
#define PGUIITEM_IMAGEBUFFER_CLEAR_UPPER_VECTOR_STATE 1
#endif

namespace {

const QString prefix = QStringLiteral("PGuiItem_ImageBuffer_Widget: ");

// One point of type Point at `bytes`, as a double: integers sign- or
// zero-extended, 64-bit ones rounded to the nearest double, floats widened.
template <class Point>
double readPoint(const uchar* bytes)
{
    return double(qFromLittleEndian<Point>(bytes));
}

template <>
double readPoint<float>(const uchar* bytes)
{
    const quint32 bits = qFromLittleEndian<quint32>(bytes);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return double(value);
}

#ifdef PGUIITEM_IMAGEBUFFER_CLEAR_UPPER_VECTOR_STATE
__attribute__((target("avx"))) void zeroUpperVectorHalves()
{
    _mm256_zeroupper();
}
#endif

// Qt's vector code (QImage::fill, which runs before most paints, among
// others) may return with the upper halves of the AVX registers still in
// use. While they are, every legacy SSE instruction of the point conversion
// and of the colour scale waits on them: a 3840 x 2160 picture took 126 ms
// instead of 36 ms. Clearing them once a picture, on processors that have
// AVX, costs one instruction.
void releaseUpperVectorState()
{
#ifdef PGUIITEM_IMAGEBUFFER_CLEAR_UPPER_VECTOR_STATE
    static const bool hasAvx = __builtin_cpu_supports("avx");
    if (hasAvx)
        zeroUpperVectorHalves();
#endif
}

// Fills the picture line by line: a line of points is read into doubles,
// then coloured in one pass over the shared range.
template <class Point>
void fill(const uchar* points, QImage& picture, double zMin, double zMax, bool log10)
{
    const int width = picture.width();
    const int height = picture.height();
    auto colorsOf = log10 ? &Plugin_GuiItem_ColorScale::getColorsFromIndexLog10
                          : &Plugin_GuiItem_ColorScale::getColorsFromIndex;
    std::vector<double> values(static_cast<size_t>(width));
    for (int line = 0; line < height; ++line) {
        for (int column = 0; column < width; ++column, points += sizeof(Point))
            values[size_t(column)] = readPoint<Point>(points);
        colorsOf(values.data(), reinterpret_cast<QRgb*>(picture.scanLine(line)), width, zMin, zMax);
    }
}

} // namespace

int PGuiItem_ImageBuffer_Decoder::pointSize(int dataFormat)
{
    switch (dataFormat) {
    case PGuiItem_ImageBuffer_RawDataFormat_index_int8:
    case PGuiItem_ImageBuffer_RawDataFormat_index_uint8:
        return 1;
    case PGuiItem_ImageBuffer_RawDataFormat_index_int16:
    case PGuiItem_ImageBuffer_RawDataFormat_index_uint16:
        return 2;
    case PGuiItem_ImageBuffer_RawDataFormat_index_int32:
    case PGuiItem_ImageBuffer_RawDataFormat_index_uint32:
    case PGuiItem_ImageBuffer_RawDataFormat_index_float32:
        return 4;
    case PGuiItem_ImageBuffer_RawDataFormat_index_int64:
    case PGuiItem_ImageBuffer_RawDataFormat_index_uint64:
        return 8;
    default:
        return 0;
    }
}

bool PGuiItem_ImageBuffer_Decoder::decode(const QByteArray& packet, double zMin, double zMax, bool log10,
                                          QImage& picture, QString& warning)
{
    warning.clear();
    auto refuse = [&picture, &warning](const QString& text) {
        picture = QImage();
        warning = text;
        return false;
    };
    if (packet.isEmpty())
        return refuse(QString());
    if (packet.size() < PGUIITEM_IMAGEBUFFER_HEADER_SIZE)
        return refuse(prefix + QStringLiteral("invalid header"));

    const auto* bytes = reinterpret_cast<const uchar*>(packet.constData());
    const quint8 version = bytes[0];
    const quint8 dataFormat = bytes[1];
    const quint16 width = qFromLittleEndian<quint16>(bytes + 2);
    const quint16 height = qFromLittleEndian<quint16>(bytes + 4);
    // Two 16-bit sides make up to 65535², beyond int: all sizes in 64 bits.
    const quint64 points = quint64(width) * height;

    if (points > quint64(PGUIITEM_IMAGEBUFFER_MAX_RESOLUTION))
        return refuse(prefix + QStringLiteral("Image resolution not supported. Max image size is %1 points")
                                   .arg(PGUIITEM_IMAGEBUFFER_MAX_RESOLUTION));
    if (version != PGuiItem_ImageBuffer_version_1)
        return refuse(prefix + QStringLiteral("versionsupported '%1' ").arg(version));
    const int size = pointSize(dataFormat);
    if (size == 0)
        return refuse(prefix + QStringLiteral("Data format not supported '%1' ").arg(dataFormat));
    if (points * quint64(size) > quint64(packet.size() - PGUIITEM_IMAGEBUFFER_HEADER_SIZE))
        return refuse(prefix + QStringLiteral("Invalid buffer size "));

    if (points == 0) {
        // A grid without points: an empty picture, drawn as nothing.
        picture = QImage();
        return true;
    }
    if (picture.width() != width || picture.height() != height || picture.format() != QImage::Format_RGB32
        || !picture.isDetached())
        picture = QImage(width, height, QImage::Format_RGB32);
    if (picture.isNull())
        return refuse(QString());

    const uchar* data = bytes + PGUIITEM_IMAGEBUFFER_HEADER_SIZE;
    releaseUpperVectorState();
    switch (dataFormat) {
    case PGuiItem_ImageBuffer_RawDataFormat_index_int8:
        fill<qint8>(data, picture, zMin, zMax, false);
        break;
    case PGuiItem_ImageBuffer_RawDataFormat_index_int16:
        fill<qint16>(data, picture, zMin, zMax, false);
        break;
    case PGuiItem_ImageBuffer_RawDataFormat_index_int32:
        fill<qint32>(data, picture, zMin, zMax, log10);
        break;
    case PGuiItem_ImageBuffer_RawDataFormat_index_int64:
        fill<qint64>(data, picture, zMin, zMax, false);
        break;
    case PGuiItem_ImageBuffer_RawDataFormat_index_uint8:
        fill<quint8>(data, picture, zMin, zMax, false);
        break;
    case PGuiItem_ImageBuffer_RawDataFormat_index_uint16:
        fill<quint16>(data, picture, zMin, zMax, false);
        break;
    case PGuiItem_ImageBuffer_RawDataFormat_index_uint32:
        fill<quint32>(data, picture, zMin, zMax, false);
        break;
    case PGuiItem_ImageBuffer_RawDataFormat_index_uint64:
        fill<quint64>(data, picture, zMin, zMax, false);
        break;
    default:
        fill<float>(data, picture, zMin, zMax, false);
        break;
    }
    return true;
}
