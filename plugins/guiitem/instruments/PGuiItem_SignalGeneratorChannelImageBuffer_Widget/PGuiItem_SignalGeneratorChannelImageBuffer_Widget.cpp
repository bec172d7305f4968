/*
 * Builds a complete image packet on every tick, a small header followed by rows of points, and
 * writes it as bytes to the bound char signal. The properties set size, value range, point format
 * and version; their setter changes the fields that the next generate() reads. A format is handled
 * as its index in formatNames(), and that one number also selects the point size, the encoding and
 * the header byte, so these must stay in step. generate() checks signal, version, format and size
 * in turn before it touches the packet buffer, which is kept between ticks for reuse.
 */
#include "PGuiItem_SignalGeneratorChannelImageBuffer_Widget.h"

#include "DataItem.h"
#include "KavrioProperty.h"
#include "PGuiItem_Number.h"
#include "PGuiItem_ImageBuffer_Types.h"
#include "Signal_Data.h"
#include "Signal_PortOut.h"

#include <QIntValidator>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

const QString keyImageWidth = QStringLiteral("image-width");
const QString keyImageHeight = QStringLiteral("image-height");
const QString keyMinValue = QStringLiteral("min-value");
const QString keyMaxValue = QStringLiteral("max-value");
const QString keyDataFormat = QStringLiteral("data-format");
const QString keyVersion = QStringLiteral("version");

constexpr int formatCount = 9;
// Indexed by format code in the order of formatNames(): code 8, index_float32, takes 4 bytes. The
// sizes must equal what encodePoint() writes.
constexpr int pointSizes[formatCount] = {1, 2, 4, 8, 1, 2, 4, 8, 4};

// Truncated toward zero into the signed type, its limits where the value
// lies beyond them, 0 for NaN.
template <class Int>
Int saturatedSigned(double value)
{
    // NaN fails both comparisons below and would reach the cast, whose result is undefined for it.
    if (std::isnan(value))
        return 0;
    // 2^(bits-1): exact in a double, and the first value beyond the type.
    const double limit = std::ldexp(1.0, std::numeric_limits<Int>::digits);
    // Compared with the power of two, not with max(): for qint64 the maximum 2^63-1 has no exact
    // double and would round up to 2^63. For qint8 the limit is 128, so 300 gives 127.
    if (value >= limit)
        return std::numeric_limits<Int>::max();
    if (value <= -limit)
        return std::numeric_limits<Int>::min();
    // Strictly between the limits the truncated value fits the type: -127.9 becomes -127 as qint8.
    return Int(value);
}

// The magnitude, truncated toward zero into the unsigned type, its largest
// value beyond it, 0 for NaN.
template <class Uint>
Uint saturatedUnsigned(double value)
{
    if (std::isnan(value))
        return 0;
    // The sign is dropped before the range check, so for quint8 -5.7 gives 5 and -300 gives 255.
    const double magnitude = std::fabs(value);
    if (magnitude >= std::ldexp(1.0, std::numeric_limits<Uint>::digits))
        return std::numeric_limits<Uint>::max();
    return Uint(magnitude);
}

// Writes sizeof(T) bytes, low byte first and with no alignment demand on the target: 300 as qint16
// is stored as 2C 01.
template <class T>
void store(T value, char* point)
{
    qToLittleEndian(value, point);
}

} // namespace

PGuiItem_SignalGeneratorChannelImageBuffer_Widget::PGuiItem_SignalGeneratorChannelImageBuffer_Widget(
    PluginInterface_GuiItem* plugin)
    : PGuiItem_SignalGeneratorChannelA_Widget(plugin, QStringLiteral("signalGeneratorChannelImageBuffer"))
{
    // The base constructor has already appended the wave properties, which is why they can be
    // looked up and disabled here.
    displayName = QStringLiteral("Signal Generator Channel: Image Buffer (random)");

    // The ramp has no wave.
    for (const char* key : {"frequency", "amplitude", "phase", "offset"})
        kavrioProperty(QString::fromLatin1(key))->setEnabled(false);

    // Returns the new property so that each call can chain the validator, number rule or options
    // that belong to it.
    auto append = [this](const QString& key, KavrioProperty::InputType inputType, const char* defaultValue,
                         const QString& doc) {
        auto* property = appendProperty(
            new KavrioProperty(key, inputType, true, QString::fromLatin1(defaultValue), true, false));
        property->setDoc(doc);
        return property;
    };
    // The range is the validator's alone; setKavrioProperty() does not apply it, so generate() has
    // to cope with sizes such as 0 or 65535.
    append(keyImageWidth, KavrioProperty::InputType_lineEdit, "800", QStringLiteral("Image width (point per line)"))
        ->setValidator(new QIntValidator(1, 3840));
    append(keyImageHeight, KavrioProperty::InputType_lineEdit, "600",
           QStringLiteral("Image height (point per column)"))
        ->setValidator(new QIntValidator(1, 2160));
    append(keyMinValue, KavrioProperty::InputType_lineEdit, "0", QStringLiteral("Image point minimal value"))
        ->setNumberRule(KavrioProperty::NumberRule_finite);
    append(keyMaxValue, KavrioProperty::InputType_lineEdit, "100", QStringLiteral("Image point maximal value"))
        ->setNumberRule(KavrioProperty::NumberRule_finite);
    const QStringList& formats = formatNames();
    append(keyDataFormat, KavrioProperty::InputType_comboBox, "index_float32",
           QStringLiteral("Data format:<ul><li>%1: indexed, 8 bits signed integer</li><li>%2: indexed, 16 bits "
                          "signed integer</li><li>%3: indexed, 32 bits signed integer</li><li>%4: indexed, 64 bits "
                          "signed integer</li><li>%5: indexed, 8 bits unsigned signed integer</li><li>%6: indexed, "
                          "16 bits unsigned signed integer</li><li>%7: indexed, 32 bits unsigned signed "
                          "integer</li><li>%8: indexed, 64 bits unsigned signed integer</li><li>%9: indexed, 32 "
                          "bits float</li></ul>")
               .arg(formats[0], formats[1], formats[2], formats[3], formats[4], formats[5], formats[6], formats[7],
                    formats[8]))
        ->setOptions(formats);
    append(keyVersion, KavrioProperty::InputType_comboBox, "1",
           QStringLiteral("Data version:<ul><li>%1: Version 1</li></ul>").arg(QStringLiteral("1")))
        ->setOptions(QStringList{QStringLiteral("1")});

    // The fields follow the default texts given above, not the initialisers in the class. The
    // format name becomes its list position here, 8 for index_float32.
    imageWidth = quint16(kavrioProperty(keyImageWidth)->getDefaultValue().toUInt());
    imageHeight = quint16(kavrioProperty(keyImageHeight)->getDefaultValue().toUInt());
    minValue = kavrioProperty(keyMinValue)->getDefaultValue().toFloat();
    maxValue = kavrioProperty(keyMaxValue)->getDefaultValue().toFloat();
    dataFormat = formats.indexOf(kavrioProperty(keyDataFormat)->getDefaultValue().toString());
    dataVersion = kavrioProperty(keyVersion)->getDefaultValue().toInt();
}

const QStringList& PGuiItem_SignalGeneratorChannelImageBuffer_Widget::formatNames()
{
    // The position of a name is the code written into the packet, so reordering the list changes
    // what is sent. The list is static, so the returned reference stays valid between calls.
    static const QStringList names{
        QStringLiteral("index_int8"),   QStringLiteral("index_int16"),  QStringLiteral("index_int32"),
        QStringLiteral("index_int64"),  QStringLiteral("index_uint8"),  QStringLiteral("index_uint16"),
        QStringLiteral("index_uint32"), QStringLiteral("index_uint64"), QStringLiteral("index_float32")};
    return names;
}

int PGuiItem_SignalGeneratorChannelImageBuffer_Widget::pointSize(int format)
{
    return format >= 0 && format < formatCount ? pointSizes[format] : 0;
}

QVariant PGuiItem_SignalGeneratorChannelImageBuffer_Widget::setKavrioProperty(QString name, QVariant value)
{
    // An unchanged value ends here: no change is raised and a size warning already given is not
    // repeated.
    if (getKavrioProperty(name) == value)
        return value;
    if (name == keyImageWidth || name == keyImageHeight) {
        // The packet's 16-bit field: a larger number keeps its low bits,
        // and says so.
        quint16& kept = name == keyImageWidth ? imageWidth : imageHeight;
        // 65536 is kept as 0 and 70000 as 4464; text that is no number gives 0.
        kept = quint16(value.toULongLong());
        PGuiItem_Number::sayKept(this, name, value, kept);
    } else if (name == keyMinValue) {
        minValue = value.toFloat();
    } else if (name == keyMaxValue) {
        maxValue = value.toFloat();
    } else if (name == keyDataFormat) {
        // An unknown name has index -1 and leaves the current format in place; the caller then
        // gets the old name back.
        const int format = formatNames().indexOf(value.toString());
        if (format >= 0)
            dataFormat = format;
    } else if (name == keyVersion) {
        if (value.toString() == QLatin1String("1"))
            dataVersion = 1;
    } else {
        // The parent raises the change for a wave parameter itself, so this branch returns before
        // the call below would raise it again.
        PGuiItem_SignalGeneratorChannelA_Widget::setKavrioProperty(name, value);
        return getKavrioProperty(name);
    }
    // Lets generate() warn again if the image is still too large with the new settings.
    sizeReported = false;
    raiseDataChanged();
    return getKavrioProperty(name);
}

QVariant PGuiItem_SignalGeneratorChannelImageBuffer_Widget::getKavrioProperty(QString name) const
{
    if (name == keyImageWidth)
        return int(imageWidth);
    if (name == keyImageHeight)
        return int(imageHeight);
    if (name == keyMinValue)
        return minValue;
    if (name == keyMaxValue)
        return maxValue;
    // The setter admits only the listed formats and version 1; anything
    // else reads as the property's stored text.
    if (name == keyDataFormat)
        return dataFormat >= 0 && dataFormat < formatCount ? QVariant(formatNames()[dataFormat])
                                                           : kavrioProperty(name)->getDefaultValue();
    if (name == keyVersion)
        return dataVersion == 1 ? QVariant(QStringLiteral("1")) : kavrioProperty(name)->getDefaultValue();
    return PGuiItem_SignalGeneratorChannelA_Widget::getKavrioProperty(name);
}

bool PGuiItem_SignalGeneratorChannelImageBuffer_Widget::acceptsDataItem(DataItem* signal)
{
    // Replaces the parent's numeric test, because generate() sends bytes and not a number; a null
    // signal is refused.
    return signal && (signal->typeId & DataItem::TypeId_char);
}

void PGuiItem_SignalGeneratorChannelImageBuffer_Widget::encodePoint(int format, double value, char* point)
{
    // The caller must provide pointSize(format) bytes at point. One-byte formats are assigned
    // directly, as they have no byte order; an unknown code writes nothing.
    switch (format) {
    case PGuiItem_ImageBuffer_RawDataFormat_index_int8:
        *point = char(saturatedSigned<qint8>(value));
        break;
    case PGuiItem_ImageBuffer_RawDataFormat_index_int16:
        store(saturatedSigned<qint16>(value), point);
        break;
    case PGuiItem_ImageBuffer_RawDataFormat_index_int32:
        store(saturatedSigned<qint32>(value), point);
        break;
    case PGuiItem_ImageBuffer_RawDataFormat_index_int64:
        store(saturatedSigned<qint64>(value), point);
        break;
    case PGuiItem_ImageBuffer_RawDataFormat_index_uint8:
        *point = char(saturatedUnsigned<quint8>(value));
        break;
    case PGuiItem_ImageBuffer_RawDataFormat_index_uint16:
        store(saturatedUnsigned<quint16>(value), point);
        break;
    case PGuiItem_ImageBuffer_RawDataFormat_index_uint32:
        store(saturatedUnsigned<quint32>(value), point);
        break;
    case PGuiItem_ImageBuffer_RawDataFormat_index_uint64:
        store(saturatedUnsigned<quint64>(value), point);
        break;
    case PGuiItem_ImageBuffer_RawDataFormat_index_float32: {
        // Beyond the float range the value is the infinity of its sign, as
        // IEEE rounding gives it, without an out-of-range conversion.
        const float single = std::isfinite(value) && std::fabs(value) > double(std::numeric_limits<float>::max())
                                 ? std::copysign(std::numeric_limits<float>::infinity(), float(value > 0 ? 1 : -1))
                                 : float(value);
        store(single, point);
        break;
    }
    default:
        break;
    }
}

void PGuiItem_SignalGeneratorChannelImageBuffer_Widget::generate(const QTime&)
{
    Signal_PortOut* port = outPort();
    // Without a bound signal no packet is built, which saves filling an image that nobody would
    // receive.
    if (!port->getSignal() || dataVersion != 1)
        return;
    if (dataFormat < 0 || dataFormat >= formatCount) {
        // Cleared so that getBuffer() does not go on offering a packet of an earlier format.
        buffer.clear();
        return;
    }
    // Sizes from a project file are any 16-bit numbers: 65535² points would
    // need tens of gigabytes, far beyond what a reader takes.
    const qint64 points = qint64(imageWidth) * imageHeight;
    // The product is taken in 64 bits because 65535 x 65535 = 4294836225 does not fit an int. This
    // check has to come before the narrowing to int(points) below.
    if (points > PGUIITEM_IMAGEBUFFER_MAX_RESOLUTION) {
        if (!sizeReported)
            log(QvLog_Interface::Type_warning,
                QStringLiteral("PGuiItem_SignalGeneratorChannelImageBuffer_Widget::generate(): %1 x %2 points are "
                               "more than the %3 an image buffer holds, nothing is sent")
                    .arg(imageWidth)
                    .arg(imageHeight)
                    .arg(PGUIITEM_IMAGEBUFFER_MAX_RESOLUTION));
        // Later ticks with the same settings return silently instead of logging each time.
        sizeReported = true;
        return;
    }
    // At least 1, since the format was checked above; the fill loop below relies on that to
    // advance.
    const int size = pointSize(dataFormat);
    const int rowBytes = int(imageWidth) * size;
    const int total = PGUIITEM_IMAGEBUFFER_HEADER_SIZE + int(points) * size;
    // A receiver still holding the last packet keeps it: every byte is
    // written anew, so a fresh array spares the copy a detach would make.
    if (buffer.isDetached())
        buffer.resize(total);
    else
        buffer = QByteArray(total, Qt::Uninitialized);
    // Taken only after the array has its final size, since a resize may move the bytes. The array
    // is not shared at this point, so data() makes no copy.
    char* bytes = buffer.data();

    // Byte 0 holds the version, byte 1 the format, bytes 2-3 the width and 4-5 the height, low
    // byte first: a width of 800 is stored as 20 03.
    bytes[0] = char(dataVersion);
    bytes[1] = char(dataFormat);
    qToLittleEndian(imageWidth, bytes + 2);
    qToLittleEndian(imageHeight, bytes + 4);
    // Set explicitly, because a fresh array is uninitialised and would send whatever the memory
    // held.
    bytes[6] = 0;
    bytes[7] = 0;

    // One value a row: the row's first point is encoded, the rest of the row
    // copied from it in doubling blocks. An empty image is the header alone
    // (a width of 0 has rows without points).
    const double low = minValue;
    // Widened before subtracting: a range from -3e38 to 3e38 spans 6e38, which a float cannot
    // hold. A minimum above the maximum gives a negative span, and the ramp then rises downwards.
    const double span = double(maxValue) - low;
    char* row = bytes + PGUIITEM_IMAGEBUFFER_HEADER_SIZE;
    // The test on points also keeps a width of 0 from the division below and from encoding a point
    // past the end of the array.
    for (int y = 0; points > 0 && y < imageHeight; ++y, row += rowBytes) {
        // The height left at row y is divided by the width: 800 x 600 points from 0 to 100 start
        // with 75 in the top row and end with 0.125 in the bottom row.
        const double value = low + span * double(imageHeight - y) / double(imageWidth);
        encodePoint(dataFormat, value, row);
        // For 800 float points a row has 3200 bytes: the filled part grows 4, 8, 16 up to 2048,
        // and a last block of 1152 completes it, ten copies instead of 799.
        for (int filled = size; filled < rowBytes;) {
            // Never longer than the filled part, so source and target do not overlap, as memcpy
            // requires, and never past the end of the row.
            const int block = qMin(filled, rowBytes - filled);
            std::memcpy(row + filled, row, size_t(block));
            filled += block;
        }
    }

    Signal_Data data;
    data.setBytes(buffer);
    // Kept as the last statement, as in writeValue(): the write may delete this channel, so no
    // member may be used after it.
    port->setValue(data);
}

PGuiItem_SignalGeneratorChannelImageBuffer_Widget* PGuiItem_SignalGeneratorChannelImageBuffer_Widget::createInstance()
{
    // The new channel shares the plugin but starts with the default properties; the settings of
    // this one are not carried over.
    return new PGuiItem_SignalGeneratorChannelImageBuffer_Widget(getPlugin());
}
