/*
 * Holds a project's port and data handler, creates them from project nodes and joins them for as
 * long as both are present. createTreeItem only makes an object; insertTreeItemChild then records
 * it twice, in children and in port or dataHandler, and those two records must change together.
 * configureTreeItem and unconfigureTreeItem read port and dataHandler to give each side the other
 * or take it away. deleteTreeItem frees an object but clears none of these members, so
 * removeOneTreeItemChild has to come first. Template devices and ports are a separate set, kept
 * from construction to destruction.
 */
#include "ComInterface.h"

#include "ComUiDefault.h"
#include "DataHandler.h"
#include "DataMessageHandler.h"
#include "PluginInterface_Com.h"
#include "PluginManager.h"
#include "PluginTemplates.h"
#include "Plugin_Com_Device.h"
#include "Plugin_Com_Port.h"

#include <QDomElement>
#include <QtDebug>

ComInterface::ComInterface()
    : ComInterface(nullptr)
{
}

ComInterface::ComInterface(const ComInterface* original)
    : AbstractTreeItemQObject(QStringLiteral("interface"), QStringLiteral("interface"), true)
{
    // Paired with comInterfaceDestroyed in the destructor. The default constructor delegates here,
    // so the call is made once per interface, copies included.
    Plugin_Com_Device::comInterfaceCreated();
    setTreeItemScopeRoot(true);

    QList<AbstractTreeItem*> devices;
    PluginTemplates::getComTemplates(devices);
    for (AbstractTreeItem* item : devices) {
        auto* device = dynamic_cast<Plugin_Com_Device*>(item);
        if (!device)
            continue;
        // A copy takes the original's child templates (cloneProperties):
        // ports of its own would never be offered, and making one costs
        // the kind's device scan (serial ports, CAN interfaces, adapters).
        if (original) {
            templateDevices.append(qMakePair(device, static_cast<Plugin_Com_Port*>(nullptr)));
            continue;
        }
        Plugin_Com_Port* templatePort = device->createPort();
        // The pair is kept even when createPort gave null, because the destructor still has to
        // hand the device back.
        templateDevices.append(qMakePair(device, templatePort));
        if (!templatePort)
            continue;
        childTemplates.append(templatePort);
        acceptedChildTypes.append(templatePort->getObjectType());
    }

    if (original) {
        acceptedChildTypes = original->acceptedChildTypes;
        // templateHandler stays null in a copy, so its destructor does not delete the handler that
        // belongs to the original.
        return;
    }
    templateHandler = new DataMessageHandler();
    childTemplates.append(templateHandler);
    acceptedChildTypes.append(templateHandler->getObjectType());
    registerChilds(childTemplates);
}

ComInterface::~ComInterface()
{
    // This must run here and not in a base destructor: once this destructor has finished, virtual
    // calls no longer reach overrides of this class such as deleteTreeItem.
    deleteTreeItemChilds();
    disconnectRecursive();
    Plugin_Com_Device::comInterfaceDestroyed();

    for (const auto& entry : templateDevices) {
        // The port goes before its device, since the device is what deletes it.
        if (entry.second)
            entry.first->deletePort(entry.second);
        entry.first->getPlugin()->deleteDevice(entry.first);
    }
    // The ports in this list are already deleted and the handler goes next, so the pointers are
    // dropped, not deleted a second time.
    childTemplates.clear();
    delete templateHandler;

    // The dialog shows this interface's port and goes with it: one left to
    // its parent window would stay until the program ends, one more with
    // every project opened.
    delete comUi.data();
}

// --- Creation from the project file ------------------------------------------------

AbstractTreeItem* ComInterface::createTreeItem(QDomNode node)
{
    // A text or comment node converts to a null element and gives null without a log entry, unlike
    // an unknown tag.
    const QDomElement element = node.toElement();
    if (element.isNull())
        return nullptr;
    const QString tag = element.tagName();

    if (tag == QLatin1String("messages")) {
        qInfo().noquote() << QStringLiteral("[2]Loading messages section");
        return new DataMessageHandler();
    }

    if (tag == QLatin1String("port")) {
        QString pluginText = element.attribute(QStringLiteral("plugin"));
        if (pluginText.isEmpty()) {
            // Project files of older versions name the interface kind only.
            const QString kind = element.attribute(QStringLiteral("interface"));
            // An element with interface="COM" and no plugin attribute continues as
            // "PCom_Basic::com". Any other kind leaves pluginText empty and ends at the error
            // below.
            if (kind == QLatin1String("PEAKCAN"))
                pluginText = QStringLiteral("%1::%2").arg(QStringLiteral("PCom_Pcan"), QStringLiteral("peakCan"));
            else if (kind == QLatin1String("COM"))
                pluginText = QStringLiteral("%1::%2").arg(QStringLiteral("PCom_Basic"), QStringLiteral("com"));
        }
        if (!pluginText.isEmpty()) {
            // "PCom_Basic::com" gives the plug-in "PCom_Basic" and the kind "com"; without "::"
            // the kind is empty. Keeping empty parts matters for "::com": the name stays empty,
            // where skipping them would turn "com" into the name.
            const QStringList parts = pluginText.split(QStringLiteral("::"), Qt::KeepEmptyParts);
            const QString pluginName = parts.value(0);
            const QString kind = parts.size() > 1 ? parts.at(1) : QString();
            // The name comes from the project file, so load is called only if isBareName accepts
            // it. A rejected name, a failed load and a plug-in of another family all end as null
            // and share one message.
            auto* plugin = PluginManager::isBareName(pluginName)
                               ? qobject_cast<PluginInterface_Com*>(PluginManager::load(pluginName))
                               : nullptr;
            if (!plugin) {
                qCritical().noquote()
                    << QStringLiteral("ComInterface::createTreeItem: plugin not loaded %1").arg(pluginName);
            } else if (Plugin_Com_Device* device = plugin->createDevice(this, kind)) {
                if (Plugin_Com_Port* newPort = device->createPort())
                    return newPort;
                // With no port to lead back to it, releasePort could never reach this device, so
                // it is returned at once.
                plugin->deleteDevice(device);
            } else {
                qCritical().noquote()
                    << QStringLiteral("ComInterface::createTreeItem: plugin device not loaded %1::%2")
                           .arg(pluginName, kind);
            }
        }
    }

    // A port that could not be made arrives here too, so a plug-in that fails to load logs its own
    // message and then this one.
    qCritical().noquote() << QStringLiteral("Com interface item '%1' unknown.").arg(tag);
    return nullptr;
}

AbstractTreeItem* ComInterface::createInstance()
{
    return new ComInterface();
}

AbstractTreeItem* ComInterface::clone()
{
    auto* copy = new ComInterface(this);
    copy->cloneProperties(this);
    return copy;
}

void ComInterface::deleteTreeItem(AbstractTreeItem* item) const
{
    if (auto* handler = dynamic_cast<DataHandler*>(item))
        delete handler;
    else if (auto* itemPort = dynamic_cast<Plugin_Com_Port*>(item))
        releasePort(itemPort);
}

void ComInterface::releasePort(Plugin_Com_Port* port)
{
    // The device is fetched first because the port can't be asked for it once deleted.
    Plugin_Com_Device* device = port->getDevice();
    if (!device)
        return;
    device->deletePort(port);
    if (PluginInterface_Com* plugin = device->getPlugin())
        plugin->deleteDevice(device);
}

// --- Children -----------------------------------------------------------------------

bool ComInterface::insertTreeItemChild(int index, AbstractTreeItem* child)
{
    if (!child)
        return false;
    auto* handler = dynamic_cast<DataHandler*>(child);
    auto* newPort = dynamic_cast<Plugin_Com_Port*>(child);
    if (handler && !dataHandler) {
        // The index is clamped to the list: with one child present, -1 inserts at 0 and 5 inserts
        // at 1.
        children.insert(qBound(0, index, children.size()), child);
        dataHandler = handler;
        return true;
    }
    if (newPort && !port) {
        children.insert(qBound(0, index, children.size()), child);
        port = newPort;
        return true;
    }
    // Reached by a second handler or port as well as by an item of another type; nothing has been
    // stored by then.
    qCritical().noquote()
        << QStringLiteral("Can't add '%1' to '%2'").arg(child->getTreeItemFullInfoPath(), getTreeItemFullInfoPath());
    return false;
}

void ComInterface::removeOneTreeItemChild(AbstractTreeItem* child)
{
    if (!child)
        return;
    if (child == dataHandler) {
        children.removeOne(child);
        dataHandler = nullptr;
    } else if (child == port) {
        children.removeOne(child);
        port = nullptr;
    }
}

bool ComInterface::hasTreeItemChilds() const
{
    return !children.isEmpty();
}

int ComInterface::getTreeItemChildCount() const
{
    return children.size();
}

AbstractTreeItem* ComInterface::getTreeItemChildAt(int index) const
{
    // The index must lie between 0 and getTreeItemChildCount() - 1; at() does not clamp it.
    return children.at(index);
}

int ComInterface::indexOfTreeItemChild(AbstractTreeItem* child) const
{
    return children.indexOf(child);
}

bool ComInterface::containsTreeItemChild(AbstractTreeItem* child) const
{
    return children.contains(child);
}

bool ComInterface::isTreeItemChildEnabled(AbstractTreeItem* child)
{
    if (!child)
        return false;
    // Whichever child is asked about, the port decides, by the handler's object type. While its
    // counterpart is absent, a child counts as enabled.
    if (auto* handler = dynamic_cast<DataHandler*>(child))
        return !port || port->isDataHandlerSupported(handler->getObjectType());
    if (auto* childPort = dynamic_cast<Plugin_Com_Port*>(child))
        return !dataHandler || childPort->isDataHandlerSupported(dataHandler->getObjectType());
    return false;
}

// --- Wiring ---------------------------------------------------------------------------

void ComInterface::configureTreeItem(AbstractTreeItem* child)
{
    if (auto* handler = dynamic_cast<DataHandler*>(child)) {
        handler->setDataItemPool(dataItemPool);
        // The port may still be null here. Either order of arrival works, because the port branch
        // below passes a later port to the handler already held.
        handler->setPort(port);
        // Unique connections keep a repeated configuration of the same child from forwarding each
        // signal twice.
        connect(handler, &AbstractTreeItemQObject::startEditProperty, this,
                &AbstractTreeItemQObject::startEditProperty, Qt::UniqueConnection);
        connect(handler, &AbstractTreeItemQObject::stopEditProperty, this,
                &AbstractTreeItemQObject::stopEditProperty, Qt::UniqueConnection);
    } else if (auto* childPort = dynamic_cast<Plugin_Com_Port*>(child)) {
        connect(childPort, &AbstractTreeItemQObject::startEditProperty, this,
                &AbstractTreeItemQObject::startEditProperty, Qt::UniqueConnection);
        connect(childPort, &AbstractTreeItemQObject::stopEditProperty, this,
                &AbstractTreeItemQObject::stopEditProperty, Qt::UniqueConnection);
        if (dataHandler)
            dataHandler->start();
        if (comUi)
            comUi->setPort(childPort);
        if (dataHandler)
            dataHandler->setPort(childPort);
    }
}

void ComInterface::unconfigureTreeItem(AbstractTreeItem* child)
{
    if (auto* handler = dynamic_cast<DataHandler*>(child)) {
        handler->setDataItemPool(nullptr);
        handler->setPort(nullptr);
    } else if (dynamic_cast<Plugin_Com_Port*>(child)) {
        // The handler is stopped while it still has its port. Then the dialog and the handler drop
        // their pointers, which would dangle once the port is deleted.
        if (dataHandler)
            dataHandler->stop();
        if (comUi)
            comUi->setPort(nullptr);
        if (dataHandler)
            dataHandler->setPort(nullptr);
    }
}

void ComInterface::connectToAll()
{
}

void ComInterface::disconnectFromAll()
{
    // The notification has to precede the disconnect, which cuts every outgoing connection of this
    // object; a signal sent afterwards would reach no receiver.
    notifyStopEditProperty();
    disconnect(this, nullptr, nullptr, nullptr);
}

// --- Item values ----------------------------------------------------------------------

QString ComInterface::getTreeItemUniqueId() const
{
    return QStringLiteral("comInterface");
}

QString ComInterface::getCaptionText() const
{
    return port ? port->getCaptionText() : QString();
}

QVariant ComInterface::setKavrioProperty(QString, QVariant value)
{
    // Nothing is stored under any name. A valid value only raises the data change, and an invalid
    // one is returned without it.
    if (value == QVariant())
        return value;
    raiseDataChanged();
    return QVariant();
}

QVariant ComInterface::getKavrioProperty(QString) const
{
    return QVariant();
}

QString ComInterface::getObjectGroup()
{
    return QStringLiteral("Communication interface");
}

// --- Set-up dialog and project hooks ------------------------------------------------------------

void ComInterface::createComUi(QWidget* parent)
{
    delete comUi.data();
    comUi = new ComUiDefault(parent);
    // A port that is already present is shown at once; one that comes later reaches the dialog
    // through configureTreeItem.
    if (port)
        comUi->setPort(port);
}

void ComInterface::executeAfterConfigurationLoad()
{
    // Of the two children only the data handler receives the load and close hooks; without one,
    // both do nothing.
    if (dataHandler)
        dataHandler->executeAfterConfigurationLoad();
}

void ComInterface::executeBeforeConfigurationClose()
{
    if (dataHandler)
        dataHandler->executeBeforeConfigurationClose();
}
