/*
 * Turns incoming values into text and shows them in two steps. The receiveValue overloads pass
 * their text to showText, which stores it and asks for a refresh; refreshDisplay later copies the
 * stored text to the label. Until then getValue can be ahead of what the label shows.
 */
#include "PGuiItem_Test_Display.h"

#include "DataItem.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>

PGuiItem_Test_Display::PGuiItem_Test_Display(PluginInterface_GuiItem* plugin)
    : Plugin_GuiItem_Widget(plugin, QStringLiteral("testDisplay"), false, true, true, QStringLiteral("horizontal"))
    , label(new QLabel(this))
{
    displayName = QStringLiteral("Test Display");
    label->setObjectName(QStringLiteral("value"));
    // Needed for the paint count: eventFilter sees the label's events only because of this.
    label->installEventFilter(this);
    setInputWidget(label);
    frameLayout->addWidget(titleLabel);
    frameLayout->addWidget(label);
    frameLayout->addWidget(unitLabel);
    // A value display offers the format settings.
    for (const char* key : {"format", "format-string", "format-field-width", "format-base", "format-fill-char",
                            "format-precision", "format-format"})
        setKavrioPropertyEnable(QString::fromLatin1(key), true);
}

bool PGuiItem_Test_Display::acceptsDataItem(DataItem* signal)
{
    // Anything but a container type is accepted; null is refused.
    return signal && !(signal->typeId & DataItem::TypeMask_containers);
}

AbstractTreeItem* PGuiItem_Test_Display::createInstance()
{
    return new PGuiItem_Test_Display(getPlugin());
}

QString PGuiItem_Test_Display::getDocPath() const
{
    return QStringLiteral(":/PGuiItem_Test/%1").arg(getObjectType());
}

QString PGuiItem_Test_Display::getValue()
{
    return valueText;
}

void PGuiItem_Test_Display::receiveValue(Signal_PortIn*, quint64 value, bool)
{
    showText(getFormatedValue(static_cast<unsigned long long>(value)));
}

void PGuiItem_Test_Display::receiveValue(Signal_PortIn*, qint64 value, bool)
{
    showText(getFormatedValue(static_cast<long long>(value)));
}

void PGuiItem_Test_Display::receiveValue(Signal_PortIn*, float value, bool)
{
    showText(getFormatedValue(value));
}

void PGuiItem_Test_Display::receiveValue(Signal_PortIn*, QByteArray bytes)
{
    // Bytes are read as UTF-8 text and skip the format settings that the numeric overloads apply.
    showText(QString::fromUtf8(bytes));
}

void PGuiItem_Test_Display::showText(QString text)
{
    // Later values overwrite the text, so with three arrivals before a refresh only the last
    // reaches the label.
    valueText = std::move(text);
    requestRefresh();
}

void PGuiItem_Test_Display::refreshDisplay()
{
    ++refreshes;
    label->setText(valueText);
}

bool PGuiItem_Test_Display::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == label && event->type() == QEvent::Paint)
        ++paints;
    // The event is only counted here; the base still decides whether to filter it.
    return Plugin_GuiItem_Widget::eventFilter(watched, event);
}
