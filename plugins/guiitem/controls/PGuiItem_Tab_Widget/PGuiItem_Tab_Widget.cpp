#include "PGuiItem_Tab_Widget.h"

#include "PGuiItem_TabPage_Widget.h"

#include <QBoxLayout>
#include <QSignalBlocker>
#include <QTabWidget>

PGuiItem_Tab_Widget::PGuiItem_Tab_Widget(PluginInterface_GuiItem* plugin)
    : Plugin_GuiItem_Widget(plugin, QStringLiteral("tab"), true, false, false, QStringLiteral("horizontal"))
{
    Q_INIT_RESOURCE(PGuiItem_Tab_Widget);
    displayName = QStringLiteral("Tab");
    for (const char* key : {"data-in", "data-out", "auto-connect", "title", "update-method"})
        setKavrioPropertyEnable(QString::fromLatin1(key), false);
    PGuiItem_Doc::setStyleSheetDoc(*this, QStringLiteral("PGuiItem_Tab_Widget"),
                                   {{QStringLiteral("Tab"), QStringLiteral("QTabWidget"), QStringLiteral("__tab")}});

    tabWidget = new QTabWidget(this);
    connect(tabWidget, &QTabWidget::currentChanged, this, &PGuiItem_Tab_Widget::onCurrentTabChanged);
    setInputWidget(tabWidget);
    tabWidget->setObjectName(QStringLiteral("__tab"));
    frameLayout->addWidget(tabWidget);
    acceptedChildTypes.append(QStringLiteral("tabPage"));
    installEventFilter(this);
}

PGuiItem_Tab_Widget::~PGuiItem_Tab_Widget()
{
    // Each page deleted makes another tab current; the project is going, so
    // no page runs its script for that.
    disconnect(tabWidget, &QTabWidget::currentChanged, this, &PGuiItem_Tab_Widget::onCurrentTabChanged);
    // Here, not in the base: a page leaving the tab widget must not reach a
    // tab that is half destroyed.
    deleteTreeItemChilds();
}

QSize PGuiItem_Tab_Widget::minimumSizeHint() const
{
    const QSize hint = Plugin_GuiItem_Widget::minimumSizeHint();
    if (tabWidget->count() > 0)
        return hint;
    return hint.expandedTo(QSize(0, PGuiItem_TabPage_Widget::emptyRoomHeight(this)));
}

QWidget* PGuiItem_Tab_Widget::getContainer()
{
    return tabWidget;
}

bool PGuiItem_Tab_Widget::acceptsDataItem(DataItem*)
{
    return false;
}

AbstractTreeItem* PGuiItem_Tab_Widget::createInstance()
{
    return new PGuiItem_Tab_Widget(getPlugin());
}

QString PGuiItem_Tab_Widget::getIconPath() const
{
    return getDocPath() + QStringLiteral("/tabImages/toolIcon.png");
}

Plugin_GuiItem_Widget* PGuiItem_Tab_Widget::shownChild() const
{
    QWidget* shown = tabWidget->currentWidget();
    for (Plugin_GuiItem_Widget* child : childItems) {
        if (shown && child->getInputWidget() == shown)
            return child;
    }
    return nullptr;
}

void PGuiItem_Tab_Widget::showChild(Plugin_GuiItem_Widget* child)
{
    const int tab = child ? tabWidget->indexOf(child->getInputWidget()) : -1;
    if (tab < 0)
        return;
    const QSignalBlocker quiet(tabWidget);
    tabWidget->setCurrentIndex(tab);
}

QVariantMap PGuiItem_Tab_Widget::faceState() const
{
    return {{QStringLiteral("current-page"), tabWidget->currentIndex()}};
}

void PGuiItem_Tab_Widget::takeFaceState(const QVariantMap& state)
{
    bool valid = false;
    const int page = state.value(QStringLiteral("current-page")).toInt(&valid);
    if (valid && page >= 0 && page < childItems.size())
        showChild(childItems.at(page));
}

bool PGuiItem_Tab_Widget::insertTreeItemChild(int index, AbstractTreeItem* child)
{
    auto* page = dynamic_cast<Plugin_GuiItem_Widget*>(child);
    if (!page || !acceptTreeItemChild(child)) {
        log(QvLog_Interface::Type_error,
            QStringLiteral("PGuiItem_Tab_Widget::insertTreeItemChild(): tab element can only accept tabPage"));
        return false;
    }
    // Index -1 and indexes past the end append, as the base does. The tab
    // takes the page's place in the child list, so that the tab bar shows
    // the pages in the order they are saved in.
    if (index < 0 || index > childItems.size())
        index = childItems.size();
    // The first page added becomes the current tab here, before it is in
    // the child list: its script runs only when the user comes back to it.
    // A page put before the current tab leaves that tab current.
    tabWidget->insertTab(index, page->getInputWidget(), page->title());
    childItems.insert(index, page);
    return true;
}

void PGuiItem_Tab_Widget::removeOneTreeItemChild(AbstractTreeItem* child)
{
    auto* page = dynamic_cast<Plugin_GuiItem_Widget*>(child);
    childItems.removeOne(page);
    // The page's tab goes with it, now and quietly: left until the page is
    // shown elsewhere, it would make another page current then and run that
    // page's on-focus script in the middle of an edit.
    const int tab = page ? tabWidget->indexOf(page->getInputWidget()) : -1;
    if (tab >= 0) {
        const QSignalBlocker quiet(tabWidget);
        tabWidget->removeTab(tab);
    }
}

void PGuiItem_Tab_Widget::onCurrentTabChanged(int index)
{
    QWidget* shown = tabWidget->widget(index);
    if (!shown)
        return;
    for (Plugin_GuiItem_Widget* child : qAsConst(childItems)) {
        auto* page = qobject_cast<PGuiItem_TabPage_Widget*>(child);
        if (page && page->getInputWidget() == shown) {
            page->onFocus();
            return;
        }
    }
}
