/*
 * Gives a tree node the behaviour that does not depend on how its children are stored: derived
 * classes keep the child list behind the hooks, and the code here keeps the parent link, the id
 * table, the connected state and the properties in step with it. A move goes through
 * setTreeItemParent, which pairs removeChild on the old parent with insertChild on the new one;
 * these connect or disconnect the whole subtree against the nearest scope root, which also hands
 * down the model. An import hangs each new item in the tree first, then reads its properties, then
 * its children. Changed values reach the views through raiseDataChanged and raiseValueChanged,
 * which need that model.
 */
#include "AbstractTreeItem.h"

#include "AbstractTreeItemExportFilter.h"
#include "AbstractTreeItem_PropertyEditor.h"
#include "AbstractTreeModel.h"
#include "KavrioProperty_IntegerValidator.h"
#include "QvXmlStore_Node.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <utility>

namespace {

void logCritical(const QString& text)
{
    // The text goes in as an argument and not as the format, so that a percent sign in a path or a
    // value is printed as it is.
    qCritical("%s", qUtf8Printable(text));
}

void logWarning(const QString& text)
{
    qWarning("%s", qUtf8Printable(text));
}

void logInfo(const QString& text)
{
    qInfo("%s", qUtf8Printable(text));
}

} // namespace

// The editor receives the item while it is still under construction, when virtual calls reach only
// the base versions of the hooks. The strings are moved out of the parameters, which hide the
// members of the same name: code added to the body would have to say this-> to read them.
AbstractTreeItem::AbstractTreeItem(QString elementName, QString objectType, bool acceptsChildren)
    : acceptsChildren(acceptsChildren)
    , propertyEditor(new AbstractTreeItem_PropertyEditor(this))
    , objectType(std::move(objectType))
    , elementName(std::move(elementName))
{
}

// Children are not released here: the derived part is already gone, so the hooks would answer as
// for a leaf. A class that owns children has to delete them in its own destructor. The parent is
// not told either, so an item has to leave its parent before it is deleted.
AbstractTreeItem::~AbstractTreeItem()
{
    // The editor is closed while the properties still exist, and its object goes after them.
    propertyEditor->close();
    // The item owns the properties added to it.
    qDeleteAll(properties);
    properties.clear();
    propertyEditor.reset();
}

// --- Base behaviour of the hooks ----------------------------------------------

void AbstractTreeItem::configureTreeItem(AbstractTreeItem*) {}
void AbstractTreeItem::unconfigureTreeItem(AbstractTreeItem*) {}
// This and the next three describe a leaf. A class with children has to override them together
// with the insert, contains and remove hooks, since every walk over the children relies on count
// and position agreeing.
bool AbstractTreeItem::hasTreeItemChilds() const { return false; }
int AbstractTreeItem::getTreeItemChildCount() const { return 0; }
AbstractTreeItem* AbstractTreeItem::getTreeItemChildAt(int) const { return nullptr; }
int AbstractTreeItem::indexOfTreeItemChild(AbstractTreeItem*) const { return -1; }
bool AbstractTreeItem::acceptTreeItemParent(AbstractTreeItem*) const { return true; }
QString AbstractTreeItem::getTreeItemFullInfoPath() const { return getTreeItemPath(); }
QString AbstractTreeItem::getTreeItemShortInfoPath() const { return getTreeItemScopePath(); }
QString AbstractTreeItem::getCaptionText() const { return QString(); }
// Asked of the scope root during an import; null makes importChildFromXmlX pass over the element
// and everything below it.
AbstractTreeItem* AbstractTreeItem::createTreeItem(QDomNode) { return nullptr; }
QString AbstractTreeItem::getIconPath() const { return getDocPath() + QStringLiteral("/images/toolIcon.png"); }
QString AbstractTreeItem::getDocBriefPath() const { return getDocPath() + QStringLiteral("/help/brief.html"); }
QString AbstractTreeItem::getDocMainPath() const { return getDocPath() + QStringLiteral("/help/main.html"); }
QString AbstractTreeItem::getDocPath() const { return QString(); }
QString AbstractTreeItem::getChildPropertyDoc(const Version&) { return QString(); }
void AbstractTreeItem::updateTreeItem() {}
bool AbstractTreeItem::isTreeItemChildEnabled(AbstractTreeItem*) { return true; }
// With this answer insertChild logs an error and leaves the child without a parent.
bool AbstractTreeItem::insertTreeItemChild(int, AbstractTreeItem*) { return false; }
// removeChild asks this first, so a class that stores children but does not override it could
// never let go of one.
bool AbstractTreeItem::containsTreeItemChild(AbstractTreeItem*) const { return false; }
void AbstractTreeItem::removeOneTreeItemChild(AbstractTreeItem*) {}
void AbstractTreeItem::setTreeItemParentValue(AbstractTreeItem*) {}
void AbstractTreeItem::notifyBeforeRowRemoved(AbstractTreeItem*) {}
void AbstractTreeItem::notifyAfterRowInserted(AbstractTreeItem*) {}
void AbstractTreeItem::unsetMatchEvent(unsigned long long) {}
void AbstractTreeItem::unsetMatchEvents() {}
void AbstractTreeItem::setMatchEvent(unsigned long long, QString) {}
void AbstractTreeItem::onImportPropertyDone() {}
void AbstractTreeItem::refreshTreeItemView() {}
void AbstractTreeItem::resetTreeItem() {}
// Null means that nothing is filtered: exportToXmlX then goes by the properties' own rules alone.
AbstractTreeItemExportFilter* AbstractTreeItem::createExportFilter() { return nullptr; }
void AbstractTreeItem::checkTreeItemConnections() {}

// The place where this class frees other items. The callers here come only with an item that has
// no parent any more, so no child list is left holding the pointer.
void AbstractTreeItem::deleteTreeItem(AbstractTreeItem* item) const
{
    delete item;
}

// Carries over the properties, not the source's children or its parent. The caller owns the copy
// and has to place it with setTreeItemParent.
AbstractTreeItem* AbstractTreeItem::clone()
{
    AbstractTreeItem* copy = createInstance();
    if (!copy)
        return nullptr;
    copy->cloneProperties(this);
    return copy;
}

// Together with canChildsBeDeleted this walks down the whole subtree: one item below that refuses
// keeps all its ancestors from being deleted. The managed flag is not looked at here.
bool AbstractTreeItem::canBeDeleted() const
{
    return canChildsBeDeleted();
}

// --- Tree building ------------------------------------------------------------

bool AbstractTreeItem::setTreeItemParent(AbstractTreeItem* newParent, int index)
{
    const QString uniqueId = getTreeItemUniqueId();

    // No new parent means taking the item out of the tree. It is not deleted, so the caller holds
    // it from then on; an item without a parent succeeds as well.
    if (!newParent) {
        if (parentItem)
            parentItem->removeChild(this);
        return true;
    }
    // From here to the test of the current parent nothing has been changed yet, so a refusal
    // leaves the item where it is.
    if (!newParent->acceptsChildren) {
        logCritical(QStringLiteral("'%1' does not accept childs").arg(newParent->getTreeItemShortInfoPath()));
        return false;
    }
    if (!uniqueId.isEmpty() && newParent->findTreeItemChildByUniqueId(uniqueId)) {
        logCritical(QStringLiteral("'%2' already contains a child '%1' (Unique flag set)")
                        .arg(objectType, newParent->getTreeItemShortInfoPath()));
        return false;
    }
    // Both sides have a say: the item about its parent here, the parent about this very item in
    // the next test.
    if (!acceptTreeItemParent(newParent)) {
        logCritical(QStringLiteral("'%1' does not accept '%2' as parent")
                        .arg(objectType, newParent->getTreeItemShortInfoPath()));
        return false;
    }
    if (!newParent->isTreeItemChildEnabled(this)) {
        logCritical(QStringLiteral("'%1' is not ready to accept '%2' as child")
                        .arg(newParent->getTreeItemShortInfoPath(), objectType));
        return false;
    }
    // A move below the item's own subtree would cut the subtree off the tree
    // and close a cycle.
    if (isSelfOrAncestorOf(newParent)) {
        logCritical(QStringLiteral("'%1' can not become a child of '%2', which is part of its own subtree")
                        .arg(getTreeItemShortInfoPath(), newParent->getTreeItemShortInfoPath()));
        return false;
    }
    // The parent link mirrors the child lists, so only the current parent
    // needs asking; a list scan for every insertion would make filling a
    // large parent quadratic.
    if (parentItem == newParent && newParent->containsTreeItemChild(this)) {
        logInfo(QStringLiteral("'%1' is already child of '%2'")
                    .arg(getTreeItemShortInfoPath(), newParent->getTreeItemShortInfoPath()));
        return true;
    }

    // The position has to be read before the removal; afterwards the old parent no longer lists
    // the item and the way back would be lost.
    AbstractTreeItem* oldParent = parentItem;
    const int oldIndex = oldParent ? oldParent->indexOfTreeItemChild(this) : -1;
    // insertChild turns down a child that still has a parent, so the old one has to let go first.
    if (oldParent)
        oldParent->removeChild(this);
    if (newParent->insertChild(index, this))
        return true;

    // The new parent refused after the item had left the old one: put it back
    // where it was, so that a refused move changes neither parent.
    if (oldParent && !oldParent->insertChild(oldIndex, this))
        logCritical(QStringLiteral("Consistency error, '%1' could not be set back as child of %2")
                        .arg(objectType, oldParent->getTreeItemShortInfoPath()));
    return false;
}

// Takes the child into the derived class's list first, since that step can still refuse; the
// parent link, the id table and the connections follow only once the child is listed. A null
// child, the item itself or a child with a parent is refused with a log entry.
bool AbstractTreeItem::insertChild(int index, AbstractTreeItem* child)
{
    // A child that still has a parent would end up listed twice.
    if (child && !child->parentItem && child != this && insertTreeItemChild(index, child)) {
        // Has to stand before connectRecursive, which finds the scope root by climbing this link.
        child->parentItem = this;
        indexChild(child);
        child->setTreeItemParentValue(this);
        child->connectRecursive();
        // Told last, when the child is connected and has its model, so that whoever listens meets
        // a finished item.
        notifyAfterRowInserted(child);
        return true;
    }
    logCritical(QStringLiteral("Consistency error, '%1' could not be set as child of %2")
                    .arg(child ? child->objectType : QString(), getTreeItemShortInfoPath()));
    return false;
}

// Undoes insertChild and hands the child to the caller, who then has to place or delete it.
// Returns false and changes nothing when the child is not in this list.
bool AbstractTreeItem::removeChild(AbstractTreeItem* child)
{
    if (!child || !containsTreeItemChild(child)) {
        logCritical(QStringLiteral("Consistency error, %1 is not child of %2")
                        .arg(child ? child->getTreeItemShortInfoPath() : QString(), getTreeItemShortInfoPath()));
        return false;
    }
    // Comes before any change, while the child's position can still be looked up.
    notifyBeforeRowRemoved(child);
    // The subtree finds its scope root through the parent link, so it has to be disconnected
    // before that link is cut.
    child->disconnectRecursive();
    unindexChild(child);
    child->parentItem = nullptr;
    child->setTreeItemParentValue(nullptr);
    // By now the child's parent link is empty; the hook only has to drop the entry from its list.
    removeOneTreeItemChild(child);
    return true;
}

void AbstractTreeItem::deleteTreeItemChild(AbstractTreeItem* child)
{
    if (!child)
        return;
    // An item that belongs to another parent is not ours to delete.
    if (!removeChild(child) && child->parentItem)
        return;
    // Reached for a child just taken out, and also for a loose item without any parent: that one
    // is deleted too, after removeChild has logged that it is no child here.
    deleteTreeItem(child);
}

void AbstractTreeItem::deleteTreeItemChilds(ChildOrder order)
{
    // The earlier value is kept and put back at the end, so that a nested call on the same item
    // does not lower the flag while the outer loop still runs.
    const bool outer = std::exchange(deletingChilds, true);
    // The model lets go of all their rows at once; one at a time would cost
    // it the square of their number.
    std::optional<ChildRowsHold> hold;
    // For a single child there is nothing to bundle. The hold lasts until the method returns, and
    // so covers the whole loop.
    if (getTreeItemChildCount() > 1)
        hold.emplace(this);
    // The count is asked anew in each round because every removal shortens the list. With three
    // children, FirstFirst takes position 0 three times; the other order takes 2, 1 and 0.
    while (getTreeItemChildCount() > 0) {
        AbstractTreeItem* child =
            getTreeItemChildAt(order == ChildOrder::FirstFirst ? 0 : getTreeItemChildCount() - 1);
        // A child the list holds but does not own up to would stay listed:
        // stop rather than delete it under the list or loop for ever.
        if (!removeChild(child))
            break;
        deleteTreeItem(child);
    }
    deletingChilds = outer;
}

// Works from the top down: an item is configured and has its model before its children are
// visited.
void AbstractTreeItem::connectRecursive()
{
    // Stops a second walk over a subtree that is already connected; a child added later is
    // connected by its own insertChild.
    if (connected)
        return;
    // The search starts above the item, so a scope root is itself configured by the scope root
    // further up.
    AbstractTreeItem* scopeRoot = getTreeItemScopeRoot(true);
    if (scopeRoot) {
        scopeRoot->configureTreeItem(this);
        // Children of a nested scope root copy the model from it, not from the top, which is why
        // it has to receive its own before the loop below runs.
        model = scopeRoot->model;
        updateTreeItem();
    } else {
        logCritical(QStringLiteral("Scope root not found for %1, can not configure the item")
                        .arg(getTreeItemFullInfoPath()));
    }
    connectToAll();
    connected = true;
    for (int i = 0; i < getTreeItemChildCount(); ++i)
        getTreeItemChildAt(i)->connectRecursive();
}

// Works from the bottom up, the reverse of connectRecursive: children are released while the items
// above them still hold their connections and model.
void AbstractTreeItem::disconnectRecursive()
{
    if (!connected)
        return;
    for (int i = 0; i < getTreeItemChildCount(); ++i)
        getTreeItemChildAt(i)->disconnectRecursive();
    connected = false;
    disconnectFromAll();
    // Cleared ahead of updateTreeItem, so that the hook already sees an item without a model.
    model = nullptr;
    updateTreeItem();
    // The scope root is still reachable here because removeChild cuts the parent link only after
    // this call.
    AbstractTreeItem* scopeRoot = getTreeItemScopeRoot(true);
    if (scopeRoot)
        scopeRoot->unconfigureTreeItem(this);
    else
        logCritical(QStringLiteral("Scope root not found for %1, can not un-configure the item")
                        .arg(getTreeItemFullInfoPath()));
}

// Collects the kinds of children this item can hold. The templates are kept as pointers and not
// deleted here, and cloneProperties shares them with copies, so they have to outlive every item
// that lists them.
void AbstractTreeItem::registerChilds(const QList<AbstractTreeItem*>& templates)
{
    if (!acceptsChildren)
        return;
    for (AbstractTreeItem* candidate : templates) {
        if (!candidate)
            continue;
        // An empty list of accepted types means that any type will do.
        if (!acceptedChildTypes.isEmpty() && !acceptedChildTypes.contains(candidate->objectType))
            continue;
        if (!candidate->acceptTreeItemParent(this))
            continue;
        // The first template of a type stays and later ones are skipped, so registering the same
        // list twice adds nothing.
        if (acceptTreeItemChild(candidate->objectType))
            continue;
        childTemplates.append(candidate);
    }
}

bool AbstractTreeItem::acceptTreeItemChild(const QString& type) const
{
    return getChildTemplate(type) != nullptr;
}

const AbstractTreeItem* AbstractTreeItem::getChildTemplate(const QString& type) const
{
    for (const AbstractTreeItem* candidate : childTemplates)
        if (candidate->objectType == type)
            return candidate;
    return nullptr;
}

// Compares the type only. Whether this particular item fits at the moment is answered by
// isNewChildAccepted.
bool AbstractTreeItem::acceptTreeItemChild(const AbstractTreeItem* item) const
{
    return item && acceptTreeItemChild(item->objectType);
}

// Puts some of setTreeItemParent's questions without logging a refusal. The child's own view of
// its parent and the test for a cycle are not among them, so a yes here can still end in a refused
// move.
bool AbstractTreeItem::isNewChildAccepted(AbstractTreeItem* child)
{
    if (!acceptsChildren || !child)
        return false;
    const QString id = child->getTreeItemUniqueId();
    if (!id.isEmpty() && findTreeItemChildByUniqueId(id))
        return false;
    return isTreeItemChildEnabled(child);
}

// Returns the nearest flagged item on the way up, or null. With skipSelf a flagged item looks past
// itself.
AbstractTreeItem* AbstractTreeItem::getTreeItemScopeRoot(bool skipSelf) const
{
    const AbstractTreeItem* item = skipSelf ? parentItem : this;
    for (; item; item = item->parentItem)
        if (item->scopeRootFlag)
            return const_cast<AbstractTreeItem*>(item);
    return nullptr;
}

// Climbs from the given item, so the cost is its depth and not the size of this subtree. Null
// gives false.
bool AbstractTreeItem::isSelfOrAncestorOf(const AbstractTreeItem* item) const
{
    for (; item; item = item->parentItem)
        if (item == this)
            return true;
    return false;
}

// --- Look-ups -----------------------------------------------------------------

void AbstractTreeItem::indexChild(AbstractTreeItem* child)
{
    // The child remembers the id it is filed under. Its real id may change at any time, and
    // without the old key the entry could not be found again.
    child->indexedUniqueId = child->getTreeItemUniqueId();
    // Items without an id are not filed; any number of them can sit side by side.
    if (!child->indexedUniqueId.isEmpty())
        childIdIndex.insert(child->indexedUniqueId, child);
}

void AbstractTreeItem::unindexChild(AbstractTreeItem* child)
{
    // Removes the pair of key and child, so siblings filed under the same id keep their entries.
    if (!child->indexedUniqueId.isEmpty())
        childIdIndex.remove(child->indexedUniqueId, child);
    child->indexedUniqueId.clear();
}

// Moves the item's entry in the parent's table to its present id: filed as "a" and now called "b",
// it loses the entry for "a" and gains one for "b". An unchanged id costs one comparison, so this
// may be called on every change.
void AbstractTreeItem::notifyTreeItemUniqueIdChanged()
{
    if (!parentItem)
        return;
    if (getTreeItemUniqueId() == indexedUniqueId)
        return;
    parentItem->unindexChild(this);
    parentItem->indexChild(this);
}

// Looks only in the table, but trusts no entry without asking the child for its present id. A
// child that took this id without notice is not found here; findTreeItemByShortId covers that case
// with a scan.
AbstractTreeItem* AbstractTreeItem::findTreeItemChildByUniqueId(const QString& id) const
{
    if (id.isEmpty())
        return nullptr;

    AbstractTreeItem* found = nullptr;
    // Stays at -1 until a second sibling with the same id turns up, so that the usual single match
    // needs no search through the child list.
    int foundIndex = -1;
    // Only collected during the loop: filing them again right away would change the table under
    // the iterators that walk it.
    QList<AbstractTreeItem*> renamed;
    for (auto it = childIdIndex.constFind(id); it != childIdIndex.constEnd() && it.key() == id; ++it) {
        AbstractTreeItem* candidate = it.value();
        if (candidate->getTreeItemUniqueId() != id) {
            renamed.append(candidate);
            continue;
        }
        if (!found) {
            found = candidate;
            continue;
        }
        // Several siblings share the id: the first in index order wins.
        if (foundIndex < 0)
            foundIndex = indexOfTreeItemChild(found);
        // With siblings of one id at positions 4, 1 and 3, met in that order, 1 replaces 4 and 3
        // changes nothing, so the result does not depend on the order within the table.
        const int candidateIndex = indexOfTreeItemChild(candidate);
        if (candidateIndex >= 0 && (foundIndex < 0 || candidateIndex < foundIndex)) {
            found = candidate;
            foundIndex = candidateIndex;
        }
    }
    // Children renamed without notice are filed again under their new id.
    auto* self = const_cast<AbstractTreeItem*>(this);
    for (AbstractTreeItem* child : renamed) {
        self->unindexChild(child);
        self->indexChild(child);
    }
    return found;
}

// Asks each child for its present id and so needs no table: it finds renamed children, and also
// those with an empty id. The lowest position wins.
AbstractTreeItem* AbstractTreeItem::scanChildByUniqueId(const QString& id) const
{
    const int count = getTreeItemChildCount();
    for (int i = 0; i < count; ++i) {
        AbstractTreeItem* child = getTreeItemChildAt(i);
        if (child && child->getTreeItemUniqueId() == id)
            return child;
    }
    return nullptr;
}

// Resolves one step of a dotted path and hands the rest to the child found. For "a.b.c" the dot is
// at 1, so "a" is looked up here and "b.c" goes on to that child. The path starts below this item,
// whose own id is not part of it.
AbstractTreeItem* AbstractTreeItem::findTreeItemByShortId(QString shortId) const
{
    const int dot = shortId.indexOf(QLatin1Char('.'));
    const QString first = dot < 0 ? shortId : shortId.left(dot);
    // Empty ids are not in the table; they are found by position. A child
    // renamed without notice is missing from the table under its new id: a
    // miss asks the children themselves, and the child found is filed again.
    AbstractTreeItem* child = first.isEmpty() ? nullptr : findTreeItemChildByUniqueId(first);
    if (!child) {
        child = scanChildByUniqueId(first);
        if (child && !first.isEmpty())
            child->notifyTreeItemUniqueIdChanged();
    }
    // A step that is not found ends the search with null; without a dot this was the last step.
    if (!child || dot < 0)
        return child;
    return child->findTreeItemByShortId(shortId.mid(dot + 1));
}

// Adds each match ahead of its own descendants, in child order, and goes below matches too. The
// list is not cleared first, and this item itself is not tested.
void AbstractTreeItem::findTreeItemByObjectType(const QString& type, QList<AbstractTreeItem*>& result) const
{
    const int count = getTreeItemChildCount();
    for (int i = 0; i < count; ++i) {
        AbstractTreeItem* child = getTreeItemChildAt(i);
        if (child->objectType == type)
            result.append(child);
        child->findTreeItemByObjectType(type, result);
    }
}

bool AbstractTreeItem::canChildsBeDeleted() const
{
    const int count = getTreeItemChildCount();
    for (int i = 0; i < count; ++i)
        if (!getTreeItemChildAt(i)->canBeDeleted())
            return false;
    return true;
}

// Looks at the direct children only, unlike canChildsBeDeleted, which reaches down the whole
// subtree.
bool AbstractTreeItem::isAnyChildsManaged() const
{
    const int count = getTreeItemChildCount();
    for (int i = 0; i < count; ++i)
        if (getTreeItemChildAt(i)->managed)
            return true;
    return false;
}

// --- Paths ----------------------------------------------------------------------

QString AbstractTreeItem::getTreeItemPath() const
{
    // The path begins with the topmost item's id: "r", "a" and "b" give "r.a.b", and a topmost
    // item with an empty id gives ".a.b".
    if (!parentItem)
        return getTreeItemUniqueId();
    return parentItem->getTreeItemPath() + QLatin1Char('.') + getTreeItemUniqueId();
}

QString AbstractTreeItem::getTreeItemScopePath() const
{
    // Ends below the nearest scope root, whose id is left out: if "r" is one, its grandchild "b"
    // under "a" gives "a.b". This is the form findTreeItemByShortId takes when asked on that scope
    // root.
    if (scopeRootFlag || !parentItem || parentItem->scopeRootFlag)
        return getTreeItemUniqueId();
    return parentItem->getTreeItemScopePath() + QLatin1Char('.') + getTreeItemUniqueId();
}

// --- Properties -------------------------------------------------------------------

KavrioProperty* AbstractTreeItem::appendProperty(KavrioProperty* property)
{
    // The item becomes the owner. Null is passed through without being stored.
    if (property)
        properties.append(property);
    return property;
}

KavrioProperty* AbstractTreeItem::prependProperty(KavrioProperty* property)
{
    if (property)
        properties.prepend(property);
    return property;
}

KavrioProperty* AbstractTreeItem::insertPropertyBefore(KavrioProperty* anchor, KavrioProperty* property)
{
    if (!property)
        return property;
    // Takes the anchor's place: an anchor at 2 moves to 3. An unknown anchor puts the property at
    // the front.
    const int index = properties.indexOf(anchor);
    properties.insert(index < 0 ? 0 : index, property);
    return property;
}

KavrioProperty* AbstractTreeItem::insertPropertyAfter(KavrioProperty* anchor, KavrioProperty* property)
{
    if (!property)
        return property;
    const int index = properties.indexOf(anchor);
    // An anchor at 2 puts the property at 3. An unknown anchor leads to the front here as well,
    // not to the end.
    properties.insert(index < 0 ? 0 : index + 1, property);
    return property;
}

// Finds disabled properties too, and returns the first of that name; hasKavrioProperty is the one
// that asks whether it is switched on.
KavrioProperty* AbstractTreeItem::kavrioProperty(const QString& name) const
{
    for (KavrioProperty* property : properties)
        if (property->getName() == name)
            return property;
    return nullptr;
}

int AbstractTreeItem::kavrioPropertyIndex(const QString& name) const
{
    for (int i = 0; i < properties.size(); ++i)
        if (properties.at(i)->getName() == name)
            return i;
    return -1;
}

bool AbstractTreeItem::hasKavrioProperty(const QString& name) const
{
    const KavrioProperty* property = kavrioProperty(name);
    return property && property->isEnabled();
}

bool AbstractTreeItem::isKavrioPropertyEnabled(const QString& name) const
{
    return hasKavrioProperty(name);
}

QVariant AbstractTreeItem::setKavrioPropertyByUser(const QString& name, const QVariant& value)
{
    return setKavrioProperty(name, value);
}

void AbstractTreeItem::setKavrioPropertyEnable(const QString& name, bool enable)
{
    // Goes on after a match, so several properties sharing the name are switched together.
    for (KavrioProperty* property : properties)
        if (property->getName() == name)
            property->setEnabled(enable);
}

void AbstractTreeItem::cloneProperties(AbstractTreeItem* source)
{
    if (!source)
        return;
    // An item of another kind (one taking the place of the source) takes
    // only the settings both kinds have: asked for one it does not have, the
    // source answers an empty value, which would wipe the new kind's own
    // defaults (a gauge's range and colours, left at 0 and black). Of
    // those, it takes what was set on the source; where the source stands
    // at its own kind's default, the new item keeps its kind's (a slider
    // in a logger's place keeps its horizontal handle, although a logger
    // lays its channels out top to bottom).
    const bool sameKind = source->objectType == objectType;
    // Runs over this item's properties, so whatever only the source has is left behind.
    for (KavrioProperty* property : properties) {
        if (!property->isEnabled())
            continue;
        const QString& name = property->getName();
        const QVariant value = source->getKavrioProperty(name);
        if (!sameKind) {
            // For another kind the source has to hold the property enabled, and its value has to
            // differ from the source's default. Both are compared as text, so a number and the
            // same number stored as a string count as equal.
            const KavrioProperty* held = source->kavrioProperty(name);
            if (!held || !held->isEnabled() || value.toString() == held->getDefaultValue().toString())
                continue;
        }
        setKavrioProperty(name, value);
        // The options live in the enumeration and not in the property's value, so they are copied
        // along with it.
        if (name == QLatin1String("enum"))
            enumeration.clone(source->enumeration);
    }
    // The editor's columns and the kinds an item holds are those of its own
    // kind.
    if (sameKind) {
        enumColumnMask = source->enumColumnMask;
        childTemplates = source->childTemplates;
    }
    // One of the copied values may have changed the id; an item that already has a parent has to
    // be filed anew.
    notifyTreeItemUniqueIdChanged();
}

// --- Documentation and views ------------------------------------------------------

QString AbstractTreeItem::getState() const
{
    // Builds the text that tells the user why an item can not be deleted or given children by
    // hand; it is empty where nothing stands in the way.
    const bool m = managed;
    const bool c = childsManaged;
    const bool d = canBeDeleted();
    const bool k = canChildsBeDeleted();
    const bool h = hasTreeItemChilds();

    QString text;
    if (d && !m && h && k && !c)
        return text;
    // An unmanaged, deletable item without children skips this part and can get only the section
    // on creation. An unmanaged item with a child that can not be deleted gets the heading and the
    // "in use" line, and the method returns there if its children are not managed.
    if (!(d && !m && !h)) {
        text += QStringLiteral("<h3>Item deletion</h3>");
        if (m)
            text += QStringLiteral("The item is managed by Kavrio and can not be deleted manually.<br/>");
        if (h) {
            if (!c) {
                if (!k)
                    text += QStringLiteral("Some of the child items are in use and can not be deleted.<br/>");
                // Leaves early because the section on creation applies only to managed children.
                return text;
            }
            text += QStringLiteral("The child items are managed by Kavrio and can not be deleted manually.<br/>");
        }
    }
    if (!c)
        return text;
    text += QStringLiteral("<h3>Child item creation</h3>");
    text += QStringLiteral("The child items are managed by Kavrio and can not be created manually.<br/>");
    return text;
}

QString AbstractTreeItem::getPropertyDoc(const Version& version, QString title)
{
    QString html = QStringLiteral("<p>");
    if (!title.isEmpty())
        html += QStringLiteral("%1:").arg(title);
    html += QStringLiteral("<table>");
    int row = 0;
    for (const KavrioProperty* property : properties) {
        if (!property->isEnabled() || !property->isValidForVersion(version))
            continue;
        // QString::arg fills the lowest numbered marker it finds, so the lone %2 receives the
        // colour.
        html += QStringLiteral("<tr style='background-color:%2'>")
                    .arg(row % 2 == 0 ? QStringLiteral("#EEEEEE") : QStringLiteral("white"));
        html += QStringLiteral("<td><b>%1</b></td>").arg(property->getName());
        html += QStringLiteral("<td>%1</td>").arg(property->getDoc());
        html += QStringLiteral("</tr>");
        // Counts only the rows written, so the two colours keep alternating when properties are
        // skipped.
        ++row;
    }
    html += QStringLiteral("</table>");
    html += QStringLiteral("</p><br/>");
    html += getChildPropertyDoc(version);
    return html;
}

QString AbstractTreeItem::getBriefDoc(const Version&) const
{
    const QString path = getDocBriefPath();
    QFile file(path);
    // An item without a brief page is normal and gives an empty text without a log entry; only a
    // file that exists but can not be opened is reported.
    if (!file.exists())
        return QString();
    if (!file.open(QIODevice::ReadOnly)) {
        logCritical(QStringLiteral("AbstractTreeItem::getBriefDoc: Can't find file %1").arg(path));
        return QString();
    }
    const QByteArray bytes = file.readAll();
    // The text ends at the first zero byte.
    return QString::fromUtf8(bytes.constData(), int(qstrnlen(bytes.constData(), uint(bytes.size()))));
}

QPixmap AbstractTreeItem::getIcon() const
{
    // A path that leads to no readable image gives a null pixmap.
    return QPixmap(getIconPath());
}

void AbstractTreeItem::refreshPropertyEditor()
{
    if (propertyEditor)
        propertyEditor->refresh();
}

void AbstractTreeItem::createPersistentModelIndex()
{
    // An index that is still valid is kept, so the model is searched only while there is none.
    // Without a model, before connecting or after disconnecting, nothing happens.
    if (!model || modelIndex.isValid())
        return;
    const QModelIndex index = model->findIndex(this, true);
    if (index.row() >= 0 && index.column() >= 0 && index.model())
        modelIndex = index;
}

void AbstractTreeItem::raiseDataChanged()
{
    // Items raise this whenever a value changed, the unique id included.
    notifyTreeItemUniqueIdChanged();
    // While the item reads its properties, views hear of its row once, when
    // all of them are in.
    if (importing)
        return;
    // An item outside a model has no row to announce; its property editor is refreshed all the
    // same.
    if (model) {
        createPersistentModelIndex();
        // The announced range covers the whole row: three columns give 0 to 2. A model without
        // columns gives -1, and nothing is sent.
        const int lastColumn = model->columnCount(QModelIndex()) - 1;
        if (modelIndex.isValid() && lastColumn >= 0) {
            const int row = modelIndex.row();
            // The empty list of roles tells the views that any role may have changed.
            emit model->dataChanged(modelIndex.sibling(row, 0), modelIndex.sibling(row, lastColumn), {});
        }
    }
    refreshPropertyEditor();
}

// The narrow counterpart of raiseDataChanged: it announces the value cell alone, and neither files
// the id again nor refreshes the editor. A change that can touch the id or other columns needs
// raiseDataChanged.
void AbstractTreeItem::raiseValueChanged()
{
    if (!model)
        return;
    createPersistentModelIndex();
    const int valueColumn = model->getColumnIndex(AbstractTreeModelItem::Column_value);
    if (valueColumn < 0 || !modelIndex.isValid())
        return;
    const QModelIndex cell = modelIndex.sibling(modelIndex.row(), valueColumn);
    emit model->dataChanged(cell, cell, {});
}

// --- XML import and export ----------------------------------------------------------

QvXmlStore_Node* AbstractTreeItem::exportToXmlX(const Version& version)
{
    std::unique_ptr<AbstractTreeItemExportFilter> filter(createExportFilter());
    // A filter that excludes the item excludes its whole subtree, since the children are never
    // reached; the caller has to expect null.
    if (filter && !filter->exportItem)
        return nullptr;

    auto* node = new QvXmlStore_Node(elementName, QvXmlStore_Node::Type_element, false);
    QvXmlStore_Node* configuration = nullptr;
    for (const KavrioProperty* property : properties) {
        if (!property->isEnabled() || !property->isValidForVersion(version))
            continue;
        const QString& name = property->getName();
        if (filter && !filter->isPropertyExported(name))
            continue;
        const QVariant value = getKavrioProperty(name);
        // Leaving out a default loses nothing, because importProperties sets the default for
        // whatever the file does not give. A mandatory property is written even at its default, as
        // its absence would make the import count as incomplete.
        if (value == property->getDefaultValue() && property->isOmitIfDefault() && !property->isMandatory())
            continue;
        const QString text = KavrioProperty::valueText(value);
        if (property->getStorageType() == KavrioProperty::StorageType_attribute) {
            node->addAttribute(name, text);
            continue;
        }
        // Created with the first property that needs it, so an item with attributes only gets no
        // empty element.
        if (!configuration)
            configuration = node->addNode(QStringLiteral("item-configuration"), QvXmlStore_Node::Type_element);
        QvXmlStore_Node* element = configuration->addNode(name, QvXmlStore_Node::Type_element);
        if (property->getStorageType() == KavrioProperty::StorageType_cdata)
            element->addNode(QString(), QvXmlStore_Node::Type_cdata)->setValue(text);
        else
            element->setValue(text);
    }
    // The filter concerns this item's own properties. Freeing it before the walk over the children
    // avoids holding one for each level of the tree.
    filter.reset();

    if (hasEnumeration)
        enumeration.exportToXml(node);

    const int count = getTreeItemChildCount();
    for (int i = 0; i < count; ++i) {
        // A child that its filter keeps out returns null and is passed over; its siblings are
        // still written.
        if (QvXmlStore_Node* child = getTreeItemChildAt(i)->exportToXmlX(version))
            node->addNode(child);
    }
    return node;
}

QString AbstractTreeItem::exportToText(const Version& version)
{
    // Frees the node tree once the text is made.
    std::unique_ptr<QvXmlStore_Node> node(exportToXmlX(version));
    if (!node)
        return QString();
    return node->toString(false, 0, 4, false);
}

// Names the item for messages: type "gauge" at path "a.b" gives gauge 'a.b', with the display name
// in place of the type where there is one.
QString AbstractTreeItem::getItemName() const
{
    QString text = displayName.isEmpty() ? objectType : displayName;
    const QString path = getTreeItemScopePath();
    if (!path.isEmpty())
        text += QStringLiteral(" '%1'").arg(path);
    return text;
}

// Returns the validator for a property typed into a line edit, or null for no check. It is chosen
// by the type the value has at present, not by the type of the text that is to be tested.
const QValidator* AbstractTreeItem::numberCheck(const KavrioProperty* property) const
{
    if (property->getInputType() != KavrioProperty::InputType_lineEdit)
        return nullptr;
    const QValidator* check = property->numberCheck(getKavrioProperty(property->getName()).userType());
    // Where whole numbers are not bound to decimal notation, the integer validator is left out;
    // checks of other classes stay in force.
    if (!wholeNumbersInDecimal && dynamic_cast<const KavrioProperty_IntegerValidator*>(check))
        return nullptr;
    return check;
}

bool AbstractTreeItem::takesLoadedNumber(const KavrioProperty* property, const QString& text) const
{
    // The check of a value typed into the property box, without the
    // property's own validator: a file may hold what the box does not offer
    // (an angle beyond its field's range), but never a number the item can
    // not work with, nor text that is no number of the value's type, which
    // would be read as 0. The property's default is what the item starts
    // with: always taken.
    if (text == property->getDefaultValue().toString())
        return true;
    const QValidator* check = numberCheck(property);
    // validate may change the text and the position it is given, so it works on a copy.
    QString probe = text;
    int position = 0;
    // Only a finished number passes. Intermediate, the answer for text that further typing could
    // complete, counts as a refusal, since nobody goes on typing a stored value.
    return !check || check->validate(probe, position) == QValidator::Acceptable;
}

bool AbstractTreeItem::importProperties(QDomElement element, const Version& version)
{
    const QDomElement configuration = element.firstChildElement(QStringLiteral("item-configuration"));
    // While this is up, raiseDataChanged announces no row, however many values are set below.
    importing = true;
    bool complete = true;
    // A copy: items may switch properties on and off while values arrive.
    const QList<KavrioProperty*> list = properties;
    // Numbers the item can not work with, as name and text: said once the
    // item knows its title and id.
    QList<QPair<const KavrioProperty*, QString>> refused;
    for (const KavrioProperty* property : list) {
        if (!property->isEnabled() || !property->isValidForVersion(version))
            continue;
        const QString& name = property->getName();
        const QDomElement stored =
            configuration.isNull() ? QDomElement() : configuration.firstChildElement(name);
        // A value may stand as an attribute or as an element in the configuration; if both are
        // there, the attribute wins.
        const bool given = element.hasAttribute(name) || !stored.isNull();
        const QString text = element.hasAttribute(name) ? element.attribute(name) : stored.text();
        if (given && takesLoadedNumber(property, text)) {
            setKavrioProperty(name, QVariant(text));
            continue;
        }
        if (given)
            refused.append(qMakePair(property, text));
        // An absent or refused value is set to the default explicitly, so nothing from before the
        // import survives. If the property is mandatory, both cases make the method return false:
        // a refused "abc" counts the same as no entry at all.
        setKavrioProperty(name, property->getDefaultValue());
        if (property->isMandatory())
            complete = false;
    }

    if (hasEnumeration) {
        // Data numbers are unique: a repeated one is dropped, and said so
        // rather than lost without a word.
        if (!enumeration.importProperties(element))
            logWarning(QStringLiteral("Options of '%1' repeat a data number, the repeated options are dropped")
                           .arg(getTreeItemScopePath()));
        // Passes the match event of each option on to the item, keyed by the option's data number.
        for (const KavrioProperty_EnumItem* entry : enumeration.getItems())
            setMatchEvent(entry->data, entry->matchEvent);
    }
    // Has to be lowered before raiseDataChanged, which would otherwise return before announcing
    // the row. onImportPropertyDone follows when the id is filed and the views know the values.
    importing = false;
    raiseDataChanged();
    onImportPropertyDone();
    for (const auto& number : qAsConst(refused)) {
        const QString& name = number.first->getName();
        // One call fills all markers in a single pass, so a percent sign in the file's text is not
        // taken for another marker; %2 stands twice and receives the name both times.
        logWarning(QStringLiteral("%1 can not work with %2 '%3': %2 stays %4")
                       .arg(getItemName(), name, number.second, number.first->getDefaultValue().toString()));
    }
    return complete;
}

// Builds one child and, through itself, everything below it. Returns null for nodes that are no
// elements, for the item's own data, for elements the scope root does not create an item for, and
// for a child that could not be placed.
AbstractTreeItem* AbstractTreeItem::importChildFromXmlX(QDomNode node, const Version& version, int index)
{
    if (!node.isElement())
        return nullptr;
    const QDomElement element = node.toElement();
    if (!describesChildItem(element))
        return nullptr;

    // The item itself may be the scope root: it then creates its own direct children.
    AbstractTreeItem* scopeRoot = getTreeItemScopeRoot(false);
    if (!scopeRoot) {
        logCritical(QStringLiteral("Tree scope root should not be null"));
        return nullptr;
    }
    AbstractTreeItem* child = scopeRoot->createTreeItem(node);
    if (!child)
        return nullptr;
    // A negative index means after the last child; the calls for grandchildren below rely on this
    // to keep the order of the file.
    if (index < 0)
        index = getTreeItemChildCount();
    // The child is placed before its properties are read, so that it has its scope root and model
    // when the values arrive. The id read from the file reaches the parent's table through the
    // raiseDataChanged at the end of importProperties.
    if (!child->setTreeItemParent(this, index)) {
        logCritical(QStringLiteral("Child '%1(%2)' could not be added as child of '%3(%4)'")
                        .arg(child->objectType, child->getTreeItemScopePath(), objectType, getTreeItemScopePath()));
        // Only a fresh item is ours to delete; one the scope root handed out
        // from elsewhere stays where it is.
        if (!child->parentItem)
            deleteTreeItem(child);
        return nullptr;
    }
    // The result is not used: a child lacking a mandatory value stays in the tree with the
    // default.
    child->importProperties(element, version);
    logInfo(QStringLiteral("[1]Item '%1' created (path=%2)").arg(child->objectType, child->getTreeItemFullInfoPath()));
    {
        // The model takes the child's subtree in one range once it is read:
        // row by row, every view and proxy would rework its rows at each.
        bool describesItems = false;
        // Stops at the first element that describes a child; without one there are no rows to hold
        // back.
        for (QDomElement grandChild = element.firstChildElement(); !grandChild.isNull() && !describesItems;
             grandChild = grandChild.nextSiblingElement())
            describesItems = describesChildItem(grandChild);
        std::optional<ChildRowsHold> hold;
        if (describesItems)
            hold.emplace(child);
        // A grandchild that fails is skipped and its siblings are still read.
        for (QDomNode grandChild = node.firstChild(); !grandChild.isNull(); grandChild = grandChild.nextSibling())
            child->importChildFromXmlX(grandChild, version, -1);
    }
    // Called when the whole subtree is in place and the hold on its rows has ended with the block
    // above.
    child->checkTreeItemConnections();
    return child;
}

// The two tags named here carry data of the item itself, which importProperties reads; any other
// element is offered to the scope root as a child.
bool AbstractTreeItem::describesChildItem(const QDomElement& element)
{
    const QString tag = element.tagName();
    return tag != QLatin1String("item-configuration") && tag != QLatin1String("option");
}

// --- Static utilities -------------------------------------------------------------

void AbstractTreeItem::saveExternal(QString file, QString fromDir, QString toDir)
{
    // Without a folder to copy from, the name would be looked up from the
    // root of the file system.
    if (file.isEmpty() || !QFileInfo(file).isRelative() || fromDir.isEmpty())
        return;
    // The relative name stays the same on both sides: "img/a.png" copied from "/p" to "/q" ends up
    // as "/q/img/a.png".
    const QString source = fromDir + QLatin1Char('/') + file;
    if (!QFileInfo::exists(source))
        return;
    // A file already at the target is kept and never overwritten.
    const QString target = toDir + QLatin1Char('/') + file;
    if (QFileInfo::exists(target))
        return;
    // A file in a subfolder of the project needs that subfolder at the target.
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile::copy(source, target);
}

// Turns the two characters backslash and letter into the one control character they stand for, in
// place; the array gets one byte shorter with each replacement.
void AbstractTreeItem::replaceEndOfLineChar(QByteArray& bytes)
{
    bytes.replace("\\r", "\r");
    bytes.replace("\\n", "\n");
}

// The opposite direction: each line end becomes two visible characters, so the text fits on a
// single line.
void AbstractTreeItem::replaceRevertEndOfLineChar(QByteArray& bytes)
{
    bytes.replace("\r", "\\r");
    bytes.replace("\n", "\\n");
}

QString AbstractTreeItem::getAttributeIfExists(QDomElement element, QString name, bool flagIfMissing, bool* missing,
                                               QString defaultValue)
{
    const QString notDefined = QStringLiteral("NOT_DEFINED");
    // The marker tells an absent attribute from an empty one: an attribute that is present but
    // empty is returned as an empty string, not as the default.
    const QString value = element.attribute(name, notDefined);
    if (value == notDefined) {
        // The flag is only ever raised, so one variable can gather the result of several calls;
        // the caller has to set it to false beforehand.
        if (flagIfMissing && missing)
            *missing = true;
        return defaultValue;
    }
    return value;
}
