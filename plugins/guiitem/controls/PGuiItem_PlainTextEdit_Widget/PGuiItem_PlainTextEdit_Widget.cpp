#include "PGuiItem_PlainTextEdit_Widget.h"

#include "DataItem.h"
#include "KavrioProperty.h"
#include "PGuiItem_Terminal.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextCursor>

namespace {

// Characters that may wait for the next refresh. A writer that does not
// return to the event loop (a script, a burst from a file) would otherwise
// pile up all it writes; beyond this the text is printed at once, where the
// area's line limit holds it.
constexpr int waitingLimit = 1 << 20;

} // namespace

PGuiItem_PlainTextEdit_Widget::PGuiItem_PlainTextEdit_Widget(PluginInterface_GuiItem* plugin)
    : Plugin_GuiItem_Widget(plugin, QStringLiteral("plainTextEdit"), false, true, true, QStringLiteral("horizontal"))
{
    Q_INIT_RESOURCE(PGuiItem_PlainTextEdit_Widget);
    displayName = QStringLiteral("Plain Text Edit");
    // Every value with all its bytes; applied when a project names no rule.
    kavrioProperty(QStringLiteral("update-method"))->setDefaultValue(QStringLiteral("all-on-new-data"));
    PGuiItem_Doc::setStyleSheetDoc(
        *this, QStringLiteral("PGuiItem_PlainTextEdit_Widget"),
        {{QStringLiteral("Edit area"), QStringLiteral("QPlainTextEdit"), QStringLiteral("__plainTextEdit")},
         {QStringLiteral("Title label"), QStringLiteral("QLabel"), QStringLiteral("__title")},
         {QStringLiteral("Unit label"), QStringLiteral("QLabel"), QStringLiteral("__unit")}});

    plainTextEdit = new QPlainTextEdit(this);
    plainTextEdit->setObjectName(QStringLiteral("__plainTextEdit"));
    // The terminal keeps its newest lines, as the log view does; a limited
    // document also keeps no undo history of what was printed.
    plainTextEdit->setMaximumBlockCount(maximumLines);
    // Lines wrap at the edge, as on a terminal. Qt's wrapping at word
    // boundaries takes time growing with the square of a line's length when
    // the line has no space: a target that sends 1 MiB without one would
    // stall the view for minutes.
    plainTextEdit->setWordWrapMode(QTextOption::WrapAnywhere);
    setInputWidget(plainTextEdit);
    frameLayout->addWidget(titleLabel);
    frameLayout->addWidget(unitLabel);
    frameLayout->addWidget(plainTextEdit);
    plainTextEdit->installEventFilter(this);
    installEventFilter(this);
    // A new item shows as its settings say from the start: no empty labels.
    reload();
}

void PGuiItem_PlainTextEdit_Widget::reload()
{
    Plugin_GuiItem_Widget::reload();
}

QString PGuiItem_PlainTextEdit_Widget::getValue()
{
    return QStringLiteral(".");
}

bool PGuiItem_PlainTextEdit_Widget::acceptsDataItem(DataItem* signal)
{
    return signal && (signal->typeId & DataItem::TypeId_char);
}

AbstractTreeItem* PGuiItem_PlainTextEdit_Widget::createInstance()
{
    return new PGuiItem_PlainTextEdit_Widget(getPlugin());
}

// --- Values in --------------------------------------------------------------------

void PGuiItem_PlainTextEdit_Widget::receiveValue(Signal_PortIn* port, quint64 value, bool)
{
    QString text = QString::number(value);
    appendText(port, text);
}

void PGuiItem_PlainTextEdit_Widget::receiveValue(Signal_PortIn* port, qint64 value, bool)
{
    QString text = QString::number(value);
    appendText(port, text);
}

void PGuiItem_PlainTextEdit_Widget::receiveValue(Signal_PortIn* port, float value, bool)
{
    QString text = QString::number(double(value), 'g', 8);
    appendText(port, text);
}

void PGuiItem_PlainTextEdit_Widget::receiveValue(Signal_PortIn* port, QByteArray bytes)
{
    // Text ends at the first zero byte; invalid UTF-8 shows as replacement
    // characters.
    QString text = QString::fromUtf8(bytes.constData(), int(qstrnlen(bytes.constData(), uint(bytes.size()))));
    appendText(port, text);
}

void PGuiItem_PlainTextEdit_Widget::receiveDefault(quint64 value)
{
    receiveValue(nullptr, value, true);
}

void PGuiItem_PlainTextEdit_Widget::receiveDefault(qint64 value)
{
    receiveValue(nullptr, value, true);
}

void PGuiItem_PlainTextEdit_Widget::receiveDefault(float value)
{
    receiveValue(nullptr, value, true);
}

void PGuiItem_PlainTextEdit_Widget::receiveDefault()
{
    // What waits came before the reset: it goes with the rest.
    waitingText.clear();
    plainTextEdit->clear();
}

void PGuiItem_PlainTextEdit_Widget::appendText(Signal_PortIn*, QString& text)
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

void PGuiItem_PlainTextEdit_Widget::refreshDisplay()
{
    // A carriage return that ends the text may be the first half of a line
    // end whose line feed comes with the next value: it waits for it.
    printWaitingText(waitingText.endsWith(QLatin1Char('\r')) ? 1 : 0);
}

void PGuiItem_PlainTextEdit_Widget::printWaitingText(int kept)
{
    if (waitingText.size() <= kept)
        return;
    // The area's cursor is where the user or the last value left it.
    QTextCursor cursor = plainTextEdit->textCursor();
    PGuiItem_Terminal::write(cursor, waitingText.left(waitingText.size() - kept));
    waitingText.remove(0, waitingText.size() - kept);
    plainTextEdit->setTextCursor(cursor);
    plainTextEdit->ensureCursorVisible();
}
