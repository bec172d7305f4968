#ifndef PGUIITEM_TEXTEDIT_WIDGET_H
#define PGUIITEM_TEXTEDIT_WIDGET_H

#include "PGuiItem_Doc.h"
#include "Plugin_GuiItem_Widget.h"

#include <QString>

class QTextEdit;

// Shows a char signal as a running terminal in a rich text area: every value
// is printed at the area's cursor by the plug-in's terminal rule
// (PGuiItem_Terminal), nothing is cleared between values, and a reset of the
// signal empties the area. The area keeps the last 100,000 lines. The item
// never writes a signal; what the user types changes only the text shown.
//
// Values are printed when the view refreshes, at most once per screen frame,
// in the order they came, so a fast signal costs one edit and paint a frame.
class PGuiItem_TextEdit_Widget : public Plugin_GuiItem_Widget
{
    Q_OBJECT

public:
    explicit PGuiItem_TextEdit_Widget(PluginInterface_GuiItem* plugin);

    // Title, unit in parentheses, enabled state: the base's.
    void reload() override;
    // The whole text of the area, the values received so far included.
    QString getValue() override;
    // Char signals only.
    bool acceptsDataItem(DataItem* signal) override;
    AbstractTreeItem* createInstance() override;
    QString getDocPath() const override { return PGuiItem_Doc::folder(getObjectType()); }

    // Numbers are printed in decimal (floats with 8 significant digits),
    // bytes as UTF-8 up to the first zero byte.
    void receiveValue(Signal_PortIn* port, quint64 value, bool direct) override;
    void receiveValue(Signal_PortIn* port, qint64 value, bool direct) override;
    void receiveValue(Signal_PortIn* port, float value, bool direct) override;
    void receiveValue(Signal_PortIn* port, QByteArray bytes) override;
    void receiveDefault(quint64 value) override;
    void receiveDefault(qint64 value) override;
    void receiveDefault(float value) override;
    // A char port's reset: the area is emptied, text still waiting included.
    void receiveDefault() override;

    // Replaces the escape texts in `text` (the caller's text changes) and
    // prints it after the text already waiting.
    void writeText(QString& text);

    // The most lines the area keeps; older ones leave from the top.
    static constexpr int maximumLines = 100000;

protected:
    void refreshDisplay() override;

private:
    // Prints the waiting text, but for its last `kept` characters, into the
    // area and shows its cursor.
    void printWaitingText(int kept = 0);
    // A carriage return that ends the waiting text may be the first half of
    // a line end whose line feed comes with the next value: it waits.
    int heldBack() const;

    QTextEdit* textEdit = nullptr;
    // Received, escapes replaced, not yet printed.
    QString waitingText;
};

#endif // PGUIITEM_TEXTEDIT_WIDGET_H
