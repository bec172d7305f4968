#ifndef PGUIITEM_TREE_WIDGET_H
#define PGUIITEM_TREE_WIDGET_H

#include "PGuiItem_Doc.h"
#include "PGuiItem_Tree_WidgetDelegate.h"
#include "Plugin_GuiItem_Widget.h"

#include <QModelIndex>
#include <QVector>

class BrowserTreeModel;
class PGuiItem_Tree_Filter;
class QTreeView;

// Shows the project's signals as a tree of path, title, live value and unit,
// through the project's own browser model, and lets the user type values
// into the cells of signals they may write (enumerated ones through a combo
// box of their entries). "selection" narrows the tree to the signals whose
// path a regular expression matches. Values of a bound signal are ignored.
class PGuiItem_Tree_Widget : public Plugin_GuiItem_Widget
{
    Q_OBJECT

public:
    explicit PGuiItem_Tree_Widget(PluginInterface_GuiItem* plugin);

    // Takes the project's model, which the core has just handed the item,
    // as the source of the tree (none when it is no browser model).
    void updateTreeItem() override;
    AbstractTreeItem* createInstance() override;
    // Char signals only.
    bool acceptsDataItem(DataItem* signal) override;
    void reload() override;
    QVariant setKavrioProperty(QString name, QVariant value) override;
    QVariant getKavrioProperty(QString name) const override;
    void receiveValue(Signal_PortIn* port, QByteArray bytes) override;
    // A bound char signal has no effect on the tree.
    void receiveDefault() override;
    QString getDocPath() const override { return PGuiItem_Doc::folder(getObjectType()); }

protected:
    // Repaints the values that changed since the last frame.
    void refreshDisplay() override;

private:
    // A cell of the filter changed. Live values change thousands of times a
    // second, and with recursive filtering each change is announced for
    // every ancestor row up to the signal root as well: handed to the view
    // one by one, they would repaint it as often. Single cells without an
    // editor are repainted once per screen frame instead; ranges (a row
    // whose properties changed) and the cell being edited reach the view
    // at once, as Qt's views take them.
    void onCellChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QVector<int>& roles);

    QTreeView* treeView = nullptr;
    // The source of the filter. It hides the tree item's own model pointer,
    // which updateTreeItem reads through getModel().
    BrowserTreeModel* model = nullptr;
    PGuiItem_Tree_Filter* filter = nullptr;
    // The view's delegate; the view keeps a guarded pointer to it, so it may
    // go before the view does.
    PGuiItem_Tree_WidgetDelegate delegate;
};

#endif // PGUIITEM_TREE_WIDGET_H
