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

// A typed whole number on its way to the signal: exact while neither a
// limit nor the gain changed it, else a real number.
struct Whole
{
    enum Kind { Unsigned, Signed, Real } kind = Real;
    quint64 unsignedValue = 0;
    qint64 signedValue = 0;
    double real = 0.0;
    // Typed beyond 64 bits, and neither limited nor scaled since: the real
    // number only stands for it.
    bool beyond64Bits = false;
};

// Reads a whole number as typed: an unsigned one first where the signal is
// unsigned, a negative one after; a whole number too large for 64 bits
// becomes a real number (infinite for a hexadecimal or binary one), so that
// the limits still act on it. False for a text that is no whole number.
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
        // "-0" is no number of an unsigned signal.
        if (unsignedSignal && whole->signedValue >= 0)
            return false;
        whole->kind = Whole::Signed;
        return true;
    }
    static const QRegularExpression decimal(QStringLiteral("^[-+]?[0-9]+$"));
    static const QRegularExpression prefixed(QStringLiteral("^(?:0x[0-9a-fA-F]+|0b[01]+)$"));
    const QString trimmed = text.trimmed();
    whole->kind = Whole::Real;
    whole->beyond64Bits = true;
    if (decimal.match(trimmed).hasMatch())
        whole->real = trimmed.toDouble();
    else if (prefixed.match(trimmed).hasMatch())
        whole->real = std::numeric_limits<double>::infinity();
    else
        return false;
    return true;
}

// The limits (when set) and the gain (when not 0) applied to the number:
// a limit replaces it by the limit, the gain makes it a real number.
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
    if (gain != 0.0) {
        whole->beyond64Bits = false;
        double typed = whole->real;
        if (whole->kind == Whole::Unsigned)
            typed = double(whole->unsignedValue);
        else if (whole->kind == Whole::Signed)
            typed = double(whole->signedValue);
        whole->kind = Whole::Real;
        whole->real = (typed - offset) / gain;
    }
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
QString wholeText(double value)
{
    if (std::isfinite(value) && std::fabs(value) < 1e21)
        return QString::number(value, 'f', 0);
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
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
        // A finite number beyond the float's range would become infinite.
        constexpr double largest = std::numeric_limits<float>::max();
        if ((std::isfinite(real) || beyondDouble) && std::fabs(real) > largest) {
            refuseTyped(text, beyondDouble ? text.trimmed() : QString::number(real, 'g', 9), signal,
                        QString::number(-largest, 'g', 9), QString::number(largest, 'g', 9), 32);
            return;
        }
        port->toSignalData(toFloat(real), data);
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
    case Whole::Real: {
        // Truncated toward zero, as the signal's whole numbers are.
        const double truncated = std::trunc(whole.real);
        valueText = whole.beyond64Bits ? text.trimmed() : wholeText(truncated);
        const double span = std::ldexp(1.0, unsignedSignal ? bits : bits - 1);
        // No double lies between the largest 64-bit integer and 2^64 (2^63
        // signed): that bound stands for the largest integer, into which
        // the typed one was rounded.
        const bool largest = bits >= 64 && truncated == span && !whole.beyond64Bits;
        fits = largest
               || (!whole.beyond64Bits
                   && (unsignedSignal ? truncated >= 0.0 && truncated < span
                                      : truncated >= -span && truncated < span));
        if (largest) {
            unsignedValue = unsignedMax;
            signedValue = signedMax;
        } else if (fits) {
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
