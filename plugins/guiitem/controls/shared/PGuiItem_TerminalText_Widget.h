#ifndef PGUIITEM_TERMINALTEXT_WIDGET_H
#define PGUIITEM_TERMINALTEXT_WIDGET_H

#include "PGuiItem_Doc.h"
#include "Plugin_GuiItem_Widget.h"

#include <QString>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

#include <functional>

// What the text edit and the plain text edit share: a char signal shown as a
// running terminal in a multi-line text area. Every value is printed at the
// area's cursor by the plug-in's terminal rule (PGuiItem_Terminal), nothing
// is cleared between values, and a reset of the signal empties the area. The
// area keeps the last 100,000 lines, so a chatty target cannot exhaust
// memory. The item never writes a signal; what the user types changes only
// the text shown.
//
// Values are printed when the view refreshes, at most once per screen frame,
// in the order they came: a signal written thousands of times a second costs
// an append to the waiting text per value, and one edit and paint per frame.
class PGuiItem_TerminalText_Widget : public Plugin_GuiItem_Widget
{
    Q_OBJECT

public:
    // Title, unit in parentheses, enabled state: the base's.
    void reload() override;
    // Char signals only.
    bool acceptsDataItem(DataItem* signal) override;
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
    // The item of type `objectType`, watching its own events; its area comes
    // with setUpArea.
    PGuiItem_TerminalText_Widget(PluginInterface_GuiItem* plugin, const QString& objectType);

    // Makes `area` (a QTextEdit or a QPlainTextEdit, named by the caller) the
    // terminal view: its line limit and wrapping, the item's input widget,
    // shown after the title and unit labels. Called once, last in the
    // constructor of the item kind.
    template <typename Area>
    void setUpArea(Area* area)
    {
        // The newest lines stay, older ones leave from the top; a limited
        // document also keeps no undo history of what was printed.
        area->document()->setMaximumBlockCount(maximumLines);
        // Lines wrap at the edge, as on a terminal. Qt's wrapping at word
        // boundaries takes time growing with the square of a line's length
        // when the line has no space: a target that sends 1 MiB without one
        // would stall the view for minutes.
        area->setWordWrapMode(QTextOption::WrapAnywhere);
        // The area is a child of the item: it outlives every call of these.
        areaCursor = [area] { return area->textCursor(); };
        showAreaCursor = [area](const QTextCursor& cursor) {
            area->setTextCursor(cursor);
            area->ensureCursorVisible();
        };
        clearArea = [area] { area->clear(); };
        // Presses land on the area's viewport: watched, they open the item
        // for editing and, in edit mode, move it like a press on its frame.
        area->viewport()->installEventFilter(this);
        addArea(area);
    }

    void refreshDisplay() override;

    // Prints the waiting text, but for its last `kept` characters, into the
    // area and shows its cursor.
    void printWaitingText(int kept = 0);
    // A carriage return that ends the waiting text may be the first half of
    // a line end whose line feed comes with the next value: it waits.
    int heldBack() const;

private:
    // Lays out title, unit and area and shows the item as its settings say.
    void addArea(QWidget* area);

    // The area's own operations, whichever kind of view it is.
    std::function<QTextCursor()> areaCursor;
    std::function<void(const QTextCursor&)> showAreaCursor;
    std::function<void()> clearArea;
    // Received, escapes replaced, not yet printed.
    QString waitingText;
};

#endif // PGUIITEM_TERMINALTEXT_WIDGET_H
