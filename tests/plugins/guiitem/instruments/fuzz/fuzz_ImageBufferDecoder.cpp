// libFuzzer entry for the image buffer's packet decoder: every input is one
// packet in a buffer of exactly its size, decoded against a Z range and scale
// taken from the reserved header bytes 6 and 7 (which the decoder does not
// read): finite, equal, inverted, infinite and NaN bounds alike. The outcome
// must be the one the header's checks call for, in their order, with its
// warning byte-exact; a decoded picture must have the header's size (null
// for no points), never more than the reader's point limit, and its first,
// last and one chosen pixel must be the colour of that point's value. The
// decoder writes into a picture kept from the previous input, so the in-place
// path is taken too, while an earlier copy of it must stay untouched. A read
// past the end stops the run under ASan.
#include "PGuiItem_ImageBuffer_Decoder.h"
#include "PGuiItem_ImageBuffer_Types.h"
#include "Plugin_GuiItem_ColorScale.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QtEndian>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace {

using Decoder = PGuiItem_ImageBuffer_Decoder;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

const double zChoices[] = {0.0, 1.0, 100.0, -100.0, 1000.0, 1e300,
                           std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};

// The point at `bytes` as the header's format names it, read apart from the
// decoder: little-endian, integers sign- or zero-extended, floats widened.
double pointValue(int format, const uint8_t* bytes)
{
    switch (format) {
    case 0:
        return double(int8_t(bytes[0]));
    case 1:
        return double(qFromLittleEndian<qint16>(bytes));
    case 2:
        return double(qFromLittleEndian<qint32>(bytes));
    case 3:
        return double(qFromLittleEndian<qint64>(bytes));
    case 4:
        return double(bytes[0]);
    case 5:
        return double(qFromLittleEndian<quint16>(bytes));
    case 6:
        return double(qFromLittleEndian<quint32>(bytes));
    case 7:
        return double(qFromLittleEndian<quint64>(bytes));
    default: {
        const quint32 bits = qFromLittleEndian<quint32>(bytes);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return double(value);
    }
    }
}

const int formatSizes[] = {1, 2, 4, 8, 1, 2, 4, 8, 4};

// The picture written by the previous input, and a copy of an earlier one
// with the pixel it held at (0, 0).
QImage held;
QImage earlier;
QRgb earlierFirst = 0;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    // A copy of exactly the input's size, so that ASan sees any overread.
    std::unique_ptr<char[]> copy(new char[size ? size : 1]);
    if (size)
        std::memcpy(copy.get(), data, size);
    const QByteArray packet = QByteArray::fromRawData(copy.get(), int(size));

    const unsigned pick = size >= 8 ? data[6] | (data[7] << 8) : 0;
    const double zMin = zChoices[pick % 9];
    const double zMax = zChoices[(pick / 9) % 9];
    const bool log10 = (pick / 81) & 1;
    // Every fourth input decodes into a picture that is also held elsewhere.
    if ((pick / 162) % 4 == 0 && !held.isNull()) {
        earlier = held;
        earlierFirst = earlier.pixel(0, 0);
    }

    QString warning = QStringLiteral("stale");
    const bool decoded = Decoder::decode(packet, zMin, zMax, log10, held, warning);

    if (!earlier.isNull())
        check(earlier.pixel(0, 0) == earlierFirst);

    const QString prefix = QStringLiteral("PGuiItem_ImageBuffer_Widget: ");
    QString expected;
    bool valid = false;
    const int version = size ? data[0] : 0;
    const int format = size > 1 ? data[1] : 0;
    const quint64 width = size >= 8 ? qFromLittleEndian<quint16>(data + 2) : 0;
    const quint64 height = size >= 8 ? qFromLittleEndian<quint16>(data + 4) : 0;
    const quint64 points = width * height;
    if (size == 0)
        expected = QString();
    else if (size < 8)
        expected = prefix + QStringLiteral("invalid header");
    else if (points > 8294400)
        expected = prefix + QStringLiteral("Image resolution not supported. Max image size is 8294400 points");
    else if (version != 1)
        expected = prefix + QStringLiteral("versionsupported '%1' ").arg(version);
    else if (format > 8)
        expected = prefix + QStringLiteral("Data format not supported '%1' ").arg(format);
    else if (points * quint64(formatSizes[format]) > quint64(size - 8))
        expected = prefix + QStringLiteral("Invalid buffer size ");
    else
        valid = true;

    check(decoded == valid);
    check(warning == expected);
    check(Decoder::pointSize(format) == (format <= 8 ? formatSizes[format] : 0));
    if (!valid || points == 0) {
        check(held.isNull());
        return 0;
    }

    check(quint64(held.width()) == width && quint64(held.height()) == height);
    check(quint64(held.width()) * quint64(held.height()) <= PGUIITEM_IMAGEBUFFER_MAX_RESOLUTION);
    check(held.format() == QImage::Format_RGB32);

    const bool logScale = log10 && format == PGuiItem_ImageBuffer_RawDataFormat_index_int32;
    const quint64 chosen = (size > 9 ? data[8] | (data[9] << 8) : 0) % points;
    for (const quint64 index : {quint64(0), points - 1, chosen}) {
        const double value = pointValue(format, data + 8 + index * quint64(formatSizes[format]));
        const QRgb colour = logScale ? Plugin_GuiItem_ColorScale::getColorFromIndexLog10(value, zMin, zMax)
                                     : Plugin_GuiItem_ColorScale::getColorFromIndex(value, zMin, zMax);
        const QRgb pixel = held.pixel(int(index % width), int(index / width));
        check(qAlpha(pixel) == 255);
        check(pixel == colour);
    }
    return 0;
}
