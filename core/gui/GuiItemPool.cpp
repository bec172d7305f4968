#include "GuiItemPool.h"

#include "GuiItemTemplates.h"
#include "MetaRelay.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QDomElement>
#include <QGroupBox>
#include <QtDebug>

#include <utility>

namespace {

const QString keyLayout = QStringLiteral("layout");

// The panel fills its window; it has no place of its own, no signal and no
// update rule.
const QString hiddenKeys[] = {
    QStringLiteral("pos-x"),        QStringLiteral("pos-y"),   QStringLiteral("pos-width"),
    QStringLiteral("pos-hight"),    QStringLiteral("data-in"), QStringLiteral("data-out"),
    QStringLiteral("auto-connect"), QStringLiteral("update-method"),
};

// An item's requests and the project root's slots that carry them out.
struct Relay
{
    const char* signal;
    const char* slot;
};

const Relay relays[] = {
    {SIGNAL(map(Plugin_GuiItem_Widget*,bool)), SLOT(onMap(Plugin_GuiItem_Widget*,bool))},
    {SIGNAL(autoConnect(Plugin_GuiItem_Widget*,QString)), SLOT(onAutoConnect(Plugin_GuiItem_Widget*,QString))},
    {SIGNAL(actionUpdated(Plugin_GuiItem_Widget*)), SLOT(onActionUpdated(Plugin_GuiItem_Widget*))},
    {SIGNAL(addElement(Plugin_GuiItem_Widget*,QDomNode,Version,int)),
     SLOT(onAddElement(Plugin_GuiItem_Widget*,QDomNode,Version,int))},
    {SIGNAL(removeMe(Plugin_GuiItem_Widget*)), SLOT(onRemoveMe(Plugin_GuiItem_Widget*))},
    {SIGNAL(swap(Plugin_GuiItem_Widget*,QDomNode,Version)), SLOT(onSwap(Plugin_GuiItem_Widget*,QDomNode,Version))},
};

// Connects one of the root's signals to the item once. Qt checks a unique
// connection against every receiver of the sender's signal, so wiring the
// root uniquely to each item of a panel of n items costs n squared; the item
// keeps the root the connection comes from instead, which lives as long as
// the connection does.
void connectFromRootOnce(QObject* root, const char* signal, QObject* item, const char* slot,
                         QPointer<QObject>& connectedRoot)
{
    if (connectedRoot == root)
        return;
    if (MetaRelay::connect(root, signal, item, slot, Qt::AutoConnection))
        connectedRoot = root;
}

} // namespace

GuiItemPool::GuiItemPool()
    : Plugin_GuiItem_Widget(nullptr, QStringLiteral("layout"), true, false, false, QStringLiteral("horizontal"))
    , groupBox(new QGroupBox(this))
{
    setKavrioPropertyEnable(keyLayout, true);
    for (const QString& key : hiddenKeys)
        setKavrioPropertyEnable(key, false);
    setTreeItemScopeRoot(true);

    setInputWidget(groupBox);
    frameLayout->addWidget(groupBox);
    childLayout = createLayout(groupBox, QStringLiteral("horizontal"));
    groupBox->setLayout(childLayout);

    // A press in the empty panel opens the panel's own properties in edit
    // mode.
    groupBox->installEventFilter(this);
    installEventFilter(this);

    // The templates are only cloned from and read, so the panels of the
    // workbench share its set; a panel made elsewhere builds its own.
    sharedTemplates = GuiItemTemplates::shareKeptGuiItemTemplates(templates);
    if (!sharedTemplates)
        GuiItemTemplates::getGuiItemTemplates(templates);
    registerChilds(templates);
    for (AbstractTreeItem* templateItem : qAsConst(templates))
        templateItem->registerChilds(templates);
}

GuiItemPool::~GuiItemPool()
{
    // Items that let go of their signals have asked to be laid out again,
    // each with an event posted. Delivered together here (a hidden item does
    // nothing with it), they spare every item deleted a search of the whole
    // event queue for its own events.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The placed items go before the templates they were cloned from.
    deleteChildItems();
    const QList<AbstractTreeItem*> kinds = std::exchange(templates, {});
    if (sharedTemplates) {
        // Shared templates go back with the set's last handle.
        sharedTemplates.reset();
        return;
    }
    for (AbstractTreeItem* templateItem : kinds)
        deleteTreeItem(templateItem);
}

void GuiItemPool::configureTreeItem(AbstractTreeItem* treeItem)
{
    auto* item = dynamic_cast<Plugin_GuiItem_Widget*>(treeItem);
    if (!item)
        return;
    item->setDataItemPool(getDataItemPool());

    if (QObject* root = projectRoot.data()) {
        Plugin_GuiItem_Widget::RootLinks& links = item->rootLinks();
        MetaRelay::connect(item, SIGNAL(startEditProperty(AbstractTreeItem*)), root,
                           SIGNAL(startEditProperty(AbstractTreeItem*)), Qt::UniqueConnection);
        MetaRelay::connect(item, SIGNAL(stopEditProperty(AbstractTreeItem*)), root,
                           SIGNAL(stopEditProperty(AbstractTreeItem*)), Qt::UniqueConnection);
        for (const Relay& request : relays)
            MetaRelay::reconnect(item, request.signal, root, request.slot);
        if (item->hasScriptRelay())
            MetaRelay::reconnect(item, SIGNAL(executeScript(QString)), root, SLOT(onExecuteScript(QString)));
        if (item->wantsSaveEvent())
            connectFromRootOnce(root, SIGNAL(saveEvent()), item, SLOT(onSave()), links.saveEvent);
        connectFromRootOnce(root, SIGNAL(editMode(bool)), item, SLOT(onSetEditMode(bool)), links.editMode);
    }

    // The root's edit mode reaches the panel through the same signal, so the
    // panel's own mode is the project's.
    item->onSetEditMode(editMode);
    item->setBasePath(getBasePath(), false);
}

AbstractTreeItem* GuiItemPool::createTreeItem(QDomNode node)
{
    const QDomElement element = node.toElement();
    if (element.isNull())
        return nullptr;
    const QString tag = element.tagName();
    for (AbstractTreeItem* templateItem : qAsConst(templates))
        if (templateItem->getObjectType() == tag)
            return templateItem->clone();
    qCritical().noquote() << QStringLiteral("GuiItem '%1' unknown.").arg(tag);
    return nullptr;
}

void GuiItemPool::checkTreeItemConnections()
{
    checkConnectionsRecursive();
}

AbstractTreeItem* GuiItemPool::createInstance()
{
    return new GuiItemPool();
}

void GuiItemPool::reload()
{
    Plugin_GuiItem_Widget::reload();
    groupBox->setTitle(title());
}

QWidget* GuiItemPool::getContainer()
{
    return groupBox;
}

bool GuiItemPool::acceptsDataItem(DataItem*)
{
    return false;
}

bool GuiItemPool::isLayoutRoot()
{
    return true;
}

QString GuiItemPool::getTreeItemUniqueId() const
{
    return QStringLiteral("guiItemPool");
}

void GuiItemPool::setDataItemPoolRecursive(DataItemPool* pool)
{
    setDataItemPool(pool);
    QList<Plugin_GuiItem_Widget*> pending = getChildItems();
    while (!pending.isEmpty()) {
        Plugin_GuiItem_Widget* item = pending.takeLast();
        item->setDataItemPool(pool);
        pending += item->getChildItems();
    }
}

