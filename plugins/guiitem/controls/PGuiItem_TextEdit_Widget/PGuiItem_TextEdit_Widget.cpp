#include "PGuiItem_TextEdit_Widget.h"

#include "DataItem.h"
#include "KavrioProperty.h"
#include "PGuiItem_Terminal.h"

#include <QBoxLayout>
#include <QLabel>
#include <QTextCursor>
#include <QTextEdit>

namespace {

// Characters that may wait for the next refresh. A writer that does not
// return to the event loop (a script, a burst from a file) would otherwise
// pile up all it writes; beyond this the text is printed at once, where the
// area's line limit holds it.
constexpr int waitingLimit = 1 << 20;

} // namespace

PGuiItem_TextEdit_Widget::PGuiItem_TextEdit_Widget(PluginInterface_GuiItem* plugin)
    : Plugin_GuiItem_Widget(plugin, QStringLiteral("textEdit"), false, true, true, QStringLiteral("horizontal"))
{
    Q_INIT_RESOURCE(PGuiItem_TextEdit_Widget);
    displayName = QStringLiteral("Text Edit");
    // Every value with all its bytes; applied when a project names no rule.
    kavrioProperty(QStringLiteral("update-method"))->setDefaultValue(QStringLiteral("all-on-new-data"));
    PGuiItem_Doc::setStyleSheetDoc(
        *this, QStringLiteral("PGuiItem_TextEdit_Widget"),
        {{QStringLiteral("Edit area"), QStringLiteral("QTextEdit"), QStringLiteral("__textEdit")},
         {QStringLiteral("Title label"), QStringLiteral("QLabel"), QStringLiteral("__title")},
         {QStringLiteral("Unit label"), QStringLiteral("QLabel"), QStringLiteral("__unit")}});

    textEdit = new QTextEdit(this);
    setInputWidget(textEdit);
    textEdit->setObjectName(QStringLiteral("__textEdit"));
    // The newest lines stay, older ones leave from the top; a limited
    // document also keeps no undo history of what was printed.
    textEdit->document()->setMaximumBlockCount(maximumLines);
    // Lines wrap at the edge, as on a terminal. Wrapping at word boundaries
    // takes time growing with the square of a line's length when the line
    // has no space, which a target may well send.
    textEdit->setWordWrapMode(QTextOption::WrapAnywhere);
    frameLayout->addWidget(titleLabel);
    frameLayout->addWidget(unitLabel);
    frameLayout->addWidget(textEdit);
    installEventFilter(this);
    // A new item shows as its settings say from the start: no empty labels.
    reload();
}

void PGuiItem_TextEdit_Widget::reload()
{
    Plugin_GuiItem_Widget::reload();
}

QString PGuiItem_TextEdit_Widget::getValue()
{
    printWaitingText(heldBack());
    return textEdit->toPlainText();
}

bool PGuiItem_TextEdit_Widget::acceptsDataItem(DataItem* signal)
{
    return signal && (signal->typeId & DataItem::TypeId_char);
}

AbstractTreeItem* PGuiItem_TextEdit_Widget::createInstance()
{
    return new PGuiItem_TextEdit_Widget(getPlugin());
}

// --- Values in --------------------------------------------------------------------

void PGuiItem_TextEdit_Widget::receiveValue(Signal_PortIn*, quint64 value, bool)
{
    QString text = QString::number(value);
    writeText(text);
}

void PGuiItem_TextEdit_Widget::receiveValue(Signal_PortIn*, qint64 value, bool)
{
    QString text = QString::number(value);
    writeText(text);
}

void PGuiItem_TextEdit_Widget::receiveValue(Signal_PortIn*, float value, bool)
{
    QString text = QString::number(double(value), 'g', 8);
    writeText(text);
}

void PGuiItem_TextEdit_Widget::receiveValue(Signal_PortIn*, QByteArray bytes)
{
    // Text ends at the first zero byte; invalid UTF-8 shows as replacement
    // characters.
    QString text = QString::fromUtf8(bytes.constData(), int(qstrnlen(bytes.constData(), uint(bytes.size()))));
    writeText(text);
}

void PGuiItem_TextEdit_Widget::receiveDefault(quint64 value)
{
    receiveValue(nullptr, value, true);
}

void PGuiItem_TextEdit_Widget::receiveDefault(qint64 value)
{
    receiveValue(nullptr, value, true);
}

void PGuiItem_TextEdit_Widget::receiveDefault(float value)
{
    receiveValue(nullptr, value, true);
}

void PGuiItem_TextEdit_Widget::receiveDefault()
{
    // What waits came before the reset: it goes with the rest.
    waitingText.clear();
    textEdit->clear();
}

void PGuiItem_TextEdit_Widget::writeText(QString& text)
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

void PGuiItem_TextEdit_Widget::refreshDisplay()
{
    printWaitingText(heldBack());
}

int PGuiItem_TextEdit_Widget::heldBack() const
{
    return waitingText.endsWith(QLatin1Char('\r')) ? 1 : 0;
}

void PGuiItem_TextEdit_Widget::printWaitingText(int kept)
{
    if (waitingText.size() <= kept)
        return;
    // The area's cursor is where the user or the last value left it.
    QTextCursor cursor = textEdit->textCursor();
    PGuiItem_Terminal::write(cursor, waitingText.left(waitingText.size() - kept));
    waitingText.remove(0, waitingText.size() - kept);
    textEdit->setTextCursor(cursor);
    textEdit->ensureCursorVisible();
}
