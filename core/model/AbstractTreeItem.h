#ifndef ABSTRACTTREEITEM_H
#define ABSTRACTTREEITEM_H

#include "KavrioProperty.h"
#include "KavrioProperty_Enum.h"
#include "Version.h"
#include "qvkavrio_export.h"

#include <QByteArray>
#include <QDomElement>
#include <QDomNode>
#include <QList>
#include <QMetaType>
#include <QMultiHash>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class AbstractTreeItemExportFilter;
class AbstractTreeItem_PropertyEditor;
class AbstractTreeModel;
class QvXmlStore_Node;

// Base of every node of a project tree. It keeps the parent link, the child
// templates and accept rules, the scope-root mechanism (the nearest scope
// root creates, configures and models the items below it), the item's
// properties with name-based access, paths, documentation and state text.
// The child list itself belongs to the subclass, reached through the virtual
// child operations; children join and leave only through setTreeItemParent,
// insertChild and removeChild. Refusals are reported through Qt's message log.
class QVKAVRIO_EXPORT AbstractTreeItem
{
public:
    AbstractTreeItem(QString elementName, QString objectType, bool acceptsChildren);
    // Closes the property editor and deletes the properties. Neither detaches
    // the item nor deletes its children: subclasses holding children call
    // deleteTreeItemChilds() in their own destructors.
    virtual ~AbstractTreeItem();

    AbstractTreeItem(const AbstractTreeItem&) = delete;
    AbstractTreeItem& operator=(const AbstractTreeItem&) = delete;

    // --- Hooks that subclasses supply or refine ------------------------------
    virtual void configureTreeItem(AbstractTreeItem* item);
    virtual void unconfigureTreeItem(AbstractTreeItem* item);
    virtual bool hasTreeItemChilds() const;
    virtual int getTreeItemChildCount() const;
    virtual AbstractTreeItem* getTreeItemChildAt(int index) const;
    virtual int indexOfTreeItemChild(AbstractTreeItem* child) const;
    virtual bool acceptTreeItemParent(AbstractTreeItem* parent) const;
    virtual AbstractTreeItem* findTreeItemByShortId(QString shortId) const;
    virtual void findTreeItemByObjectType(const QString& type, QList<AbstractTreeItem*>& result) const;
    virtual QString getTreeItemUniqueId() const = 0;
    virtual QString getTreeItemFullInfoPath() const;
    virtual QString getTreeItemShortInfoPath() const;
    virtual QString getCaptionText() const;
    // The item as log lines name it: its kind, then what tells it from the
    // others of its kind (here its scope path, where it has one).
    virtual QString getItemName() const;
    // The check a value of the property meets alike where it is typed into
    // the property box and where it is loaded, beyond the property's own
    // validator (KavrioProperty::numberCheck); null where there is none.
    const QValidator* numberCheck(const KavrioProperty* property) const;
    virtual void deleteTreeItem(AbstractTreeItem* item) const;
    virtual void notifyStartEditProperty() = 0;
    virtual void notifyStopEditProperty() = 0;
    // Only scope roots create items from file elements.
    virtual AbstractTreeItem* createTreeItem(QDomNode node);
    virtual AbstractTreeItem* createInstance() = 0;
    virtual AbstractTreeItem* clone();
    virtual QString getIconPath() const;
    virtual QString getDocBriefPath() const;
    virtual QString getDocMainPath() const;
    virtual QString getDocPath() const;
    virtual QString getChildPropertyDoc(const Version& version);
    virtual bool canBeDeleted() const;
    // Runs right after the item was connected and right after it was
    // disconnected.
    virtual void updateTreeItem();
    virtual bool isTreeItemChildEnabled(AbstractTreeItem* child);
    virtual bool containsTreeItemChild(AbstractTreeItem* child) const;
    virtual void notifyBeforeRowRemoved(AbstractTreeItem* child);
    virtual void notifyAfterRowInserted(AbstractTreeItem* child);
    virtual void connectToAll() = 0;
    virtual void disconnectFromAll() = 0;
    virtual QString getState() const;
    // Stores a property value and returns the value read back.
    virtual QVariant setKavrioProperty(QString name, QVariant value) = 0;
    virtual QVariant getKavrioProperty(QString name) const = 0;
    // Stores a property value the user set in the property box or the
    // signal chooser, and returns the value read back; kinds that do more
    // for the user's edit than for a load do it here.
    virtual QVariant setKavrioPropertyByUser(const QString& name, const QVariant& value);
    virtual QString getObjectGroup() = 0;
    virtual void unsetMatchEvent(unsigned long long value);
    virtual void unsetMatchEvents();
    virtual void setMatchEvent(unsigned long long value, QString action);
    virtual void onImportPropertyDone();
    virtual void refreshTreeItemView();
    // Called by the property editor at the start of each refresh.
    virtual void resetTreeItem();
    // A fresh filter for one export, owned by the exporter; null: no filter.
    virtual AbstractTreeItemExportFilter* createExportFilter();
    // Runs after the item and its whole subtree were imported.
    virtual void checkTreeItemConnections();

    // --- Tree building -------------------------------------------------------
    // Attaches, moves (newParent another item) or detaches (null) the item.
    // A refused move leaves the item where it was.
    bool setTreeItemParent(AbstractTreeItem* newParent, int index);
    bool insertChild(int index, AbstractTreeItem* child);
    bool removeChild(AbstractTreeItem* child);
    void deleteTreeItemChild(AbstractTreeItem* child);
    // The order in which deleteTreeItemChilds() takes the children.
    enum class ChildOrder { LastFirst, FirstFirst };
    // Removes and deletes the children, last first unless asked otherwise.
    // The item's model lets go of their rows in one range before the first
    // goes.
    void deleteTreeItemChilds(ChildOrder order = ChildOrder::LastFirst);
    // True while deleteTreeItemChilds() runs: each child leaves only to be
    // deleted right after, so a container need not hand it back first.
    bool isDeletingTreeItemChilds() const { return deletingChilds; }
    void connectRecursive();
    void disconnectRecursive();

    void registerChilds(const QList<AbstractTreeItem*>& templates);
    bool acceptTreeItemChild(const QString& objectType) const;
    // The registered child template of that object type, or null.
    const AbstractTreeItem* getChildTemplate(const QString& objectType) const;
    bool acceptTreeItemChild(const AbstractTreeItem* item) const;
    bool isNewChildAccepted(AbstractTreeItem* child);

    void setTreeItemScopeRoot(bool scopeRoot) { scopeRootFlag = scopeRoot; }
    bool isTreeItemScopeRoot() const { return scopeRootFlag; }
    AbstractTreeItem* getTreeItemScopeRoot(bool skipSelf) const;

    // The first direct child (in index order) with that unique id, null for
    // an empty id. Answered from a per-parent table, not by scanning.
    AbstractTreeItem* findTreeItemChildByUniqueId(const QString& id) const;
    // Subclasses call this after the item's unique id changed, so that its
    // parent's look-up finds it under the new id. The import, the cloning of
    // properties and raiseDataChanged call it themselves.
    void notifyTreeItemUniqueIdChanged();

    bool canChildsBeDeleted() const;
    bool isAnyChildsManaged() const;

    // --- Paths ---------------------------------------------------------------
    QString getTreeItemPath() const;
    QString getTreeItemScopePath() const;

    // --- Properties (the item owns every property handed to it) -------------
    KavrioProperty* appendProperty(KavrioProperty* property);
    KavrioProperty* prependProperty(KavrioProperty* property);
    KavrioProperty* insertPropertyBefore(KavrioProperty* anchor, KavrioProperty* property);
    KavrioProperty* insertPropertyAfter(KavrioProperty* anchor, KavrioProperty* property);
    KavrioProperty* kavrioProperty(const QString& name) const;
    int kavrioPropertyIndex(const QString& name) const;
    bool hasKavrioProperty(const QString& name) const;
    bool isKavrioPropertyEnabled(const QString& name) const;
    void setKavrioPropertyEnable(const QString& name, bool enable);
    const QList<KavrioProperty*>& getKavrioProperties() const { return properties; }

    // --- Cloning -------------------------------------------------------------
    // Takes the source's property values: all of them (with the editor's
    // columns and the kinds it holds) from an item of the same kind; from
    // another kind only those both kinds have, the rest keeping their own.
    void cloneProperties(AbstractTreeItem* source);

    // --- XML import and export (version: of the file written or read) -------
    // The item's element with its subtree, owned by the caller; null when
    // the item's export filter leaves it out.
    QvXmlStore_Node* exportToXmlX(const Version& version);
    // The element on one line, unescaped; empty when left out.
    QString exportToText(const Version& version);
    // Reads the item's own properties and enumeration from its element;
    // false when a mandatory property was missing.
    bool importProperties(QDomElement element, const Version& version);
    // Creates the child the node describes (through the scope root) at the
    // index (negative: at the end), attaches it, reads its properties and
    // its subtree. Null when the node makes no item or the tree refuses it.
    // The item's model shows the child's subtree once it is read whole.
    AbstractTreeItem* importChildFromXmlX(QDomNode node, const Version& version, int index);
    // Whether a child element of an item's XML text describes a child item,
    // and is not one of the item's own settings ("item-configuration", an
    // enumeration's "option").
    static bool describesChildItem(const QDomElement& element);

    // --- Documentation and views ---------------------------------------------
    QString getPropertyDoc(const Version& version, QString title);
    QString getBriefDoc(const Version& version) const;
    QPixmap getIcon() const;
    void refreshPropertyEditor();
    // Makes sure of the item's row in its model.
    void createPersistentModelIndex();
    // The item's whole row changed; refreshes the property editor too.
    void raiseDataChanged();
    // Only the value cell changed.
    void raiseValueChanged();

    // --- Static utilities ----------------------------------------------------
    static void saveExternal(QString file, QString fromDir, QString toDir);
    static void replaceEndOfLineChar(QByteArray& bytes);
    static void replaceRevertEndOfLineChar(QByteArray& bytes);
    // The attribute's value, or defaultValue when the element lacks it; a
    // lacking attribute sets *missing when flagIfMissing is given.
    static QString getAttributeIfExists(QDomElement element, QString name, bool flagIfMissing, bool* missing,
                                        QString defaultValue);

    // --- Fields ----------------------------------------------------------------
    AbstractTreeItem* getTreeItemParent() const { return parentItem; }
    const QString& getObjectType() const { return objectType; }
    const QString& getElementName() const { return elementName; }
    bool acceptsTreeItemChilds() const { return acceptsChildren; }
    bool isTreeItemConnected() const { return connected; }
    const QStringList& getAcceptedChildTypes() const { return acceptedChildTypes; }
    const QList<AbstractTreeItem*>& getChildTemplates() const { return childTemplates; }
    AbstractTreeModel* getModel() const { return model; }
    const QPersistentModelIndex& getModelIndex() const { return modelIndex; }
    const QString& getDisplayName() const { return displayName; }
    bool isManaged() const { return managed; }
    bool isChildsManaged() const { return childsManaged; }
    int getEnumColumnMask() const { return enumColumnMask; }
    AbstractTreeItem_PropertyEditor* getPropertyEditor() const { return propertyEditor.get(); }
    KavrioProperty_Enum& getEnum() { return enumeration; }
    const KavrioProperty_Enum& getEnum() const { return enumeration; }
    bool hasEnum() const { return hasEnumeration; }
    bool isImporting() const { return importing; }

protected:
    // The subclass's child list. insertChild, removeChild and the look-up
    // table around them rely on these being the only ways in and out.
    virtual bool insertTreeItemChild(int index, AbstractTreeItem* child);
    virtual void removeOneTreeItemChild(AbstractTreeItem* child);
    // Tells the item its new parent (null on removal).
    virtual void setTreeItemParentValue(AbstractTreeItem* parent);

    QStringList acceptedChildTypes;
    QPersistentModelIndex modelIndex;
    AbstractTreeModel* model = nullptr;
    QString displayName;
    bool managed = false;
    bool childsManaged = false;
    int enumColumnMask = 0;
    KavrioProperty_Enum enumeration;
    bool hasEnumeration = false;
    bool importing = false;
    // Whether the item reads its whole-number properties in decimal as they
    // stand, so that text that is no such number would be read as 0: they
    // then meet the whole-number check. Items that read other number forms
    // too (a signal's hex) keep their own reading.
    bool wholeNumbersInDecimal = false;

private:
    // Whether a loaded value may be set: a number that the property's rule
    // refuses where it is typed is refused alike.
    bool takesLoadedNumber(const KavrioProperty* property, const QString& text) const;
    bool isSelfOrAncestorOf(const AbstractTreeItem* item) const;
    AbstractTreeItem* scanChildByUniqueId(const QString& id) const;
    void indexChild(AbstractTreeItem* child);
    void unindexChild(AbstractTreeItem* child);

    bool scopeRootFlag = false;
    bool acceptsChildren;
    QList<AbstractTreeItem*> childTemplates;
    AbstractTreeItem* parentItem = nullptr;
    bool connected = false;
    bool deletingChilds = false;
    std::unique_ptr<AbstractTreeItem_PropertyEditor> propertyEditor;
    QList<KavrioProperty*> properties;
    QString objectType;
    QString elementName;

    // Direct children by the unique id they had when last filed; keeps the
    // duplicate-id check of an insertion from scanning all siblings. Entries
    // are checked against the child's current id before they are trusted.
    mutable QMultiHash<QString, AbstractTreeItem*> childIdIndex;
    // The key under which the parent's table files this item.
    QString indexedUniqueId;
};

// Tree items travel through Qt signals (row notifications, edit requests).
Q_DECLARE_METATYPE(AbstractTreeItem*)

#endif // ABSTRACTTREEITEM_H
