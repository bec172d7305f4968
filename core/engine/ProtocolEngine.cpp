#include "ProtocolEngine.h"

#include "DataItemPool.h"
#include "PluginInterface_Protocol.h"
#include "PluginManager.h"
#include "PluginTemplates.h"
#include "Plugin_Protocol_Core.h"
#include "ProtocolEngineDecoder.h"
#include "ProtocolEngineEncoder.h"
#include "QvLog_Interface.h"
#include "Signal_Data.h"
#include "Signal_PortIn.h"
#include "Signal_PortOut.h"

#include <QDomElement>
#include <QtDebug>

#include <limits>

namespace {

// The id of a type name that the table does not know.
constexpr int unknownTypeId = std::numeric_limits<int>::min();

void critical(const QString& text)
{
    qCritical("%s", qUtf8Printable(text));
}

Plugin_Protocol_Core* asCore(AbstractTreeItem* item)
{
    return dynamic_cast<Plugin_Protocol_Core*>(item);
}

} // namespace

ProtocolEngine::ProtocolEngine()
    : AbstractTreeItemQObject(QStringLiteral("protocolEngine"), QStringLiteral("protocolEngine"), true)
{
    setTreeItemScopeRoot(true);
    // Points the protocol log at the program's sink (or the do-nothing sink)
    // and counts this engine as live.
    Plugin_Protocol_Core::protocolEngineCreated();
    encoder = std::make_unique<ProtocolEngineEncoder>(this);
    decoder = std::make_unique<ProtocolEngineDecoder>(this);

    // Every protocol of every protocol plug-in may become the engine's core.
    PluginTemplates::getProtocolTemplates(templates);
    for (AbstractTreeItem* item : qAsConst(templates))
        if (!acceptedChildTypes.contains(item->getObjectType()))
            acceptedChildTypes.append(item->getObjectType());
    registerChilds(templates);
}

ProtocolEngine::~ProtocolEngine()
{
    // The core leaves first; its ports go while it can still be told about
    // them and still release its handlers (see removeOneTreeItemChild).
    deleteTreeItemChilds();
    disconnectRecursive();
    disconnectAllPorts();
    decoder.reset();
    encoder.reset();
    Plugin_Protocol_Core::protocolEngineDestroyed();
    for (AbstractTreeItem* item : qAsConst(templates)) {
        Plugin_Protocol_Core* templateCore = asCore(item);
        if (templateCore && templateCore->getPlugin())
            templateCore->getPlugin()->deleteCore(templateCore);
    }
    templates.clear();
    typeTable.clear();
}

// --- Signals and the core ---------------------------------------------------------------

void ProtocolEngine::setDataItemPool(DataItemPool* newPool)
{
    pool = newPool;
    typeTable.clear();
    typeTable.insert(0, QString());
    if (!pool)
        return;
    for (const DataItem* item : qAsConst(pool->templates))
        typeTable.insert(item->typeId, item->getObjectType());
}

void ProtocolEngine::map(DataItem* signal)
{
    if (!signal)
        return;
    // Each call may change the core (a core may refresh its connections),
    // so it is asked for anew every time.
    if (core)
        core->connectEncoderInput(signal);
    if (core)
        core->connectEncoderOutput(signal);
    if (core)
        core->connectDecoderInput(signal);
    if (core)
        core->connectDecoderOutput(signal);
}

QString ProtocolEngine::getProtocolName() const
{
    return core ? core->getProtocolName() : QString();
}

void ProtocolEngine::executeAfterConfigurationLoad()
{
    // The base hooks do nothing, so a core that keeps them sees no call.
    if (core)
        core->executeAfterConfigurationLoad();
}

void ProtocolEngine::executeBeforeConfigurationClose()
{
    if (core)
        core->executeBeforeConfigurationClose();
}

void ProtocolEngine::refreshConnections()
{
    disconnectAllPorts();
    connectAllPorts();
}

bool ProtocolEngine::checkConnection()
{
    bool connected = true;
    if (!encoder->getOutputPort()->getSignal()) {
        qWarning().noquote() << QStringLiteral("Encoder output (%1) not connected").arg(encoder->name());
        connected = false;
    }
    if (!decoder->getInputPort()->getSignal()) {
        qWarning().noquote() << QStringLiteral("Decoder input (%1) not connected").arg(decoder->name());
        connected = false;
    }
    if (!decoder->getDefaultOutputPort()->getSignal()) {
        if (qvLog)
            qvLog->log(QvLog_Interface::Type_warning,
                       QStringLiteral("Decoder default output (%1) not connected").arg(decoder->name()));
        connected = false;
    }
    return connected;
}

void ProtocolEngine::disconnectAllPorts()
{
    encoder->disconnectInput(nullptr);
    encoder->disconnectOutput(nullptr);
    decoder->disconnectInput(nullptr);
    decoder->disconnectOutput(nullptr);
}

void ProtocolEngine::connectAllPorts()
{
    if (!core || !pool)
        return;
    QList<DataItem*> signalList;
    pool->allChilds(signalList);
    for (DataItem* signal : qAsConst(signalList))
        map(signal);
}

bool ProtocolEngine::isDataTypeAllowed(const QString& typeName) const
{
    for (auto it = typeTable.constBegin(); it != typeTable.constEnd(); ++it)
        if (it.value() == typeName)
            return true;
    return false;
}

DataItem::TypeId ProtocolEngine::getDataTypeId(const QString& typeName) const
{
    // In id order, so the lowest id with that name wins.
    for (auto it = typeTable.constBegin(); it != typeTable.constEnd(); ++it)
        if (it.value() == typeName)
            return static_cast<DataItem::TypeId>(it.key());
    return static_cast<DataItem::TypeId>(unknownTypeId);
}

void ProtocolEngine::writeToEncoderOutput(const QByteArray& bytes)
{
    // A new record is stamped with the time of day and is a byte array.
    Signal_Data data;
    data.setKind(Signal_Data::Kind_byteArray);
    data.setBytes(bytes);
    encoder->getOutputPort()->setValue(data);
}

void ProtocolEngine::writeToDecoderDefaultOutput(const QByteArray& bytes)
{
    Signal_Data data;
    data.setKind(Signal_Data::Kind_byteArray);
    data.setBytes(bytes);
    decoder->getDefaultOutputPort()->setValue(data);
}

// --- Tree item -----------------------------------------------------------------------------

void ProtocolEngine::configureTreeItem(AbstractTreeItem* child)
{
    Plugin_Protocol_Core* childCore = asCore(child);
    if (!childCore)
        return;
    connect(childCore, &AbstractTreeItemQObject::startEditProperty, this, &AbstractTreeItemQObject::startEditProperty,
            Qt::UniqueConnection);
    connect(childCore, &AbstractTreeItemQObject::stopEditProperty, this, &AbstractTreeItemQObject::stopEditProperty,
            Qt::UniqueConnection);
}

void ProtocolEngine::unconfigureTreeItem(AbstractTreeItem*)
{
}

bool ProtocolEngine::hasTreeItemChilds() const
{
    return core != nullptr;
}

int ProtocolEngine::getTreeItemChildCount() const
{
    return core ? 1 : 0;
}

AbstractTreeItem* ProtocolEngine::getTreeItemChildAt(int index) const
{
    return index == 0 ? core : nullptr;
}

int ProtocolEngine::indexOfTreeItemChild(AbstractTreeItem* child) const
{
    return child && child == core ? 0 : -1;
}

bool ProtocolEngine::containsTreeItemChild(AbstractTreeItem* child) const
{
    return child && child == core;
}

QString ProtocolEngine::getTreeItemUniqueId() const
{
    return QString();
}

QString ProtocolEngine::getCaptionText() const
{
    if (!core)
        return QString();
    return QStringLiteral("%1.%2").arg(corePluginName, core->getProtocolName());
}

QString ProtocolEngine::getObjectGroup()
{
    return QStringLiteral("Protocol engine");
}

void ProtocolEngine::deleteTreeItem(AbstractTreeItem* item) const
{
    Plugin_Protocol_Core* itemCore = asCore(item);
    if (!itemCore)
        return;
    if (itemCore->getPlugin())
        itemCore->getPlugin()->deleteCore(itemCore);
    else
        delete itemCore;
}

void ProtocolEngine::reportUnknownElement(const QString& tag) const
{
    critical(QStringLiteral("Protocol engine item '%1' unknown.").arg(tag));
}

AbstractTreeItem* ProtocolEngine::createTreeItem(QDomNode node)
{
    const QDomElement element = node.toElement();
    if (element.isNull())
        return nullptr;
    const QString protocolTag = QStringLiteral("protocol");
    if (element.tagName() != protocolTag) {
        reportUnknownElement(element.tagName());
        return nullptr;
    }

    QString pluginText = getAttributeIfExists(element, QStringLiteral("plugin"), false, nullptr, QString());
    if (pluginText.isEmpty())
        pluginText = QStringLiteral("%1::%2").arg(QStringLiteral("PProtocol_Basic"), QStringLiteral("generic"));
    const QStringList parts = pluginText.split(QStringLiteral("::"), Qt::KeepEmptyParts);
    const QString pluginName = parts.at(0);
    const QString kind = parts.size() > 1 ? parts.at(1) : QString();

    auto* plugin = PluginManager::isBareName(pluginName)
                       ? qobject_cast<PluginInterface_Protocol*>(PluginManager::load(pluginName))
                       : nullptr;
    if (!plugin) {
        critical(QStringLiteral("ProtocolEngine::createTreeItem: plugin not loaded %1").arg(pluginName));
        reportUnknownElement(protocolTag);
        return nullptr;
    }
    Plugin_Protocol_Core* newCore = plugin->createCore(this, kind);
    if (!newCore) {
        critical(QStringLiteral("ProtocolEngine::createTreeItem: plugin core not loaded %1::%2").arg(pluginName, kind));
        reportUnknownElement(protocolTag);
        return nullptr;
    }
    // The last "protocol" element wins. The core it replaces is disconnected
    // and handed back to its plug-in now; left in place it would refuse the
    // new core (one "core" per engine) or stay wired to the signals.
    retireCore();
    corePluginName = pluginName;
    return newCore;
}

AbstractTreeItem* ProtocolEngine::createInstance()
{
    return new ProtocolEngine();
}

bool ProtocolEngine::insertTreeItemChild(int, AbstractTreeItem* child)
{
    Plugin_Protocol_Core* newCore = asCore(child);
    if (!newCore) {
        critical(QStringLiteral("'%1' is not a protocol core and can not become a child of '%2'")
                     .arg(child ? child->getTreeItemFullInfoPath() : QString(), getTreeItemFullInfoPath()));
        return false;
    }
    // A core inserted over another one replaces it; the old one must not stay
    // behind with this engine as its parent.
    if (core && core != newCore)
        retireCore();
    core = newCore;
    return true;
}

void ProtocolEngine::removeOneTreeItemChild(AbstractTreeItem* child)
{
    if (!child || child != core)
        return;
    // The core is still set: it is told about each port that goes, and the
    // handlers it bound are handed back to it while it exists.
    disconnectAllPorts();
    core = nullptr;
    corePluginName.clear();
}

void ProtocolEngine::retireCore()
{
    Plugin_Protocol_Core* old = core;
    if (!old)
        return;
    if (old->getTreeItemParent() == this) {
        deleteTreeItemChild(old);
        return;
    }
    // Not (yet) attached: drop its ports and hand it back all the same.
    removeOneTreeItemChild(old);
    deleteTreeItem(old);
}

void ProtocolEngine::connectToAll()
{
}

void ProtocolEngine::disconnectFromAll()
{
    notifyStopEditProperty();
    disconnectAllPorts();
    QObject::disconnect(this, nullptr, nullptr, nullptr);
}

QVariant ProtocolEngine::setKavrioProperty(QString name, QVariant value)
{
    // The engine has no properties of its own.
    const QVariant current = getKavrioProperty(name);
    if (value != current)
        raiseDataChanged();
    return current;
}

QVariant ProtocolEngine::getKavrioProperty(QString) const
{
    return QVariant();
}

void ProtocolEngine::checkTreeItemConnections()
{
    connectAllPorts();
    checkConnection();
}
