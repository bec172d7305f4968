#include "GuiItemPool.h"

#include "GuiItemTemplates.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QDomElement>
#include <QGroupBox>
#include <QMetaMethod>
#include <QtDebug>

#include <map>
#include <tuple>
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

// The method indexes of a relay from a class's signal to a member of
// another class; -1 when either class lacks its method or the two do not
// fit together.
struct RelayMethods
{
    int signal = -1;
    int member = -1;
};

// The method of that SIGNAL() or SLOT() text in the class, or an invalid one.
QMetaMethod methodOf(const QMetaObject* type, const char* text)
{
    // The texts carry Qt's code digit before the signature: a slot or a
    // signal, which is all that a connection by the text would accept.
    const QByteArray signature = QMetaObject::normalizedSignature(text + 1);
    const QMetaMethod method = type->method(type->indexOfMethod(signature.constData()));
    const QMetaMethod::MethodType wanted = text[0] == '2' ? QMetaMethod::Signal : QMetaMethod::Slot;
    return method.isValid() && method.methodType() == wanted ? method : QMetaMethod();
}

// The methods of a relay between these two classes, looked up and checked
// once per pair of classes: a connection by the texts, or even by the
// methods, would parse or compose the signatures again for every item that
// joins the panel, and the classes of a panel's items are few.
RelayMethods relayMethods(const QMetaObject* senderType, const char* signal, const QMetaObject* receiverType,
                          const char* member)
{
    using Key = std::tuple<const QMetaObject*, const char*, const QMetaObject*, const char*>;
    static std::map<Key, RelayMethods> known;
    const Key key{senderType, signal, receiverType, member};
    auto found = known.find(key);
    if (found == known.end()) {
        RelayMethods methods;
        const QMetaMethod signalMethod = methodOf(senderType, signal);
        const QMetaMethod memberMethod = methodOf(receiverType, member);
        if (signalMethod.isValid() && memberMethod.isValid()
            && QMetaObject::checkConnectArgs(signalMethod, memberMethod)) {
            methods.signal = signalMethod.methodIndex();
            methods.member = memberMethod.methodIndex();
        }
        found = known.emplace(key, methods).first;
    }
    return found->second;
}

// Connects the sender's signal to the receiver's member with that connection
// type; false when either is missing or they do not fit, as a connection by
// the texts would fail.
bool connectRelay(QObject* sender, const char* signal, QObject* receiver, const char* member,
                  Qt::ConnectionType type)
{
    const RelayMethods methods = relayMethods(sender->metaObject(), signal, receiver->metaObject(), member);
    if (methods.signal < 0)
        return bool(QObject::connect(sender, signal, receiver, member, type)); // reports the fault as Qt words it
    return bool(QMetaObject::connect(sender, methods.signal, receiver, methods.member, type));
}

// Removes the connection if there is one, then connects directly: an item
// configured again keeps one connection. A signal that nothing receives yet,
// as with every item new to the panel, has no connection to remove.
void relay(Plugin_GuiItem_Widget* item, const char* signal, QObject* root, const char* slot)
{
    const RelayMethods methods = relayMethods(item->metaObject(), signal, root->metaObject(), slot);
    if (methods.signal < 0)
        QObject::disconnect(item, signal, root, slot); // reports the fault as Qt words it
    else if (item->hasReceivers(item->metaObject()->method(methods.signal)))
        QMetaObject::disconnect(item, methods.signal, root, methods.member);
    connectRelay(item, signal, root, slot, Qt::DirectConnection);
}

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
    if (connectRelay(root, signal, item, slot, Qt::AutoConnection))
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
        connectRelay(item, SIGNAL(startEditProperty(AbstractTreeItem*)), root,
                     SIGNAL(startEditProperty(AbstractTreeItem*)), Qt::UniqueConnection);
        connectRelay(item, SIGNAL(stopEditProperty(AbstractTreeItem*)), root,
                     SIGNAL(stopEditProperty(AbstractTreeItem*)), Qt::UniqueConnection);
        for (const Relay& request : relays)
            relay(item, request.signal, root, request.slot);
        if (item->hasScriptRelay())
            relay(item, SIGNAL(executeScript(QString)), root, SLOT(onExecuteScript(QString)));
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

