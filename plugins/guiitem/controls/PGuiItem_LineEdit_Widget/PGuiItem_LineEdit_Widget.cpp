#include "PGuiItem_LineEdit_Widget.h"

#include "DataItem.h"
#include "EditRefusals.h"
#include "KavrioProperty.h"
#include "PGuiItem_Number.h"
#include "Signal_Data.h"
#include "Signal_PortIn.h"
#include "Signal_PortOut.h"

#include <QBoxLayout>
#include <QDoubleValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <cstring>
#include <limits>

using namespace PGuiItem_Number;

namespace {

const QString keyMin = QStringLiteral("min");
const QString keyMax = QStringLiteral("max");
const QString keyGain = QStringLiteral("gain");
const QString keyOffset = QStringLiteral("offset");

constexpr int unsignedTypes = DataItem::TypeId_uint8 | DataItem::TypeId_uint16 | DataItem::TypeId_uint32
                              | DataItem::TypeId_uint64 | DataItem::TypeId_register | DataItem::TypeId_bit
                              | DataItem::TypeId_bitfield;
constexpr int signedTypes =
    DataItem::TypeId_sint8 | DataItem::TypeId_sint16 | DataItem::TypeId_sint32 | DataItem::TypeId_sint64;

} // namespace

PGuiItem_LineEdit_Widget::PGuiItem_LineEdit_Widget(PluginInterface_GuiItem* plugin)
    : Plugin_GuiItem_Widget(plugin, QStringLiteral("lineEdit"), false, true, true, QStringLiteral("horizontal"))
{
    Q_INIT_RESOURCE(PGuiItem_LineEdit_Widget);
    displayName = QStringLiteral("Line Edit");

    for (const char* key : {"capture-key", "format", "format-string", "format-field-width", "format-base",
                            "format-fill-char", "format-precision", "format-format"})
        setKavrioPropertyEnable(QString::fromLatin1(key), true);

    const struct
    {
        const QString& key;
        const char* doc;
        double* member;
        KavrioProperty::NumberRule rule;
    } ownRows[] = {
        // An infinite limit limits nothing on its side (nor does nan); gain
        // and offset compute every value shown and written.
        {keyMin, "Minimal value that can be manually set. Override the value set on the signal.", &min,
         KavrioProperty::NumberRule_any},
        {keyMax, "Maximal value that can be manually set. Override the value set on the signal.", &max,
         KavrioProperty::NumberRule_any},
        {keyGain, "Gain used to scale the displayed value. Use 0 to disable scaling. Text=signal*gain+offset", &gain,
         KavrioProperty::NumberRule_finite},
        {keyOffset, "Offset used to scale the displayed value. Text=signal*gain+offset", &offset,
         KavrioProperty::NumberRule_finite},
    };
    for (const auto& row : ownRows) {
        auto* property =
            appendProperty(new KavrioProperty(row.key, KavrioProperty::InputType_lineEdit, true, QStringLiteral("0"),
                                              false, true));
        property->setDoc(QString::fromLatin1(row.doc));
        property->setValidator(new QDoubleValidator());
        property->setNumberRule(row.rule);
        *row.member = property->getDefaultValue().toReal();
    }

    PGuiItem_Doc::setStyleSheetDoc(
        *this, QStringLiteral("PGuiItem_LineEdit_Widget"),
        {{QStringLiteral("Line edit"), QStringLiteral("QLineEdit"), QStringLiteral("__lineEdit")},
         {QStringLiteral("Title label"), QStringLiteral("QLabel"), QStringLiteral("__title")},
         {QStringLiteral("Unit label"), QStringLiteral("QLabel"), QStringLiteral("__unit")}});

    lineEdit = new QLineEdit(this);
    lineEdit->setObjectName(QStringLiteral("__lineEdit"));
    setInputWidget(lineEdit);
    frameLayout->addWidget(titleLabel);
    frameLayout->addWidget(lineEdit);
    frameLayout->addWidget(unitLabel);

    connect(lineEdit, &QLineEdit::returnPressed, this, &PGuiItem_LineEdit_Widget::onReturnPressed);
    connect(lineEdit, &QLineEdit::textEdited, this, &PGuiItem_LineEdit_Widget::onTextEdited);
    connect(lineEdit, &QLineEdit::editingFinished, this, &PGuiItem_LineEdit_Widget::onEditingFinished);
    connect(lineEdit, &QLineEdit::selectionChanged, this, &PGuiItem_LineEdit_Widget::onSelectionChanged);
    lineEdit->installEventFilter(this);
    installEventFilter(this);
    // A new item shows as its settings say from the start: unbound, no
    // value and no empty labels.
    reload();
}

// --- Item -------------------------------------------------------------------------

bool PGuiItem_LineEdit_Widget::eventFilter(QObject* watched, QEvent* event)
{
    if (!captureKey && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        if (!isReturnPressed)
            lineEdit->setText(lastText);
        isEditing = false;
        isReturnPressed = false;
        return true;
    }
    return Plugin_GuiItem_Widget::eventFilter(watched, event);
}

void PGuiItem_LineEdit_Widget::reload()
{
    Plugin_GuiItem_Widget::reload();
    unitLabel->setText(unit());
}

double* PGuiItem_LineEdit_Widget::scaleMember(const QString& name)
{
    if (name == keyMin)
        return &min;
    if (name == keyMax)
        return &max;
    if (name == keyGain)
        return &gain;
    if (name == keyOffset)
        return &offset;
    return nullptr;
}

QVariant PGuiItem_LineEdit_Widget::setKavrioProperty(QString name, QVariant value)
{
    double* member = scaleMember(name);
    if (!member)
        return Plugin_GuiItem_Widget::setKavrioProperty(name, value);
    if (getKavrioProperty(name) == value)
        return value;
    // Text that is no number reads as 0; "nan", "inf" and huge numbers are
    // kept and saturate where a value meets an integer.
    *member = value.toReal();
    raiseDataChanged();
    return getKavrioProperty(name);
}

QVariant PGuiItem_LineEdit_Widget::getKavrioProperty(QString name) const
{
    if (name == keyMin)
        return min;
    if (name == keyMax)
        return max;
    if (name == keyGain)
        return gain;
    if (name == keyOffset)
        return offset;
    return Plugin_GuiItem_Widget::getKavrioProperty(name);
}

QString PGuiItem_LineEdit_Widget::getValue()
{
    return lastText;
}

bool PGuiItem_LineEdit_Widget::acceptsDataItem(DataItem* signal)
{
    return signal && (signal->typeId & (DataItem::TypeMask_leaves | DataItem::TypeId_bitfield));
}

AbstractTreeItem* PGuiItem_LineEdit_Widget::createInstance()
{
    return new PGuiItem_LineEdit_Widget(getPlugin());
}

// --- Values in --------------------------------------------------------------------

void PGuiItem_LineEdit_Widget::receiveValue(Signal_PortIn*, quint64 value, bool)
{
    if (gain == 0.0)
        showValueText(getFormatedValue(static_cast<unsigned long long>(value)));
    else
        showValueText(getFormatedValue(static_cast<unsigned long long>(toUint64(double(value) * gain + offset))));
}

void PGuiItem_LineEdit_Widget::receiveValue(Signal_PortIn*, qint64 value, bool)
{
    if (gain == 0.0)
        showValueText(getFormatedValue(static_cast<long long>(value)));
    else
        showValueText(getFormatedValue(static_cast<long long>(toSint64(double(value) * gain + offset))));
}

void PGuiItem_LineEdit_Widget::receiveValue(Signal_PortIn*, float value, bool)
{
    if (gain == 0.0)
        showValueText(getFormatedValue(value));
    else
        showValueText(getFormatedValue(toFloat(double(value) * gain + offset)));
}

void PGuiItem_LineEdit_Widget::receiveValue(Signal_PortIn*, QByteArray bytes)
{
    // Text ends at the first zero byte.
    showValueText(QString::fromUtf8(bytes.constData(), int(qstrnlen(bytes.constData(), uint(bytes.size())))));
}

void PGuiItem_LineEdit_Widget::receiveDefault(quint64 value)
{
    receiveValue(nullptr, value, true);
}

void PGuiItem_LineEdit_Widget::receiveDefault(qint64 value)
{
    receiveValue(nullptr, value, true);
}

void PGuiItem_LineEdit_Widget::receiveDefault(float value)
{
    receiveValue(nullptr, value, true);
}

void PGuiItem_LineEdit_Widget::receiveDefault()
{
    lineEdit->clear();
}

void PGuiItem_LineEdit_Widget::showValueText(const QString& text)
{
    lastText = text;
    if (!isEditing)
        lineEdit->setText(lastText);
}

// --- Editing ----------------------------------------------------------------------

void PGuiItem_LineEdit_Widget::onTextEdited(QString)
{
    isEditing = true;
    isReturnPressed = false;
}

void PGuiItem_LineEdit_Widget::onSelectionChanged()
{
    isEditing = true;
    isReturnPressed = false;
}

void PGuiItem_LineEdit_Widget::onEditingFinished()
{
    // After Return the field already shows what was written.
    if (!isReturnPressed)
        lineEdit->setText(lastText);
    isEditing = false;
    isReturnPressed = false;
}

void PGuiItem_LineEdit_Widget::onReturnPressed()
{
    isEditing = false;
    isReturnPressed = true;
    // Without an output, or while keys are captured, the typed text stays.
    if (!outPort()->getSignal() || captureKey)
        return;
    writeText(lineEdit->text());
    lineEdit->setText(lastText);
}

// --- Values out -------------------------------------------------------------------

namespace {

// Whole numbers of up to 127 bits: a typed number beyond 64 bits, or one
// less a whole offset over a whole gain, held exactly.
using Wide = __int128;

// Bounds well inside Wide's range: a typed number of at most 36 digits
// (below 2^120) less an offset below 2^100 still fits.
constexpr int wideDigits = 36;
constexpr double twoTo100 = 1267650600228229401496703205376.0;
constexpr double twoTo120 = 1329227995784915872903807060280344576.0;
// From here on a double no longer holds every whole number.
constexpr double twoTo53 = 9007199254740992.0;

// A typed whole number on its way to the signal: exact while neither a
// limit nor a fractional gain or offset changed it, else a real number.
struct Whole
{
    enum Kind { Unsigned, Signed, Exact, Real } kind = Real;
    quint64 unsignedValue = 0;
    qint64 signedValue = 0;
    Wide exact = 0;
    long double real = 0.0;
    // Typed beyond 64 bits, and neither limited nor scaled since: the
    // refusal quotes it as typed.
    bool beyond64Bits = false;
};

bool isSmallWhole(double value)
{
    return std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < twoTo100;
}

// Exact comparisons of a wide number with a real limit, as PGuiItem_Number
// does for 64 bits; a NaN limit compares false both ways.
bool isWideBelow(Wide value, double limit)
{
    return PGuiItem_Number::isBelowWithin(value, limit, -twoTo120, twoTo120);
}

bool isWideAbove(Wide value, double limit)
{
    return PGuiItem_Number::isAboveWithin(value, limit, -twoTo120, twoTo120);
}

QString wideText(Wide value)
{
    char digits[48];
    char* end = digits + sizeof digits;
    char* begin = end;
    const bool negative = value < 0;
    do {
        const int digit = int(value % 10);
        *--begin = char('0' + (negative ? -digit : digit));
        value /= 10;
    } while (value != 0);
    if (negative)
        *--begin = '-';
    return QString::fromLatin1(begin, int(end - begin));
}

// Reads a whole number as typed: an unsigned one first where the signal is
// unsigned, a negative one after; a decimal number too large for 64 bits
// is kept exactly up to 36 digits, a longer one becomes a real number, as
// does a hexadecimal or binary one (infinite), so that the limits still act
// on it. False for a text that is no whole number.
bool readWhole(const QString& text, bool unsignedSignal, Whole* whole)
{
    bool number = false;
    if (unsignedSignal) {
        whole->unsignedValue = DataItem::stringToUint(text, &number);
        if (number) {
            whole->kind = Whole::Unsigned;
            return true;
        }
    }
    whole->signedValue = DataItem::stringToSint(text, &number);
    if (number) {
        // The unsigned reader refuses any minus sign, also that of "-0".
        if (unsignedSignal && whole->signedValue == 0) {
            whole->kind = Whole::Unsigned;
            whole->unsignedValue = 0;
            return true;
        }
        whole->kind = Whole::Signed;
        return true;
    }
    static const QRegularExpression decimal(QStringLiteral("^([-+]?)0*([0-9]+)$"));
    static const QRegularExpression prefixed(QStringLiteral("^(?:0x[0-9a-fA-F]+|0b[01]+)$"));
    const QString trimmed = text.trimmed();
    whole->beyond64Bits = true;
    const QRegularExpressionMatch digits = decimal.match(trimmed);
    if (digits.hasMatch() && digits.capturedLength(2) <= wideDigits) {
        Wide value = 0;
        for (const QChar digit : digits.capturedRef(2))
            value = value * 10 + (digit.unicode() - '0');
        whole->kind = Whole::Exact;
        whole->exact = digits.capturedRef(1) == QLatin1String("-") ? -value : value;
        return true;
    }
    whole->kind = Whole::Real;
    if (digits.hasMatch())
        whole->real = trimmed.toDouble();
    else if (prefixed.match(trimmed).hasMatch())
        whole->real = std::numeric_limits<double>::infinity();
    else
        return false;
    return true;
}

// The limits (when set) and the gain (when not 0) applied to the number:
// a limit replaces it by the limit; the gain removes the offset and divides.
// A whole gain and offset keep a whole number exact (truncated toward zero,
// as the signal's whole numbers are). Any other is computed in doubles, as
// the shown values are; where the result is so large that a double no
// longer holds every whole number, again with the precision of a long
// double, so that a result beyond 64 bits is not rounded into them.
void limitAndScale(Whole* whole, bool limited, double min, double max, double gain, double offset)
{
    if (limited) {
        bool below = false;
        bool above = false;
        switch (whole->kind) {
        case Whole::Unsigned:
            below = isBelow(whole->unsignedValue, min);
            above = isAbove(whole->unsignedValue, max);
            break;
        case Whole::Signed:
            below = isBelow(whole->signedValue, min);
            above = isAbove(whole->signedValue, max);
            break;
        case Whole::Exact:
            below = isWideBelow(whole->exact, min);
            above = isWideAbove(whole->exact, max);
            break;
        case Whole::Real:
            below = whole->real < min;
            above = whole->real > max;
            break;
        }
        if (below) {
            whole->kind = Whole::Real;
            whole->real = min;
            whole->beyond64Bits = false;
        }
        if (above || (below && min > max)) {
            whole->kind = Whole::Real;
            whole->real = max;
            whole->beyond64Bits = false;
        }
    }
    if (gain == 0.0)
        return;
    whole->beyond64Bits = false;
    bool exact = true;
    Wide typed = 0;
    switch (whole->kind) {
    case Whole::Unsigned:
        typed = whole->unsignedValue;
        break;
    case Whole::Signed:
        typed = whole->signedValue;
        break;
    case Whole::Exact:
        typed = whole->exact;
        break;
    case Whole::Real:
        // A limit that is a whole number.
        exact = isSmallWhole(double(whole->real));
        typed = exact ? Wide(whole->real) : 0;
        break;
    }
    if (exact && isSmallWhole(gain) && isSmallWhole(offset)) {
        whole->kind = Whole::Exact;
        whole->exact = (typed - Wide(offset)) / Wide(gain);
        return;
    }
    const long double wider = whole->kind == Whole::Real ? whole->real : static_cast<long double>(typed);
    const double real = (double(wider) - offset) / gain;
    whole->kind = Whole::Real;
    whole->real = std::isfinite(real) && std::fabs(real) >= twoTo53 ? (wider - offset) / gain : real;
}

// The bits a whole-number signal holds: its type's width, or the data-size
// of a bit, bitfield or register (one without a size holds 64 bits).
int signalBits(const DataItem* signal)
{
    switch (signal->typeId) {
    case DataItem::TypeId_uint8:
    case DataItem::TypeId_sint8:
        return 8;
    case DataItem::TypeId_uint16:
    case DataItem::TypeId_sint16:
        return 16;
    case DataItem::TypeId_uint32:
    case DataItem::TypeId_sint32:
        return 32;
    case DataItem::TypeId_bit:
    case DataItem::TypeId_bitfield:
    case DataItem::TypeId_register:
        return signal->dataSize >= 1 && signal->dataSize <= 64 ? int(signal->dataSize) : 64;
    default:
        return 64;
    }
}

// A whole real number as text: in full up to 21 digits, else in its
// shortest exponent form.
QString wholeText(long double value)
{
    if (std::isfinite(value) && std::fabs(value) < 1e21L)
        return wideText(Wide(value));
    return QString::number(double(value), 'g', QLocale::FloatingPointShortest);
}

} // namespace

void PGuiItem_LineEdit_Widget::writeText(const QString& text)
{
    Signal_PortOut* port = outPort();
    const DataItem* signal = port->getSignal();
    const int type = signal->typeId;
    Signal_Data data(Signal_Data::currentTime());

    if (type & DataItem::TypeId_float) {
        // A text that is no number writes nothing: the signal keeps its
        // value and the field shows it again.
        // Read as a double, so that a number beyond the float's range
        // ("1e39") is refused with a line rather than taken for no number;
        // one beyond even a double's ("1e400") is read as infinite, so that
        // the limits still act on it. "inf" typed as such stays infinite.
        bool number = false;
        double real = text.toDouble(&number);
        bool beyondDouble = !number && std::isinf(real);
        if (!number && !beyondDouble)
            return;
        if (isLimited()) {
            if (real < min) {
                real = min;
                beyondDouble = false;
            }
            if (real > max) {
                real = max;
                beyondDouble = false;
            }
        }
        if (gain != 0.0)
            real = (real - offset) / gain;
        // A float takes every number that rounds to one: up to just short of
        // halfway between the largest float and 2^128, where rounding to
        // the even neighbour makes it infinite. So the largest float as it
        // is usually printed, 3.4028235e38, is the largest float.
        constexpr double largest = std::numeric_limits<float>::max();
        constexpr double roundsToInfinity = 0x1.ffffffp127;
        if ((std::isfinite(real) || beyondDouble) && std::fabs(real) >= roundsToInfinity) {
            refuseTyped(text, beyondDouble ? text.trimmed() : QString::number(real, 'g', 9), signal,
                        QString::number(-largest, 'g', 9), QString::number(largest, 'g', 9), 32);
            return;
        }
        float value = toFloat(real);
        if (std::isfinite(real) && std::fabs(real) > largest)
            value = real < 0.0 ? -std::numeric_limits<float>::max() : std::numeric_limits<float>::max();
        port->toSignalData(value, data);
        port->setValue(data);
        lastText = writtenValueText(type, data);
        return;
    }
    if (type & DataItem::TypeId_char) {
        // A char signal takes the text as it was typed, as UTF-8 bytes.
        port->toSignalData(text, data);
        port->setValue(data);
        lastText = text;
        return;
    }
    const bool unsignedSignal = type & unsignedTypes;
    if (!unsignedSignal && !(type & signedTypes))
        return;

    // A text that is no whole number (an empty field, a typo, a fraction)
    // writes nothing, as does a number the signal can not hold once limited
    // and scaled: the port would cut it to the signal's width and write a
    // value nobody typed. The field shows the signal's value again.
    Whole whole;
    if (!readWhole(text, unsignedSignal, &whole))
        return;
    limitAndScale(&whole, isLimited(), min, max, gain, offset);
    const int bits = signalBits(signal);
    const quint64 unsignedMax = bits >= 64 ? std::numeric_limits<quint64>::max() : (quint64(1) << bits) - 1;
    const qint64 signedMax = qint64(unsignedMax >> 1);
    const qint64 signedMin = -signedMax - 1;
    bool fits = false;
    QString valueText;
    quint64 unsignedValue = 0;
    qint64 signedValue = 0;
    switch (whole.kind) {
    case Whole::Unsigned:
        valueText = QString::number(whole.unsignedValue);
        fits = whole.unsignedValue <= (unsignedSignal ? unsignedMax : quint64(signedMax));
        unsignedValue = whole.unsignedValue;
        signedValue = qint64(whole.unsignedValue);
        break;
    case Whole::Signed:
        valueText = QString::number(whole.signedValue);
        fits = unsignedSignal ? whole.signedValue >= 0 && quint64(whole.signedValue) <= unsignedMax
                              : whole.signedValue >= signedMin && whole.signedValue <= signedMax;
        unsignedValue = quint64(whole.signedValue);
        signedValue = whole.signedValue;
        break;
    case Whole::Exact:
        valueText = whole.beyond64Bits ? text.trimmed() : wideText(whole.exact);
        fits = unsignedSignal ? whole.exact >= 0 && whole.exact <= Wide(unsignedMax)
                              : whole.exact >= signedMin && whole.exact <= signedMax;
        if (fits) {
            unsignedValue = unsignedSignal ? quint64(whole.exact) : 0;
            signedValue = unsignedSignal ? 0 : qint64(whole.exact);
        }
        break;
    case Whole::Real: {
        // Truncated toward zero, as the signal's whole numbers are.
        const long double truncated = std::trunc(whole.real);
        valueText = whole.beyond64Bits ? text.trimmed() : wholeText(truncated);
        const long double span = std::ldexp(1.0L, unsignedSignal ? bits : bits - 1);
        fits = !whole.beyond64Bits
               && (unsignedSignal ? truncated >= 0.0L && truncated < span : truncated >= -span && truncated < span);
        if (fits) {
            unsignedValue = unsignedSignal ? quint64(truncated) : 0;
            signedValue = unsignedSignal ? 0 : qint64(truncated);
        }
        break;
    }
    }
    if (!fits) {
        refuseTyped(text, valueText, signal, unsignedSignal ? QStringLiteral("0") : QString::number(signedMin),
                    unsignedSignal ? QString::number(unsignedMax) : QString::number(signedMax), bits);
        return;
    }
    if (unsignedSignal)
        port->toSignalData(unsignedValue, data);
    else
        port->toSignalData(signedValue, data);
    port->setValue(data);
    lastText = writtenValueText(type, data);
}

void PGuiItem_LineEdit_Widget::refuseTyped(const QString& text, const QString& valueText, const DataItem* signal,
                                            const QString& lowest, const QString& highest, int bits) const
{
    QString kind = signal->getObjectType();
    if (signal->typeId & (DataItem::TypeId_bit | DataItem::TypeId_bitfield | DataItem::TypeId_register))
        kind += QStringLiteral(" of %1 bits").arg(bits);
    // Logged as an edit's refusal is: the window shows it in its status bar.
    qCWarning(editRefusals).noquote()
        << QStringLiteral("%1 wrote nothing for '%2': %3 is outside signal '%4' (%5), which holds %6 to %7")
               .arg(getItemName(), text, valueText, signal->getTreeItemScopePath(), kind, lowest, highest);
}

QString PGuiItem_LineEdit_Widget::writtenValueText(int typeId, const Signal_Data& data)
{
    // The record holds what the signal now holds, read at the signal's width.
    const quint64 raw = data.value();
    switch (typeId) {
    case DataItem::TypeId_uint8:
        return getFormatedValue(static_cast<unsigned long long>(quint8(raw)));
    case DataItem::TypeId_uint16:
        return getFormatedValue(static_cast<unsigned long long>(quint16(raw)));
    case DataItem::TypeId_uint32:
        return getFormatedValue(static_cast<unsigned long long>(quint32(raw)));
    case DataItem::TypeId_sint8:
        return getFormatedValue(static_cast<long long>(qint8(quint8(raw))));
    case DataItem::TypeId_sint16:
        return getFormatedValue(static_cast<long long>(qint16(quint16(raw))));
    case DataItem::TypeId_sint32:
        return getFormatedValue(static_cast<long long>(qint32(quint32(raw))));
    case DataItem::TypeId_sint64:
        return getFormatedValue(static_cast<long long>(qint64(raw)));
    case DataItem::TypeId_float: {
        const quint32 bits = quint32(raw);
        float number;
        std::memcpy(&number, &bits, sizeof(number));
        return getFormatedValue(number);
    }
    default:
        return getFormatedValue(static_cast<unsigned long long>(raw));
    }
}
