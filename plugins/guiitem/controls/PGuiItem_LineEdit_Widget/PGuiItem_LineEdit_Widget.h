#ifndef PGUIITEM_LINEEDIT_WIDGET_H
#define PGUIITEM_LINEEDIT_WIDGET_H

#include "PGuiItem_Doc.h"
#include "Plugin_GuiItem_Widget.h"

#include <QString>

class QLineEdit;
class Signal_Data;

// One line of text: shows the input signal's value, scaled and formatted, and
// writes what the user types to the output signal on Return, parsed by the
// output's type, limited and scaled back. Text shown = signal * gain + offset
// when the gain is not 0; typed values are limited to min..max when the two
// differ. While the user edits, received values wait and show once the edit
// ends (Return, Escape or the focus leaving). With capture-key on, every key
// goes to the output signal as bytes instead.
class PGuiItem_LineEdit_Widget : public Plugin_GuiItem_Widget
{
    Q_OBJECT

public:
    explicit PGuiItem_LineEdit_Widget(PluginInterface_GuiItem* plugin);

    // Escape (capture-key off) drops the edit; everything else goes to the
    // base's filter (key capture, edit-mode presses).
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Title, unit (bare, without parentheses), enabled state.
    void reload() override;
    // "min", "max", "gain" and "offset" are this item's own: any text is read
    // as a real number (0 when it is none) and takes effect with the next
    // value shown or written.
    QVariant setKavrioProperty(QString name, QVariant value) override;
    QVariant getKavrioProperty(QString name) const override;
    // The text of the last value shown or written.
    QString getValue() override;
    // Every signal but devices and groups.
    bool acceptsDataItem(DataItem* signal) override;
    AbstractTreeItem* createInstance() override;
    QString getDocPath() const override { return PGuiItem_Doc::folder(getObjectType()); }
    // A bound item (moved, copied, bound by a drop) shows its signal's
    // current value at once.
    bool receiptOnlyShows() const override { return true; }

    void receiveValue(Signal_PortIn* port, quint64 value, bool direct) override;
    void receiveValue(Signal_PortIn* port, qint64 value, bool direct) override;
    void receiveValue(Signal_PortIn* port, float value, bool direct) override;
    void receiveValue(Signal_PortIn* port, QByteArray bytes) override;
    void receiveDefault(quint64 value) override;
    void receiveDefault(qint64 value) override;
    void receiveDefault(float value) override;
    // A char port's reset empties the field; an abandoned edit brings the
    // last text back.
    void receiveDefault() override;

public slots:
    void onReturnPressed();
    void onTextEdited(QString text);
    void onEditingFinished();
    void onSelectionChanged();

private:
    // Keeps the text as the last one and shows it unless the user edits.
    void showValueText(const QString& text);
    // Parses, limits, rescales and writes the field's text to the output
    // signal; the new last text is the value the signal took. A number the
    // signal can not hold is refused instead, with a line that says why.
    void writeText(const QString& text);
    void refuseTyped(const QString& text, const QString& valueText, const DataItem* signal, const QString& lowest,
                     const QString& highest, int bits) const;
    bool isLimited() const { return min != max; }
    // The value the signal took from a numeric record, as text.
    QString writtenValueText(int typeId, const Signal_Data& data);
    // The member behind one of the four own rows; null for other names.
    double* scaleMember(const QString& name);

    QLineEdit* lineEdit = nullptr;
    bool isEditing = false;
    bool isReturnPressed = false;
    QString lastText;
    // Kept as doubles, so that integers scale and limit without losing
    // digits to a 32-bit float.
    double gain = 0.0;
    double offset = 0.0;
    double min = 0.0;
    double max = 0.0;
};

#endif // PGUIITEM_LINEEDIT_WIDGET_H
