#include "PGuiItem_LineEdit_Widget.h"

#include "DataItem.h"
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

#include <cstring>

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

// The integer written for a typed one: it stays exact while neither a limit
// nor the gain applies; a limit replaces it by the limit, and the gain makes
// it a real number, converted back with saturation.
template <typename Int>
Int limitedAndScaled(Int typed, bool limited, double min, double max, double gain, double offset,
                     Int (*fromReal)(double))
{
    bool exact = true;
    double real = 0.0;
    if (limited) {
        if (isBelow(typed, min)) {
            exact = false;
            real = min;
        }
        if (exact ? isAbove(typed, max) : real > max) {
            exact = false;
            real = max;
        }
    }
    if (gain != 0.0) {
        real = ((exact ? double(typed) : real) - offset) / gain;
        exact = false;
    }
    return exact ? typed : fromReal(real);
}

} // namespace

void PGuiItem_LineEdit_Widget::writeText(const QString& text)
{
    Signal_PortOut* port = outPort();
    const int type = port->getSignal()->typeId;
    Signal_Data data(Signal_Data::currentTime());

    // A text that is no number of the signal's kind (an empty field, a
    // typo, a fraction for an integer) writes nothing: the signal keeps its
    // value and the field shows it again.
    bool number = false;
    if (type & unsignedTypes) {
        const quint64 typed = DataItem::stringToUint(text, &number);
        if (!number)
            return;
        port->toSignalData(limitedAndScaled<quint64>(typed, isLimited(), min, max, gain, offset, &toUint64), data);
    } else if (type & signedTypes) {
        const qint64 typed = DataItem::stringToSint(text, &number);
        if (!number)
            return;
        port->toSignalData(limitedAndScaled<qint64>(typed, isLimited(), min, max, gain, offset, &toSint64), data);
    } else if (type & DataItem::TypeId_float) {
        double real = text.toFloat(&number);
        if (!number)
            return;
        if (isLimited()) {
            if (real < min)
                real = min;
            if (real > max)
                real = max;
        }
        if (gain != 0.0)
            real = (real - offset) / gain;
        port->toSignalData(toFloat(real), data);
    } else if (type & DataItem::TypeId_char) {
        // A char signal takes the text as it was typed, as UTF-8 bytes.
        port->toSignalData(text, data);
        port->setValue(data);
        lastText = text;
        return;
    } else {
        return;
    }

    port->setValue(data);
    lastText = writtenValueText(type, data);
}

QString PGuiItem_LineEdit_Widget::writtenValueText(int typeId, const Signal_Data& data)
{
    // The record holds what the signal now holds: the port has cut the value
    // to the signal's width, so 300 typed for a uint8 shows as the 44 it became.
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
