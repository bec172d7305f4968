/*
 * Shows a signal's value as text between a title and a unit. Receiving and showing are separate
 * steps: a receiver stores the raw value, notes its type in kind and asks for a refresh, and
 * refreshDisplay later puts the text from valueText into the label. A receiver must set kind
 * together with its matching field, since valueText trusts kind alone to pick the field it reads.
 */
#include "PGuiItem_Label_Widget.h"

#include "DataItem.h"
#include "KavrioProperty.h"
#include "Signal_PortIn.h"

#include <QBoxLayout>
#include <QLabel>

PGuiItem_Label_Widget::PGuiItem_Label_Widget(PluginInterface_GuiItem* plugin)
    : Plugin_GuiItem_Widget(plugin, QStringLiteral("label"), false, true, true, QStringLiteral("horizontal"))
{
    Q_INIT_RESOURCE(PGuiItem_Label_Widget);
    displayName = QStringLiteral("Label");
    // A label may carry several lines of static text.
    kavrioProperty(QStringLiteral("title"))->setInputType(KavrioProperty::InputType_textEdit);
    PGuiItem_Doc::setStyleSheetDoc(
        *this, QStringLiteral("PGuiItem_Label_Widget"),
        {{QStringLiteral("Label"), QStringLiteral("QLabel"), QStringLiteral("__label")},
         {QStringLiteral("Title label"), QStringLiteral("QLabel"), QStringLiteral("__title")},
         {QStringLiteral("Unit label"), QStringLiteral("QLabel"), QStringLiteral("__unit")}});

    valueLabel = new QLabel(this);
    valueLabel->setObjectName(QStringLiteral("__label"));
    setInputWidget(valueLabel);
    frameLayout->addWidget(titleLabel);
    frameLayout->addWidget(valueLabel);
    frameLayout->addWidget(unitLabel);
    installEventFilter(this);
    // A new item shows as its settings say from the start: unbound, no
    // value and no empty labels.
    reload();
}

void PGuiItem_Label_Widget::reload()
{
    // An item that is leaving for good skips the base's reload too, so its labels stay as they
    // were.
    if (isLeavingForGood())
        return;
    Plugin_GuiItem_Widget::reload();
    // Only data-in counts: without it the value label is hidden, and the item shows just its
    // static text.
    valueLabel->setVisible(inPort()->getSignal() != nullptr);
}

QString PGuiItem_Label_Widget::unitLabelText(const QString& unit) const
{
    // The unit is shown exactly as given, with nothing put around it.
    return unit;
}

QString PGuiItem_Label_Widget::getValue()
{
    // Formatted from the stored value, not read from the label, so it is current even while a
    // refresh is still pending.
    return valueText();
}

bool PGuiItem_Label_Widget::acceptsDataItem(DataItem* signal)
{
    return signal && (signal->typeId & (DataItem::TypeMask_leaves | DataItem::TypeId_bitfield));
}

AbstractTreeItem* PGuiItem_Label_Widget::createInstance()
{
    return new PGuiItem_Label_Widget(getPlugin());
}

// The receivers keep the value and ask for a refresh; nothing is formatted
// or allocated here, as they run inside every write of the signal.

void PGuiItem_Label_Widget::receiveValue(Signal_PortIn*, quint64 value, bool)
{
    // The other value fields keep their old contents; kind makes sure they are not read.
    kind = Kind::unsignedValue;
    unsignedValue = value;
    requestRefresh();
}

void PGuiItem_Label_Widget::receiveValue(Signal_PortIn*, qint64 value, bool)
{
    kind = Kind::signedValue;
    signedValue = value;
    requestRefresh();
}

void PGuiItem_Label_Widget::receiveValue(Signal_PortIn*, float value, bool)
{
    kind = Kind::floatValue;
    floatValue = value;
    requestRefresh();
}

void PGuiItem_Label_Widget::receiveValue(Signal_PortIn*, QByteArray bytes)
{
    kind = Kind::bytes;
    // The array came by value, so moving it hands over its buffer without copying the bytes.
    bytesValue = std::move(bytes);
    requestRefresh();
}

void PGuiItem_Label_Widget::receiveDefault(quint64 value)
{
    receiveValue(nullptr, value, true);
}

void PGuiItem_Label_Widget::receiveDefault(qint64 value)
{
    receiveValue(nullptr, value, true);
}

void PGuiItem_Label_Widget::receiveDefault(float value)
{
    receiveValue(nullptr, value, true);
}

void PGuiItem_Label_Widget::receiveDefault()
{
    // This default has no value, so the label goes blank instead of showing 0. Clearing the array
    // also lets go of the last bytes received.
    kind = Kind::empty;
    bytesValue.clear();
    requestRefresh();
}

void PGuiItem_Label_Widget::refreshDisplay()
{
    // Shows whatever was stored last; values overwritten since the previous refresh never appear.
    valueLabel->setText(valueText());
}

QString PGuiItem_Label_Widget::valueText() const
{
    switch (kind) {
    case Kind::unsignedValue:
        return QString::number(unsignedValue);
    case Kind::signedValue:
        return QString::number(signedValue);
    case Kind::floatValue:
        // Eight significant digits hide the rounding noise of a float: 0.1f widened to double is
        // about 0.1000000015 and shows as 0.1. Large values switch to exponent form, so 123456792
        // shows as 1.2345679e+08.
        return QString::number(double(floatValue), 'g', 8);
    // The bytes 41 42 00 43 in hexadecimal show as AB. The array's size bounds the search, so data
    // without a zero byte is shown in full.
    case Kind::bytes:
        // Text ends at the first zero byte; invalid UTF-8 shows as
        // replacement characters.
        return QString::fromUtf8(bytesValue.constData(),
                                 int(qstrnlen(bytesValue.constData(), uint(bytesValue.size()))));
    case Kind::empty:
        break;
    }
    return QString();
}
