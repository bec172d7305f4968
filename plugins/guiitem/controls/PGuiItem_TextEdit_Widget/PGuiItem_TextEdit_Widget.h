#ifndef PGUIITEM_TEXTEDIT_WIDGET_H
#define PGUIITEM_TEXTEDIT_WIDGET_H

#include "PGuiItem_TerminalText_Widget.h"

#include <QString>

class QTextEdit;

// Shows a char signal as a running terminal in a rich text area
// (PGuiItem_TerminalText_Widget); its value is the whole text shown.
class PGuiItem_TextEdit_Widget : public PGuiItem_TerminalText_Widget
{
    Q_OBJECT

public:
    explicit PGuiItem_TextEdit_Widget(PluginInterface_GuiItem* plugin);

    // The whole text of the area, the values received so far included.
    QString getValue() override;
    AbstractTreeItem* createInstance() override;

private:
    QTextEdit* textEdit = nullptr;
};

#endif // PGUIITEM_TEXTEDIT_WIDGET_H
