#ifndef PGUIITEM_TABPAGE_WIDGET_H
#define PGUIITEM_TABPAGE_WIDGET_H

#include "PGuiItem_Doc.h"
#include "Plugin_GuiItem_Widget.h"

#include <QString>

// One page of a tab (PGuiItem_Tab_Widget): a container laid out by "layout"
// whose title is its tab's text, and which can run a script file
// ("on-focus") each time its tab becomes the current one. The project relays
// the script to its executor. A page lives only in a tab and binds no signal.
class PGuiItem_TabPage_Widget : public Plugin_GuiItem_Widget
{
    Q_OBJECT

public:
    explicit PGuiItem_TabPage_Widget(PluginInterface_GuiItem* plugin);

    // The base's, then the title as window title and as the tab's text.
    void reload() override;
    // "on-focus" is the page's own; a value equal to the current one does
    // nothing.
    QVariant setKavrioProperty(QString name, QVariant value) override;
    QVariant getKavrioProperty(QString name) const override;
    // When the project moves (copyExternal), a relative on-focus script goes
    // along to the new folder.
    void setBasePath(QString path, bool copyExternal) override;
    // None: a page binds no signal.
    bool acceptsDataItem(DataItem* signal) override;
    AbstractTreeItem* createInstance() override;
    QString getDocPath() const override { return PGuiItem_Doc::folder(getObjectType()); }
    QString getIconPath() const override;
    // Only a tab takes a page.
    bool acceptTreeItemParent(AbstractTreeItem* parent) const override;

    // Runs the on-focus script; the tab calls it when the page's tab becomes
    // the current one.
    void onFocus();

    // An empty page keeps room to drop a widget into, as an empty group box
    // has its frame and title: three lines of its font. Pages with widgets
    // take the room their widgets need.
    QSize minimumSizeHint() const override;
    // The room of an empty container of this plug-in in the font of `widget`.
    static int emptyRoomHeight(const QWidget* widget);

private:
    QString onFocusPath;
};

#endif // PGUIITEM_TABPAGE_WIDGET_H
