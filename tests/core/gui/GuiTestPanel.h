#ifndef GUITESTPANEL_H
#define GUITESTPANEL_H

#include "Plugin_GuiItem_Widget.h"

class AbstractTreeModel;
class GuiTestRoot;
class QFrame;

// Stands in for the panel root: the top of a GUI item tree, a scope root
// that creates items from project XML by their tag and wires each item that
// arrives below it to the project stand-in (signal pool, map and
// auto-connect requests, scripts, edit mode, base path) and, when one is
// set, to a tree model.
class GuiTestPanel : public Plugin_GuiItem_Widget
{
    Q_OBJECT

public:
    // Takes the templates (one per kind) and hands them back to their
    // plug-ins, or deletes them when they have none, on destruction.
    GuiTestPanel(GuiTestRoot* root, QList<AbstractTreeItem*> templates);
    ~GuiTestPanel() override;

    void configureTreeItem(AbstractTreeItem* item) override;
    // A clone of the template whose kind is the element's tag.
    AbstractTreeItem* createTreeItem(QDomNode node) override;
    AbstractTreeItem* createInstance() override;
    bool acceptsDataItem(DataItem* signal) override;
    bool isLayoutRoot() override;
    QWidget* getContainer() override;

    // Creates the items of a "layout" section's XML text below the panel;
    // false when the text is no XML.
    bool loadLayout(const QString& text);
    // Connects the rows of every item below the panel to the model.
    void setModel(AbstractTreeModel* treeModel);

private:
    GuiTestRoot* root;
    QList<AbstractTreeItem*> templates;
    QFrame* container;
    AbstractTreeModel* model = nullptr;
};

#endif // GUITESTPANEL_H
