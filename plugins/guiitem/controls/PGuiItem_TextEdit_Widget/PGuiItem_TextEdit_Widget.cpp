/*
 * Supplies a QTextEdit to the terminal base class, which is handed the area at the end of
 * construction, and reads the area back as the item's value.
 */
#include "PGuiItem_TextEdit_Widget.h"

#include <QTextEdit>

PGuiItem_TextEdit_Widget::PGuiItem_TextEdit_Widget(PluginInterface_GuiItem* plugin)
    : PGuiItem_TerminalText_Widget(plugin, QStringLiteral("textEdit"))
{
    Q_INIT_RESOURCE(PGuiItem_TextEdit_Widget);
    displayName = QStringLiteral("Text Edit");
    PGuiItem_Doc::setStyleSheetDoc(
        *this, QStringLiteral("PGuiItem_TextEdit_Widget"),
        {{QStringLiteral("Edit area"), QStringLiteral("QTextEdit"), QStringLiteral("__textEdit")},
         {QStringLiteral("Title label"), QStringLiteral("QLabel"), QStringLiteral("__title")},
         {QStringLiteral("Unit label"), QStringLiteral("QLabel"), QStringLiteral("__unit")}});

    textEdit = new QTextEdit(this);
    // Must stay the name listed in the style sheet documentation above, or documented selectors
    // would miss the area.
    textEdit->setObjectName(QStringLiteral("__textEdit"));
    setUpArea(textEdit);
}

QString PGuiItem_TextEdit_Widget::getValue()
{
    // Text still waiting is not in the document yet; reading without printing it first would leave
    // it out.
    printWaitingText(heldBack());
    return textEdit->toPlainText();
}

AbstractTreeItem* PGuiItem_TextEdit_Widget::createInstance()
{
    return new PGuiItem_TextEdit_Widget(getPlugin());
}
