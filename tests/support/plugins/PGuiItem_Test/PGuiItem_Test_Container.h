#ifndef PGUIITEM_TEST_CONTAINER_H
#define PGUIITEM_TEST_CONTAINER_H

#include "Plugin_GuiItem_Widget.h"

class QFrame;

// A container item: an inner frame that holds the children, laid out by the
// "layout" property (vertical at first), as the panel's group items do.
class PGuiItem_Test_Container : public Plugin_GuiItem_Widget
{
    Q_OBJECT

public:
    explicit PGuiItem_Test_Container(PluginInterface_GuiItem* plugin);

    bool acceptsDataItem(DataItem* signal) override;
    AbstractTreeItem* createInstance() override;
    QWidget* getContainer() override;
    // Documented like a real kind, ":/PGuiItem_Test/testContainer", but
    // without an icon: its help rows have no icon cell.
    QString getDocPath() const override;
    QString getIconPath() const override;

private:
    QFrame* frame;
};

#endif // PGUIITEM_TEST_CONTAINER_H
