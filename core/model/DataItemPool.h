#ifndef DATAITEMPOOL_H
#define DATAITEMPOOL_H

#include "DataItem.h"
#include "qvkavrio_export.h"

#include <QDomNode>
#include <QList>
#include <QObject>

// The root "signals" of a project's signal tree. It is the scope root of
// every signal below it: it creates signals from their XML elements by type
// name (cloning one template per type), wires each signal that joins the
// tree to the project handler, and finds signals by absolute address.
//
// The project handler (`receiver`) is any QObject with the slots
// onMap(DataItem*), onUpdateAutoConnect(DataItem*), onActionUpdated(DataItem*)
// and the signals startEditProperty(AbstractTreeItem*),
// stopEditProperty(AbstractTreeItem*).
class QVKAVRIO_EXPORT DataItemPool : public DataItem
{
    Q_OBJECT

public:
    static const QString TYPE_NAME;

    DataItemPool();
    ~DataItemPool() override;

    quint64 address() override;
    quint64 lastAddress() override;
    // Null: nobody connects ports to the root.
    Signal_PortIn* createInputPort(Signal_PortOwner* owner) override;
    Signal_PortOut* createOutputPort(Signal_PortOwner* owner) override;
    unsigned int valueByteSize() override;
    QVariant getValue() override;
    void setMinimum(QString text) override;
    QVariant getMinimum() override;
    void setMaximum(QString text) override;
    QVariant getMaximum() override;
    void setDefault(QString text) override;
    QVariant getDefault() override;
    QVariant getDisplayValue() override;
    // The first leaf signal (never a bitfield) at the address; a group or
    // device that covers the address answers for it, null included.
    DataItem* findByAddress(unsigned int address) override;
    QString getTreeItemUniqueId() const override;

    // Connects the signal's map, updateAutoConnect, actionUpdated and edit
    // signals to the receiver, never twice.
    void configureTreeItem(AbstractTreeItem* item) override;
    // A new signal of the element's "type" (case-sensitive), named after its
    // "name"; null, with a critical message, for a missing or unknown type.
    // The caller owns it until it is inserted.
    AbstractTreeItem* createTreeItem(QDomNode node) override;
    AbstractTreeItem* createInstance() override;

    // The project handler; not owned.
    QObject* receiver = nullptr;
    // One signal of each type, in a fixed order; owned, not children.
    QList<DataItem*> templates;
};

#endif // DATAITEMPOOL_H
