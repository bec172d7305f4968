#ifndef PGUIITEM_TAB_WIDGET_H
#define PGUIITEM_TAB_WIDGET_H

#include "PGuiItem_Doc.h"
#include "Plugin_GuiItem_Widget.h"

class QTabWidget;

// A tabbed container: each child is a tab page (PGuiItem_TabPage_Widget),
// shown as one tab, and a page whose tab becomes the current one runs its
// on-focus script. It binds no signal. Tabs show in the order of the child
// list.
class PGuiItem_Tab_Widget : public Plugin_GuiItem_Widget
{
    Q_OBJECT

public:
    explicit PGuiItem_Tab_Widget(PluginInterface_GuiItem* plugin);
    // Deletes the pages before the base goes, with no page made current on
    // the way: no on-focus script runs while a project closes.
    ~PGuiItem_Tab_Widget() override;

    // The tab widget: pages are shown in it.
    QWidget* getContainer() override;
    // None: a tab binds no signal.
    bool acceptsDataItem(DataItem* signal) override;
    AbstractTreeItem* createInstance() override;
    QString getDocPath() const override { return PGuiItem_Doc::folder(getObjectType()); }
    QString getIconPath() const override;
    // The page shown, as an edit: no page's on-focus script runs for it.
    Plugin_GuiItem_Widget* shownChild() const override;
    void showChild(Plugin_GuiItem_Widget* child) override;
    // A tab without pages keeps the room an empty page keeps, to drop the
    // first page into; its tab widget alone is a bare frame.
    QSize minimumSizeHint() const override;
    // "current-page": the index of the page shown.
    QVariantMap faceState() const override;
    void takeFaceState(const QVariantMap& state) override;

public slots:
    // Runs the on-focus script of the page shown at the index.
    void onCurrentTabChanged(int index);

protected:
    // Tab pages only, at the index in the child list and in the tab bar
    // alike (a negative or past-the-end index appends). Anything else is
    // refused with a log line.
    bool insertTreeItemChild(int index, AbstractTreeItem* child) override;
    // Takes the page and its tab out; no other page's script runs for it.
    void removeOneTreeItemChild(AbstractTreeItem* child) override;

private:
    QTabWidget* tabWidget = nullptr;
};

#endif // PGUIITEM_TAB_WIDGET_H
