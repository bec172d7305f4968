/*
 * Stands in for a real tree item: it keeps its children in a plain list and its property values in
 * a map, both open to the tests. AbstractTreeItem runs the parent/child protocol and calls back
 * here to ask for consent, to change the list and to announce each step. The knobs are read at
 * those callbacks, so a test sets them on an item before it starts a move. Hooks and destructor
 * write to the journal, which several items can share to give one ordered record.
 */
#ifndef TESTLISTITEM_H
#define TESTLISTITEM_H

#include "AbstractTreeItem.h"

#include <QList>
#include <QMap>
#include <QStringList>

// A small list container for driving the item tree in tests. Its knobs make
// each refusal of the parent/child protocol happen on demand, and it keeps a
// journal of the hooks the tree calls.
class TestListItem : public AbstractTreeItem
{
public:
    TestListItem(QString id, QString objectType = QStringLiteral("test"), bool acceptsChildren = true,
                 QStringList* journal = nullptr, QString elementName = QStringLiteral("item"))
        : AbstractTreeItem(std::move(elementName), std::move(objectType), acceptsChildren)
        , journal(journal)
    {
        // Written straight into the map, because setKavrioProperty() drops a name that has no
        // property yet and the id's property is only added next.
        values.insert(QStringLiteral("id"), id);
        appendProperty(new KavrioProperty(QStringLiteral("id"), KavrioProperty::InputType_lineEdit, true,
                                          QString(), true, false));
    }

    ~TestListItem() override
    {
        // Has to happen here: once this destructor ends, the list is gone and virtual calls no
        // longer reach these overrides. The children's "deleted" notes therefore come before this
        // item's own.
        deleteTreeItemChilds();
        note(QStringLiteral("deleted ") + getTreeItemUniqueId());
    }

    // Knobs.
    bool refuseParents = false;
    // Asked of the future parent, whereas refuseParents is asked of the item that moves.
    bool childEnabled = true;
    bool insertFails = false;
    // Can only forbid a deletion; the base class's own rule still applies when it is true.
    bool deletable = true;
    // Not owned, may be null. It must outlive the item, whose destructor still writes to it.
    QStringList* journal;

    QList<AbstractTreeItem*> children;
    // Writing here directly changes a value without any notification, which tests use for a silent
    // rename.
    QMap<QString, QVariant> values;

    void setId(const QString& id) { setKavrioProperty(QStringLiteral("id"), id); }
    void setScopeRootModel(AbstractTreeModel* m) { model = m; }
    void setManaged(bool m) { managed = m; }
    void setChildsManaged(bool c) { childsManaged = c; }
    void setAcceptedChildTypes(const QStringList& types) { acceptedChildTypes = types; }
    void setEnumColumnMask(int mask) { enumColumnMask = mask; }
    void setHasEnum(bool has) { hasEnumeration = has; }

    QString getTreeItemUniqueId() const override { return values.value(QStringLiteral("id")).toString(); }
    bool hasTreeItemChilds() const override { return !children.isEmpty(); }
    int getTreeItemChildCount() const override { return children.size(); }
    AbstractTreeItem* getTreeItemChildAt(int index) const override { return children.at(index); }
    int indexOfTreeItemChild(AbstractTreeItem* child) const override { return children.indexOf(child); }
    bool containsTreeItemChild(AbstractTreeItem* child) const override { return children.contains(child); }
    bool acceptTreeItemParent(AbstractTreeItem*) const override { return !refuseParents; }
    bool isTreeItemChildEnabled(AbstractTreeItem*) override { return childEnabled; }
    bool canBeDeleted() const override { return deletable && AbstractTreeItem::canBeDeleted(); }

    void notifyStartEditProperty() override {}
    void notifyStopEditProperty() override {}
    AbstractTreeItem* createInstance() override
    {
        // The new item has an empty id and no journal, so what happens to a copy leaves no notes.
        return new TestListItem(QString(), getObjectType(), acceptsTreeItemChilds());
    }
    void connectToAll() override { note(QStringLiteral("connect ") + getTreeItemUniqueId()); }
    void disconnectFromAll() override { note(QStringLiteral("disconnect ") + getTreeItemUniqueId()); }
    void configureTreeItem(AbstractTreeItem* item) override
    {
        note(QStringLiteral("configure ") + item->getTreeItemUniqueId());
    }
    void unconfigureTreeItem(AbstractTreeItem* item) override
    {
        note(QStringLiteral("unconfigure ") + item->getTreeItemUniqueId());
    }
    void notifyAfterRowInserted(AbstractTreeItem* child) override
    {
        note(QStringLiteral("inserted %1 at %2").arg(child->getTreeItemUniqueId()).arg(indexOfTreeItemChild(child)));
    }
    void notifyBeforeRowRemoved(AbstractTreeItem* child) override
    {
        // The index is looked up at the time of the call, so it shows that the child is still
        // listed; after the removal it would read -1.
        note(QStringLiteral("removing %1 at %2").arg(child->getTreeItemUniqueId()).arg(indexOfTreeItemChild(child)));
    }
    QString getObjectGroup() override { return QStringLiteral("Test"); }

    QVariant setKavrioProperty(QString name, QVariant value) override
    {
        if (!kavrioProperty(name))
            return QVariant();
        values.insert(name, value);
        // Sent after the value is stored, so whoever reacts reads the new id.
        if (name == QLatin1String("id"))
            notifyTreeItemUniqueIdChanged();
        return values.value(name);
    }
    QVariant getKavrioProperty(QString name) const override { return values.value(name); }

protected:
    bool insertTreeItemChild(int index, AbstractTreeItem* child) override
    {
        if (insertFails)
            return false;
        // A negative index appends and one that is too large is cut to the end: with three
        // children, -1 and 7 both insert at 3.
        children.insert(qBound(0, index < 0 ? children.size() : index, children.size()), child);
        return true;
    }
    void removeOneTreeItemChild(AbstractTreeItem* child) override { children.removeOne(child); }

    void note(const QString& text)
    {
        if (journal)
            journal->append(text);
    }
};

#endif // TESTLISTITEM_H
