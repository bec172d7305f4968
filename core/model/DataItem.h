#ifndef DATAITEM_H
#define DATAITEM_H

#include "AbstractTreeItemExportFilter.h"
#include "AbstractTreeItemQObject.h"
#include "LifeGuard.h"
#include "MatchEventTable.h"
#include "Signal_Data.h"
#include "qvkavrio_export.h"

#include <QList>
#include <QString>
#include <QVariant>

class Signal_PortIn;
class Signal_PortOut;
class Signal_PortOwner;

// A signal: a named, typed value of the project's signal tree, or one of the
// groups and devices that structure the tree. It keeps its value records,
// limits, enumeration, match events and the ports through which owners write
// into it (producers) and read from it (consumers). The typed subclasses
// supply the value conversions; the ports (Signal_PortOut) carry the writes.
class QVKAVRIO_EXPORT DataItem : public AbstractTreeItemQObject
{
    Q_OBJECT

public:
    // One bit per type, in alphabetical order of the type names, so that a
    // set of types is a mask.
    enum TypeId : int
    {
        TypeId_bit = 1,
        TypeId_bitfield = 2,
        TypeId_char = 4,
        TypeId_device = 8,
        TypeId_float = 16,
        TypeId_group = 32,
        TypeId_register = 64,
        TypeId_sint16 = 128,
        TypeId_sint32 = 256,
        TypeId_sint64 = 512,
        TypeId_sint8 = 1024,
        TypeId_uint16 = 2048,
        TypeId_uint32 = 4096,
        TypeId_uint64 = 8192,
        TypeId_uint8 = 16384,
        TypeId_signals = 0x40000000
    };
    // Groups and devices.
    static constexpr int TypeMask_containers = TypeId_group | TypeId_device;
    // Every type but bitfield, device and group.
    static constexpr int TypeMask_leaves = 0x7fd5;

    // Entry i is the value with the i + 1 low bits set.
    static const quint64 bitmask[64];
    // The n low bits set; 0 for n = 0, all bits from 64 on.
    static quint64 mask(unsigned int bits)
    {
        return bits == 0 ? 0 : bitmask[bits > 64 ? 63 : bits - 1];
    }
    // Shifts that give 0 once the distance reaches the width.
    static quint64 shiftLeft(quint64 value, quint64 distance) { return distance >= 64 ? 0 : value << distance; }
    static quint64 shiftRight(quint64 value, quint64 distance) { return distance >= 64 ? 0 : value >> distance; }

    ~DataItem() override;

    // --- Operations the typed signals supply or refine ------------------------
    void onImportPropertyDone() override;
    virtual int getAccess();
    virtual void setDataSize(unsigned int bits);
    // Absolute address: the offset plus the parent signal's address.
    virtual quint64 address();
    virtual quint64 lastAddress();
    // A new typed port of this signal's type for the owner (the caller owns
    // it); null where owners cannot connect.
    virtual Signal_PortIn* createInputPort(Signal_PortOwner* owner) = 0;
    virtual Signal_PortOut* createOutputPort(Signal_PortOwner* owner) = 0;
    // Match events: actions tied to values of the signal (see
    // MatchEventAction); each change emits actionUpdated.
    void setMatchEvent(unsigned long long value, QString actions) override;
    void unsetMatchEvent(unsigned long long value) override;
    void unsetMatchEvents() override;
    virtual unsigned int valueByteSize() = 0;
    virtual QVariant getValue() = 0;
    virtual void setMinimum(QString text) = 0;
    virtual QVariant getMinimum() = 0;
    virtual void setMaximum(QString text) = 0;
    virtual QVariant getMaximum() = 0;
    virtual void setDefault(QString text) = 0;
    virtual QVariant getDefault() = 0;
    // Emits the Qt signal of each action stored for the value. A receiver
    // that changes the actions of that value (or deletes the signal) ends
    // the walk; changes to other values do not.
    virtual void checkMatchEvent(quint64 value);
    QString getDocPath() const override;
    QVariant setKavrioProperty(QString name, QVariant value) override;
    QVariant getKavrioProperty(QString name) const override;
    QString getObjectGroup() override;
    virtual bool hasAutoGet();
    virtual bool isAutoGetEnabled();
    virtual bool setAutoGetEnabled(bool enabled);
    virtual bool sendGetRequest();
    // The value last published to the tree view, as it is shown.
    virtual QVariant getDisplayValue() = 0;
    virtual QVariant getModelValue();
    virtual DataItem* findByAddress(unsigned int address);

    // Refuses a parent that already has a signal of the name this signal is
    // being imported under.
    bool acceptTreeItemParent(AbstractTreeItem* parent) const override;
    bool hasTreeItemChilds() const override;
    int getTreeItemChildCount() const override;
    DataItem* getTreeItemChildAt(int index) const override;
    int indexOfTreeItemChild(AbstractTreeItem* item) const override;
    DataItem* findTreeItemByShortId(QString id) const override;
    QString getTreeItemUniqueId() const override;
    QString getCaptionText() const override;
    DataItem* clone() override;
    bool containsTreeItemChild(AbstractTreeItem* item) const override;
    void connectToAll() override;
    void disconnectFromAll() override;
    QString getState() const override;
    AbstractTreeItemExportFilter* createExportFilter() override;

    // --- Number parsing ("0x" hexadecimal, "0b" binary, else decimal) -------
    static quint64 stringToUint(QString text, bool* ok = nullptr);
    static qint64 stringToSint(QString text, bool* ok = nullptr);

    // Splits "{first.second:third}" (first may be empty, third optional);
    // all three become null strings when the text does not match.
    static void extractSignature(QString text, QString& first, QString& second, QString& third);

    void setOffset(quint64 offset);
    // Registers the owner as the signal's only producer (null clears it).
    void setUniqueProducer(Signal_PortOwner* owner);
    DataItem* findParentSignalOfType(QString typeName);
    // The first direct child of the type (0: any) whose name, or whose
    // property `key`, equals the value.
    DataItem* findBySignature(TypeId type, QString& key, QString& value);
    // Follows a dotted path of child names below this signal.
    DataItem* findChildByPath(QString& path);
    // Every descendant, depth first, parents before their children.
    void allChilds(QList<DataItem*>& list);
    // Drains the input ports of owners under the rule "on-request". A
    // receiver may delete ports and signals: the drain goes on with what is
    // left.
    void updateOwners();
    void reloadPortOwners();
    // Current value back to the default, ports reset, children likewise;
    // registers are left alone.
    void reset();
    // Asks every owner to disconnect its port from this signal; a port its
    // owner does not remove is dropped here.
    void disconnectAllPorts();
    void setUpdateModelValueEnableRecursive(bool enabled);
    // Hands a written value back to the producer ports.
    void echo(Signal_Data& data);
    void echo(QByteArray& bytes);
    QString portList() const;
    QString matchEventList() const;

    // Code that calls out to receivers while it works on this signal
    // watches it with a LifeGuard: a receiver may delete the signal (a
    // consumer, a match-event receiver, an owner being reset or drained),
    // and what is left of the work on it then ends quietly.
    LifeGuard::Anchor& lifeAnchor() { return anchor; }

    // True when a port (or child) taken from a snapshot of a list is still in
    // the live list. The snapshot shares the list's storage until the list
    // changes, so only a list that changed is searched.
    template <class T>
    static bool isStillListed(const QList<T*>& live, const QList<T*>& snapshot, T* entry)
    {
        return live.constBegin() == snapshot.constBegin() || live.contains(entry);
    }

signals:
    void matchEventShowConnectionUi();
    void matchEventResetGui();
    void matchEventScript(QString path);
    void matchEventGuiById(QString path, QString property, QString value);
    void map(DataItem* dataItem);
    void updateAutoConnect(DataItem* dataItem);
    void actionUpdated(DataItem* dataItem);

public:
    // Public data: ports, the browser model and the protocol engine read the
    // fields directly.
    QString name;
    QString title;
    // Bit 0: may be read (shown by widgets); bit 1: may be written by the user.
    int access = 3;
    bool updateModelValueEnabled = false;
    // Not owned. "In" in the state text.
    QList<Signal_PortOut*> producerPorts;
    // Not owned. "Out" in the state text.
    QList<Signal_PortIn*> consumerPorts;
    unsigned int dataSize;
    bool hasValue = true;
    quint64 offset = 0;
    // 0 default, 1 hexadecimal.
    int format = 0;
    QString unit;
    Signal_Data defaultValue;
    Signal_Data currentValue;
    QVariant modelValue;
    Signal_Data minValue;
    Signal_Data maxValue;
    QVariant userData;
    bool dataSizeExported = false;
    MatchEventTable matchEvents;
    // Not owned.
    Signal_PortOwner* uniqueProducer = nullptr;
    TypeId typeId;
    // Not owned; null for the root and for a signal outside a tree.
    DataItem* parentSignal = nullptr;
    QList<DataItem*> childSignals;

protected:
    DataItem(QString typeName, TypeId typeId, unsigned int bits, bool container);
    // The same with another XML tag than "var" (the signal root's).
    DataItem(QString elementName, QString typeName, TypeId typeId, unsigned int bits, bool container);

    bool insertTreeItemChild(int index, AbstractTreeItem* item) override;
    void removeOneTreeItemChild(AbstractTreeItem* item) override;
    void setTreeItemParentValue(AbstractTreeItem* parent) override;

    // The address look-up of containers: the first group or device among
    // the children that covers the address searches on (its answer ends the
    // walk, null included); otherwise the first other non-bitfield child at
    // exactly that address. Addresses beyond 32 bits are never found.
    static DataItem* findByAddressIn(const QList<DataItem*>& children, unsigned int address);
    // The last address of the first child with the greatest offset above 0;
    // 0 when there is none.
    static quint64 lastAddressOfChildren(const QList<DataItem*>& children);

private:
    // The "name" of the element a signal is created from, until its
    // properties are read.
    QString importedName;
    LifeGuard::Anchor anchor;

    friend class DataItemPool;
};

// Leaves "send-get-request" out of every signal's element and "data-size" out
// of those whose size follows from their type.
class QVKAVRIO_EXPORT DataItem_ExportFilter : public AbstractTreeItemExportFilter
{
public:
    explicit DataItem_ExportFilter(DataItem* signal);
    ~DataItem_ExportFilter() override;

    bool isPropertyExported(QString propertyName) override;

private:
    DataItem* signal;
};

#endif // DATAITEM_H
