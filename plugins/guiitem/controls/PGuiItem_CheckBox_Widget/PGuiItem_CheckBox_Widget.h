#ifndef PGUIITEM_CHECKBOX_WIDGET_H
#define PGUIITEM_CHECKBOX_WIDGET_H

#include "PGuiItem_Doc.h"
#include "Plugin_GuiItem_Widget.h"

class QCheckBox;

// Shows a bit as a ticked or cleared check box, titled with the item's title,
// and writes the user's choice (1 or 0) to the output signal. Received values
// only set the box; they never write.
class PGuiItem_CheckBox_Widget : public Plugin_GuiItem_Widget
{
    Q_OBJECT

public:
    explicit PGuiItem_CheckBox_Widget(PluginInterface_GuiItem* plugin);

    // Enabled state, and the title as the box's text.
    void reload() override;
    // "true" or "false".
    QString getValue() override;
    // Bits and bit fields only.
    bool acceptsDataItem(DataItem* signal) override;
    AbstractTreeItem* createInstance() override;
    QString getDocPath() const override { return PGuiItem_Doc::folder(getObjectType()); }
    // A bound item (moved, copied, bound by a drop) shows its signal's
    // current value at once.
    bool receiptOnlyShows() const override { return true; }

    void receiveValue(Signal_PortIn* port, quint64 value, bool direct) override;
    void receiveValue(Signal_PortIn* port, qint64 value, bool direct) override;
    void receiveValue(Signal_PortIn* port, float value, bool direct) override;
    void receiveDefault(quint64 value) override;
    void receiveDefault(qint64 value) override;
    void receiveDefault(float value) override;

public slots:
    // Writes the given state; not connected, reachable by name.
    void onClicked(bool checked);
    // Writes the box's state when the user lets go of it: after a click or
    // key toggled it, and also when the pointer left it while pressed.
    void onReleased();

private:
    void writeState(bool checked);

    QCheckBox* checkBox;
};

#endif // PGUIITEM_CHECKBOX_WIDGET_H
