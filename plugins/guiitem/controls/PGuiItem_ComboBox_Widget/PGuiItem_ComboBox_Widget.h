#ifndef PGUIITEM_COMBOBOX_WIDGET_H
#define PGUIITEM_COMBOBOX_WIDGET_H

#include "PGuiItem_Doc.h"
#include "Plugin_GuiItem_Widget.h"

class QComboBox;

// Shows an enumerated signal as a drop-down list and writes the number of the
// entry the user picks. The entries are the options of the bound signal's
// enumeration (data-in's, else data-out's), read again on every reload.
// Received values only select; they never write.
class PGuiItem_ComboBox_Widget : public Plugin_GuiItem_Widget
{
    Q_OBJECT

public:
    explicit PGuiItem_ComboBox_Widget(PluginInterface_GuiItem* plugin);

    // Title, unit, enabled state, then the entries afresh; the current
    // number stays selected while it is still among them.
    void reload() override;
    // The current entry's number in decimal; empty when none is current.
    QString getValue() override;
    // Bits, bit fields and unsigned integers.
    bool acceptsDataItem(DataItem* signal) override;
    AbstractTreeItem* createInstance() override;
    QString getDocPath() const override { return PGuiItem_Doc::folder(getObjectType()); }
    // A bound item (moved, copied, bound by a drop) shows its signal's
    // current value at once.
    bool receiptOnlyShows() const override { return true; }

    // Select the entry of that number, or none when there is no such entry.
    void receiveValue(Signal_PortIn* port, quint64 value, bool direct) override;
    // The same 64 bits read as unsigned.
    void receiveValue(Signal_PortIn* port, qint64 value, bool direct) override;
    // Truncated toward zero to a 64-bit number.
    void receiveValue(Signal_PortIn* port, float value, bool direct) override;
    void receiveDefault(quint64 value) override;
    void receiveDefault(qint64 value) override;
    void receiveDefault(float value) override;

public slots:
    // Writes the number of the entry the user picked.
    void onActivated(int index);

private:
    void select(const QVariant& number);

    QComboBox* comboBox;
};

#endif // PGUIITEM_COMBOBOX_WIDGET_H
