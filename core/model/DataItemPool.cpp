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

#include <QDomElement>
#include <QMetaMethod>
#include <QMetaObject>

namespace {

void logCritical(const QString& text)
{
    qCritical("%s", qUtf8Printable(text));
}

} // namespace

// By signature, so that any handler offering these members fits.
const DataItemPool::Link DataItemPool::links[DataItemPool::linkCount] = {
    {SIGNAL(map(DataItem*)), SLOT(onMap(DataItem*))},
    {SIGNAL(updateAutoConnect(DataItem*)), SLOT(onUpdateAutoConnect(DataItem*))},
    {SIGNAL(actionUpdated(DataItem*)), SLOT(onActionUpdated(DataItem*))},
    {SIGNAL(startEditProperty(AbstractTreeItem*)), SIGNAL(startEditProperty(AbstractTreeItem*))},
    {SIGNAL(stopEditProperty(AbstractTreeItem*)), SIGNAL(stopEditProperty(AbstractTreeItem*))},
};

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
    const LinkMethods methods = linkMethodsFor(signal->metaObject(), receiver->metaObject());
    for (int i = 0; i < linkCount; ++i) {
        const int signalIndex = methods.signalIndex[i];
        const int memberIndex = methods.memberIndex[i];
        if (signalIndex < 0 || memberIndex < 0) {
            // A handler that lacks the member (or takes other arguments)
            // is refused by Qt, in Qt's own words.
            QObject::disconnect(signal, links[i].signal, receiver, links[i].member);
            QObject::connect(signal, links[i].signal, receiver, links[i].member, Qt::DirectConnection);
            continue;
        }
        // The same as connecting by the texts, without parsing them for
        // every signal. A signal configured before keeps one connection; a
        // new one has nothing to remove, which costs no more than a test.
        QMetaObject::disconnect(signal, signalIndex, receiver, memberIndex);
        QMetaObject::connect(signal, signalIndex, receiver, memberIndex, Qt::DirectConnection);
    }
}

DataItemPool::LinkMethods DataItemPool::linkMethodsFor(const QMetaObject* signalType,
                                                       const QMetaObject* handlerType)
{
    if (handlerType != linkHandlerType) {
        linkMethods.clear();
        linkHandlerType = handlerType;
    }
    for (const auto& known : linkMethods)
        if (known.first == signalType)
            return known.second;

    LinkMethods methods;
    for (int i = 0; i < linkCount; ++i) {
        // The texts carry Qt's code digit before the signature.
        const QByteArray signalSignature = QMetaObject::normalizedSignature(links[i].signal + 1);
        const QByteArray memberSignature = QMetaObject::normalizedSignature(links[i].member + 1);
        const int signalIndex = signalType->indexOfSignal(signalSignature.constData());
        const int memberIndex = links[i].member[0] == '0' + QSIGNAL_CODE
                                    ? handlerType->indexOfSignal(memberSignature.constData())
                                    : handlerType->indexOfSlot(memberSignature.constData());
        const bool fits = signalIndex >= 0 && memberIndex >= 0
                          && QMetaObject::checkConnectArgs(signalType->method(signalIndex),
                                                           handlerType->method(memberIndex));
        methods.signalIndex[i] = fits ? signalIndex : -1;
        methods.memberIndex[i] = fits ? memberIndex : -1;
    }
    linkMethods.emplace_back(signalType, methods);
    return methods;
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
