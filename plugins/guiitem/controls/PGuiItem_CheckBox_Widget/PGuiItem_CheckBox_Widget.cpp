/*
 * Connects a QCheckBox to an input and an output signal. Incoming values, defaults included, end
 * in setChecked, while the user's action comes in through released() and leaves through
 * writeState. The two paths meet only in the box's own checked state, which getValue reads as
 * well.
 */
#include "PGuiItem_CheckBox_Widget.h"

#include "DataItem.h"
#include "Signal_Data.h"
#include "Signal_PortOut.h"

#include <QBoxLayout>
#include <QCheckBox>

PGuiItem_CheckBox_Widget::PGuiItem_CheckBox_Widget(PluginInterface_GuiItem* plugin)
    : Plugin_GuiItem_Widget(plugin, QStringLiteral("checkBox"), false, false, false, QStringLiteral("horizontal"))
{
    // Registers the item's resources by hand, which Qt needs when they are linked in from a static
    // library.
    Q_INIT_RESOURCE(PGuiItem_CheckBox_Widget);
    displayName = QStringLiteral("Check Box");
    PGuiItem_Doc::setStyleSheetDoc(
        *this, QStringLiteral("PGuiItem_CheckBox_Widget"),
        {{QStringLiteral("Check box"), QStringLiteral("QCheckBox"), QStringLiteral("__checkBox")}});

    checkBox = new QCheckBox(this);
    checkBox->setObjectName(QStringLiteral("__checkBox"));
    setInputWidget(checkBox);
    frameLayout->addWidget(checkBox);
    connect(checkBox, &QCheckBox::released, this, &PGuiItem_CheckBox_Widget::onReleased);
    checkBox->installEventFilter(this);
    installEventFilter(this);
    // A new item shows as its settings say from the start: unbound, no
    // value and no empty labels.
    reload();
}

void PGuiItem_CheckBox_Widget::reload()
{
    Plugin_GuiItem_Widget::reload();
    checkBox->setText(title());
}

QString PGuiItem_CheckBox_Widget::getValue()
{
    return checkBox->isChecked() ? QStringLiteral("true") : QStringLiteral("false");
}

bool PGuiItem_CheckBox_Widget::acceptsDataItem(DataItem* signal)
{
    // The type ids are bit flags, so one AND tests for both kinds; a null signal is refused.
    return signal && (signal->typeId & (DataItem::TypeId_bit | DataItem::TypeId_bitfield));
}

AbstractTreeItem* PGuiItem_CheckBox_Widget::createInstance()
{
    return new PGuiItem_CheckBox_Widget(getPlugin());
}

// Setting the box from a value emits no released(), so nothing is written
// back: data-in and data-out may name the same signal.

void PGuiItem_CheckBox_Widget::receiveValue(Signal_PortIn*, quint64 value, bool)
{
    // Any number but zero ticks the box: a bit field holding 6 shows ticked, though a user's tick
    // writes 1.
    checkBox->setChecked(value != 0);
}

void PGuiItem_CheckBox_Widget::receiveValue(Signal_PortIn*, qint64 value, bool)
{
    checkBox->setChecked(value != 0);
}

void PGuiItem_CheckBox_Widget::receiveValue(Signal_PortIn*, float value, bool)
{
    // Negative zero clears the box, and NaN ticks it because it compares unequal to zero.
    checkBox->setChecked(value != 0.0f);
}

void PGuiItem_CheckBox_Widget::receiveDefault(quint64 value)
{
    // A null port is fine here because the receivers ignore it; the argument's type picks the
    // overload.
    receiveValue(nullptr, value, true);
}

void PGuiItem_CheckBox_Widget::receiveDefault(qint64 value)
{
    receiveValue(nullptr, value, true);
}

void PGuiItem_CheckBox_Widget::receiveDefault(float value)
{
    receiveValue(nullptr, value, true);
}

void PGuiItem_CheckBox_Widget::onClicked(bool checked)
{
    writeState(checked);
}

void PGuiItem_CheckBox_Widget::onReleased()
{
    // The box has toggled before released() arrives, so clearing a ticked box writes 0. A press
    // dragged off the box writes the unchanged state again.
    writeState(checkBox->isChecked());
}

void PGuiItem_CheckBox_Widget::writeState(bool checked)
{
    Signal_PortOut* port = outPort();
    // An unbound item still toggles on screen but writes nothing.
    if (!port->getSignal())
        return;
    Signal_Data data(Signal_Data::currentTime());
    port->toSignalData(checked, data);
    port->setValue(data);
}
