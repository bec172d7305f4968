#ifndef PGUIITEM_PLAINTEXTEDIT_WIDGET_H
#define PGUIITEM_PLAINTEXTEDIT_WIDGET_H

#include "PGuiItem_TerminalText_Widget.h"

#include <QString>

class QPlainTextEdit;

// Shows a char signal as a running terminal in a plain text area
// (PGuiItem_TerminalText_Widget); its value is always ".".
class PGuiItem_PlainTextEdit_Widget : public PGuiItem_TerminalText_Widget
{
    Q_OBJECT

public:
    explicit PGuiItem_PlainTextEdit_Widget(PluginInterface_GuiItem* plugin);

    // Always ".", whatever the area holds.
    QString getValue() override;
    AbstractTreeItem* createInstance() override;

    // Prints `text` as writeText does; the port is not used.
    void appendText(Signal_PortIn* port, QString& text);

private:
    QPlainTextEdit* plainTextEdit = nullptr;
};

#endif // PGUIITEM_PLAINTEXTEDIT_WIDGET_H
