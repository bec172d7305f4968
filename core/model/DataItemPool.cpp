#include "DataItemPool.h"

#include "DataItemBit.h"
#include "DataItemBitfield.h"
#include "DataItemChar.h"
#include "DataItemDevice.h"
#include "DataItemFloat.h"
#include "DataItemGroup.h"
#include "DataItemRegister.h"
#include "DataItemSint16.h"
#include "DataItemSint32.h"
#include "DataItemSint64.h"
#include "DataItemSint8.h"
#include "DataItemUint16.h"
#include "DataItemUint32.h"
#include "DataItemUint64.h"
#include "DataItemUint8.h"
#include "MetaRelay.h"

#include <QDomElement>

namespace {

void logCritical(const QString& text)
{
    qCritical("%s", qUtf8Printable(text));
}

// A signal's Qt signal and the handler's member it reaches. By signature, so
// that any handler offering these members fits.
struct Link
{
    const char* signal;
    const char* member;
};

const Link links[] = {
    {SIGNAL(map(DataItem*)), SLOT(onMap(DataItem*))},
    {SIGNAL(updateAutoConnect(DataItem*)), SLOT(onUpdateAutoConnect(DataItem*))},
    {SIGNAL(actionUpdated(DataItem*)), SLOT(onActionUpdated(DataItem*))},
    {SIGNAL(startEditProperty(AbstractTreeItem*)), SIGNAL(startEditProperty(AbstractTreeItem*))},
    {SIGNAL(stopEditProperty(AbstractTreeItem*)), SIGNAL(stopEditProperty(AbstractTreeItem*))},
};

} // namespace

const QString DataItemPool::TYPE_NAME = QStringLiteral("signals");

DataItemPool::DataItemPool()
    : DataItem(TYPE_NAME, TYPE_NAME, TypeId_signals, 0, true)
{
    managed = true;
    hasValue = false;
    for (const char* row : {"name", "unit", "data-size", "offset", "default", "min", "max", "enum",
                            "model-update-value-enabled", "format", "title", "send-get-request", "type", "access"})
        setKavrioPropertyEnable(QString::fromLatin1(row), false);
    setTreeItemScopeRoot(true);

    templates << new DataItemBit << new DataItemChar << new DataItemFloat << new DataItemSint8 << new DataItemSint16
              << new DataItemSint32 << new DataItemSint64 << new DataItemUint8 << new DataItemUint16
              << new DataItemUint32 << new DataItemUint64 << new DataItemBitfield << new DataItemRegister
              << new DataItemGroup << new DataItemDevice;
    const QList<AbstractTreeItem*> types(templates.cbegin(), templates.cend());
    registerChilds(types);
    for (DataItem* type : qAsConst(templates))
        type->registerChilds(types);
}

DataItemPool::~DataItemPool()
{
    // The signals first: their child templates point at the type table.
    deleteTreeItemChilds();
    qDeleteAll(templates);
    templates.clear();
}

quint64 DataItemPool::address()
{
    return 0;
}

quint64 DataItemPool::lastAddress()
{
    return 0;
}

Signal_PortIn* DataItemPool::createInputPort(Signal_PortOwner*)
{
    return nullptr;
}

Signal_PortOut* DataItemPool::createOutputPort(Signal_PortOwner*)
{
    return nullptr;
}

unsigned int DataItemPool::valueByteSize()
{
    return 0;
}

QVariant DataItemPool::getValue()
{
    return QVariant(0);
}

void DataItemPool::setMinimum(QString) {}

QVariant DataItemPool::getMinimum()
{
    return QVariant(0);
}

void DataItemPool::setMaximum(QString) {}

QVariant DataItemPool::getMaximum()
{
    return QVariant(0);
}

void DataItemPool::setDefault(QString) {}

QVariant DataItemPool::getDefault()
{
    return QVariant(0);
}

QVariant DataItemPool::getDisplayValue()
{
    return QVariant();
}

DataItem* DataItemPool::findByAddress(unsigned int address)
{
    return findByAddressIn(childSignals, address);
}

QString DataItemPool::getTreeItemUniqueId() const
{
    return QStringLiteral("dataItemPool");
}

void DataItemPool::configureTreeItem(AbstractTreeItem* item)
{
    auto* signal = dynamic_cast<DataItem*>(item);
    if (!signal || !receiver)
        return;
    for (const Link& link : links)
        MetaRelay::reconnect(signal, link.signal, receiver, link.member);
}

AbstractTreeItem* DataItemPool::createTreeItem(QDomNode node)
{
    const QDomElement element = node.toElement();
    if (element.isNull())
        return nullptr;
    bool missing = false;
    const QString type = getAttributeIfExists(element, QStringLiteral("type"), true, &missing, QString());
    if (missing) {
        logCritical(QStringLiteral("Can't create signal item with tag '%1'").arg(element.tagName()));
        return nullptr;
    }
    DataItem* signal = nullptr;
    for (DataItem* candidate : qAsConst(templates)) {
        if (candidate->getObjectType() == type) {
            signal = candidate->clone();
            break;
        }
    }
    const QString signalName = getAttributeIfExists(element, QStringLiteral("name"), false, nullptr, QString());
    if (!signal) {
        logCritical(QStringLiteral("Signal of type '%1' with name '%2' unknown.").arg(type, signalName));
        return nullptr;
    }
    // The name itself is read with the other properties once the signal is
    // in the tree (which maps it); known now, it lets the parent refuse a
    // second signal of the same name before it joins.
    signal->importedName = signalName;
    return signal;
}

AbstractTreeItem* DataItemPool::createInstance()
{
    return new DataItemPool;
}
