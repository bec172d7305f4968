#ifndef PGUIITEM_GROUP_WIDGET_H
#define PGUIITEM_GROUP_WIDGET_H

#include "PGuiItem_Doc.h"
#include "Plugin_GuiItem_Widget.h"

class QGroupBox;

// A titled frame that holds other items, laid out vertically, horizontally or
// at their own positions ("layout"); the base places and removes the
// children. It binds no signal. Its "layout-item" property is also a Qt
// property of the item, so style sheets can tell frames that only arrange
// items ("PGuiItem_Group_Widget[layout-item="true"] > QGroupBox").
class PGuiItem_Group_Widget : public Plugin_GuiItem_Widget
{
    Q_OBJECT

public:
    explicit PGuiItem_Group_Widget(PluginInterface_GuiItem* plugin);

    // Enabled state, and the title as the frame's title.
    void reload() override;
    // "layout-item" lives in the item's Qt property; setting it polishes the
    // frame again, so rules on it apply at once.
    QVariant setKavrioProperty(QString name, QVariant value) override;
    QVariant getKavrioProperty(QString name) const override;
    // The frame: children are placed in it.
    QWidget* getContainer() override;
    // None: a group binds no signal.
    bool acceptsDataItem(DataItem* signal) override;
    AbstractTreeItem* createInstance() override;
    QString getDocPath() const override { return PGuiItem_Doc::folder(getObjectType()); }

private:
    QGroupBox* frame = nullptr;
};

#endif // PGUIITEM_GROUP_WIDGET_H
