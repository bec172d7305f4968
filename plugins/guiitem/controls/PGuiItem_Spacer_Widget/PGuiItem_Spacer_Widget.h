#ifndef PGUIITEM_SPACER_WIDGET_H
#define PGUIITEM_SPACER_WIDGET_H

#include "PGuiItem_Doc.h"
#include "Plugin_GuiItem_Widget.h"

class QSpacerItem;

// Takes up room among the items of a row or column to shape their
// arrangement: it shows nothing, binds no signal and holds no children. Its
// spring lies in its own layout, so that in a row it claims the room the
// other items leave free.
class PGuiItem_Spacer_Widget : public Plugin_GuiItem_Widget
{
    Q_OBJECT

public:
    explicit PGuiItem_Spacer_Widget(PluginInterface_GuiItem* plugin);

    // Nothing is placed in a spacer.
    QWidget* getContainer() override;
    // Every signal is refused.
    bool acceptsDataItem(DataItem* signal) override;
    AbstractTreeItem* createInstance() override;
    QString getDocPath() const override { return PGuiItem_Doc::folder(getObjectType()); }

private:
    // Owned by the item's layout.
    QSpacerItem* spacerItem = nullptr;
};

#endif // PGUIITEM_SPACER_WIDGET_H
