#include "PGuiItem_TerminalText_Widget.h"

#include "DataItem.h"
#include "KavrioProperty.h"
#include "PGuiItem_Terminal.h"

#include <QBoxLayout>
#include <QLabel>

namespace {

// Characters that may wait for the next refresh. A writer that does not
// return to the event loop (a script, a burst from a file) would otherwise
// pile up all it writes; beyond this the text is printed at once, where the
// area's line limit holds it.
constexpr int waitingLimit = 1 << 20;

} // namespace

PGuiItem_TerminalText_Widget::PGuiItem_TerminalText_Widget(PluginInterface_GuiItem* plugin,
                                                           const QString& objectType)
    : Plugin_GuiItem_Widget(plugin, objectType, false, true, true, QStringLiteral("horizontal"))
{
    // Every value with all its bytes; applied when a project names no rule.
    kavrioProperty(QStringLiteral("update-method"))->setDefaultValue(QStringLiteral("all-on-new-data"));
    installEventFilter(this);
}

void PGuiItem_TerminalText_Widget::addArea(QWidget* area)
{
    setInputWidget(area);
    frameLayout->addWidget(titleLabel);
    frameLayout->addWidget(unitLabel);
    frameLayout->addWidget(area);
    // A new item shows as its settings say from the start: no empty labels.
    reload();
}

void PGuiItem_TerminalText_Widget::reload()
{
    Plugin_GuiItem_Widget::reload();
}

bool PGuiItem_TerminalText_Widget::acceptsDataItem(DataItem* signal)
{
    return signal && (signal->typeId & DataItem::TypeId_char);
}

// --- Values in --------------------------------------------------------------------

void PGuiItem_TerminalText_Widget::receiveValue(Signal_PortIn*, quint64 value, bool)
{
    QString text = QString::number(value);
    writeText(text);
}

void PGuiItem_TerminalText_Widget::receiveValue(Signal_PortIn*, qint64 value, bool)
{
    QString text = QString::number(value);
    writeText(text);
}

void PGuiItem_TerminalText_Widget::receiveValue(Signal_PortIn*, float value, bool)
{
    QString text = QString::number(double(value), 'g', 8);
    writeText(text);
}

void PGuiItem_TerminalText_Widget::receiveValue(Signal_PortIn*, QByteArray bytes)
{
    // Text ends at the first zero byte; invalid UTF-8 shows as replacement
    // characters.
    QString text = QString::fromUtf8(bytes.constData(), int(qstrnlen(bytes.constData(), uint(bytes.size()))));
    writeText(text);
}

void PGuiItem_TerminalText_Widget::receiveDefault(quint64 value)
{
    receiveValue(nullptr, value, true);
}

void PGuiItem_TerminalText_Widget::receiveDefault(qint64 value)
{
    receiveValue(nullptr, value, true);
}

void PGuiItem_TerminalText_Widget::receiveDefault(float value)
{
    receiveValue(nullptr, value, true);
}

void PGuiItem_TerminalText_Widget::receiveDefault()
{
    // What waits came before the reset: it goes with the rest.
    waitingText.clear();
    clearArea();
}

void PGuiItem_TerminalText_Widget::writeText(QString& text)
{
    // Escapes are replaced per value: one that a value ends with does not
    // pair with the start of the next.
    PGuiItem_Terminal::replaceEscapes(text);
    if (text.isEmpty())
        return;
    waitingText += text;
    if (waitingText.size() >= waitingLimit)
        printWaitingText();
    else
        requestRefresh();
}

// --- Screen -----------------------------------------------------------------------

void PGuiItem_TerminalText_Widget::refreshDisplay()
{
    printWaitingText(heldBack());
}

int PGuiItem_TerminalText_Widget::heldBack() const
{
    return waitingText.endsWith(QLatin1Char('\r')) ? 1 : 0;
}

void PGuiItem_TerminalText_Widget::printWaitingText(int kept)
{
    if (waitingText.size() <= kept)
        return;
    // The area's cursor is where the user or the last value left it.
    QTextCursor cursor = areaCursor();
    PGuiItem_Terminal::write(cursor, waitingText.left(waitingText.size() - kept));
    waitingText.remove(0, waitingText.size() - kept);
    showAreaCursor(cursor);
}
