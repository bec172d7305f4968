/*
 * Keeps a drop-down list in step with an enumerated signal. A reload rebuilds the entries, each
 * with the option's text and, as its data, the option's number. Received values and defaults are
 * turned into an unsigned 64-bit number and looked up by select, while a user's pick goes the
 * other way through onActivated to the output port. Numbers, not list positions, are what both
 * directions exchange.
 */
#include "PGuiItem_ComboBox_Widget.h"

#include "DataItem.h"
#include "KavrioProperty_Enum.h"
#include "PGuiItem_Number.h"
#include "Signal_Data.h"
#include "Signal_PortIn.h"
#include "Signal_PortOut.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>

PGuiItem_ComboBox_Widget::PGuiItem_ComboBox_Widget(PluginInterface_GuiItem* plugin)
    : Plugin_GuiItem_Widget(plugin, QStringLiteral("comboBox"), false, true, true, QStringLiteral("horizontal"))
{
    Q_INIT_RESOURCE(PGuiItem_ComboBox_Widget);
    displayName = QStringLiteral("Combo Box");
    PGuiItem_Doc::setStyleSheetDoc(
        *this, QStringLiteral("PGuiItem_ComboBox_Widget"),
        {{QStringLiteral("Combo box"), QStringLiteral("QComboBox"), QStringLiteral("__comboBox")},
         {QStringLiteral("Title label"), QStringLiteral("QLabel"), QStringLiteral("__title")},
         {QStringLiteral("Unit label"), QStringLiteral("QLabel"), QStringLiteral("__unit")}});

    comboBox = new QComboBox(this);
    comboBox->setObjectName(QStringLiteral("__comboBox"));
    setInputWidget(comboBox);
    // The unit stands before the box.
    frameLayout->addWidget(titleLabel);
    frameLayout->addWidget(unitLabel);
    frameLayout->addWidget(comboBox);
    // activated() comes from the user only, never from a selection made here.
    connect(comboBox, QOverload<int>::of(&QComboBox::activated), this, &PGuiItem_ComboBox_Widget::onActivated);
    comboBox->installEventFilter(this);
    installEventFilter(this);
    // A new item shows as its settings say from the start: unbound, no
    // value and no empty labels.
    reload();
}

void PGuiItem_ComboBox_Widget::reload()
{
    Plugin_GuiItem_Widget::reload();
    // Read before clear(), which drops the entries together with their numbers. With no entry
    // current it stays an invalid QVariant, which select takes as no selection.
    const QVariant current = comboBox->currentIndex() >= 0 ? comboBox->currentData() : QVariant();
    comboBox->clear();
    DataItem* signal = inPort()->getSignal();
    if (!signal)
        signal = outPort()->getSignal();
    // An unbound item keeps an empty list.
    if (!signal)
        return;
    if (signal->hasEnum()) {
        for (const KavrioProperty_EnumItem* option : signal->getEnum().getItems())
            comboBox->addItem(option->value, QVariant(qulonglong(option->data)));
    }
    // Needed even when nothing was selected before, because Qt makes the first entry added to an
    // empty box current. With entries 0, 1 and 2 and 2 current, 2 is chosen again; if the new
    // enumeration has no 2, no entry is current.
    select(current);
}

QString PGuiItem_ComboBox_Widget::getValue()
{
    if (comboBox->currentIndex() < 0)
        return QString();
    // Gives the number behind the entry, not its text or its position.
    return QString::number(comboBox->currentData().toULongLong());
}

bool PGuiItem_ComboBox_Widget::acceptsDataItem(DataItem* signal)
{
    // Unsigned values, bits and bit fields: what an enumeration can name.
    constexpr int accepted = DataItem::TypeId_bit | DataItem::TypeId_bitfield | DataItem::TypeId_uint8
                             | DataItem::TypeId_uint16 | DataItem::TypeId_uint32 | DataItem::TypeId_uint64;
    return signal && (signal->typeId & accepted);
}

AbstractTreeItem* PGuiItem_ComboBox_Widget::createInstance()
{
    return new PGuiItem_ComboBox_Widget(getPlugin());
}

void PGuiItem_ComboBox_Widget::receiveValue(Signal_PortIn*, quint64 value, bool)
{
    select(QVariant(qulonglong(value)));
}

void PGuiItem_ComboBox_Widget::receiveValue(Signal_PortIn* port, qint64 value, bool)
{
    // The cast picks the unsigned overload. A value of -1 becomes 18446744073709551615 and selects
    // nothing unless an entry has that number.
    receiveValue(port, quint64(value), true);
}

void PGuiItem_ComboBox_Widget::receiveValue(Signal_PortIn* port, float value, bool)
{
    // A value of 2.9 thus looks for the entry numbered 2.
    receiveValue(port, PGuiItem_Number::toUint64(double(value)), true);
}

void PGuiItem_ComboBox_Widget::receiveDefault(quint64 value)
{
    receiveValue(nullptr, value, true);
}

void PGuiItem_ComboBox_Widget::receiveDefault(qint64 value)
{
    receiveValue(nullptr, value, true);
}

void PGuiItem_ComboBox_Widget::receiveDefault(float value)
{
    receiveValue(nullptr, value, true);
}

void PGuiItem_ComboBox_Widget::onActivated(int index)
{
    Signal_PortOut* port = outPort();
    // A pick without a bound output changes only the display.
    if (!port->getSignal() || index < 0)
        return;
    Signal_Data data(Signal_Data::currentTime());
    // The number comes from the entry's data: with options 0, 5 and 9, picking the third has index
    // 2 and writes 9.
    port->toSignalData(quint64(comboBox->itemData(index).toULongLong()), data);
    port->setValue(data);
}

// findData gives -1 when no entry matches, so an unknown number and an invalid one both end in
// setCurrentIndex(-1). The change of index does not emit activated(), so nothing is written back.
void PGuiItem_ComboBox_Widget::select(const QVariant& number)
{
    // An unknown number leaves no entry current rather than a wrong one.
    comboBox->setCurrentIndex(number.isValid() ? comboBox->findData(number, Qt::UserRole, Qt::MatchExactly) : -1);
}
