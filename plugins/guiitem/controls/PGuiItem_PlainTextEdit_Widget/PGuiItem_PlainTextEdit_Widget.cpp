/*
 * Gives the terminal text item a QPlainTextEdit to print into: the constructor creates the area
 * and hands it to the base's setUpArea, and appendText passes incoming text on to writeText.
 */
#include "PGuiItem_PlainTextEdit_Widget.h"

#include <QPlainTextEdit>

PGuiItem_PlainTextEdit_Widget::PGuiItem_PlainTextEdit_Widget(PluginInterface_GuiItem* plugin)
    : PGuiItem_TerminalText_Widget(plugin, QStringLiteral("plainTextEdit"))
{
    // Registers the Qt resources explicitly, since a linker may drop their automatic registration
    // from a static library.
    Q_INIT_RESOURCE(PGuiItem_PlainTextEdit_Widget);
    displayName = QStringLiteral("Plain Text Edit");
    PGuiItem_Doc::setStyleSheetDoc(
        *this, QStringLiteral("PGuiItem_PlainTextEdit_Widget"),
        {{QStringLiteral("Edit area"), QStringLiteral("QPlainTextEdit"), QStringLiteral("__plainTextEdit")},
         {QStringLiteral("Title label"), QStringLiteral("QLabel"), QStringLiteral("__title")},
         {QStringLiteral("Unit label"), QStringLiteral("QLabel"), QStringLiteral("__unit")}});

    plainTextEdit = new QPlainTextEdit(this);
    // Must stay equal to the name documented above, or style sheets written with that selector
    // miss the area.
    plainTextEdit->setObjectName(QStringLiteral("__plainTextEdit"));
    // Clicks and keys in the area reach the item's filter too.
    plainTextEdit->installEventFilter(this);
    setUpArea(plainTextEdit);
}

QString PGuiItem_PlainTextEdit_Widget::getValue()
{
    return QStringLiteral(".");
}

AbstractTreeItem* PGuiItem_PlainTextEdit_Widget::createInstance()
{
    // Only the plugin is passed on; text and settings are not copied here.
    return new PGuiItem_PlainTextEdit_Widget(getPlugin());
}

void PGuiItem_PlainTextEdit_Widget::appendText(Signal_PortIn*, QString& text)
{
    writeText(text);
}
