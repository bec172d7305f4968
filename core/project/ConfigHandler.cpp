#include "ConfigHandler.h"

#include "ComInterface.h"
#include "ConfigData.h"
#include "DataHandler.h"
#include "DataItemPool.h"
#include "GuiItemPool.h"
#include "KavrioProperty.h"
#include "PluginInterface_GuiItem.h"
#include "ProtocolEngine.h"

#include <QLayout>
#include <QRegularExpression>
#include <QWidget>
#include <QtDebug>

namespace {

const QString keyVersion = QStringLiteral("version");

// Bits of a signal's access rights.
constexpr int accessRead = 1;
constexpr int accessWrite = 2;

} // namespace

ConfigHandler::ConfigHandler()
    : AbstractTreeItemQObject(QStringLiteral("root"), QStringLiteral("root"), true)
    , version(-1, 0, 0)
{
    setTreeItemScopeRoot(true);
    auto* property = new KavrioProperty(keyVersion, KavrioProperty::InputType_lineEdit, true, QString(), false, true);
    property->setDoc(QStringLiteral("Version of the configuration file"));
    appendProperty(property);

    systemObjectTemplates << new DataItemPool() << new GuiItemPool() << new ComInterface() << new ProtocolEngine()
                          << new ConfigData();
    registerChilds(systemObjectTemplates);
}

ConfigHandler::~ConfigHandler()
{
    close();
    // The browser model comes with the browser; until then there is none.
    model = nullptr;
    deleteTreeItemChilds();
    disconnectRecursive();
    qDeleteAll(systemObjectTemplates);
    systemObjectTemplates.clear();
}

// --- Sections -----------------------------------------------------------------------

void ConfigHandler::configureTreeItem(AbstractTreeItem* child)
{
    if (!child)
        return;
    if (auto* pool = dynamic_cast<DataItemPool*>(child)) {
        pool->receiver = this;
        shareDataItemPool();
    } else if (auto* panel = dynamic_cast<GuiItemPool*>(child)) {
        panel->setProjectRoot(this);
        panel->setKavrioProperty(QStringLiteral("layout"), QStringLiteral("vertical"));
        panel->setDataItemPoolRecursive(dataItemPool);
        disconnect(panel, &Plugin_GuiItem_Widget::addElement, this, &ConfigHandler::onAddElement);
        connect(panel, &Plugin_GuiItem_Widget::addElement, this, &ConfigHandler::onAddElement, Qt::DirectConnection);
        connect(panel, &Plugin_GuiItem_Widget::startEditProperty, this, &ConfigHandler::startEditProperty,
                Qt::UniqueConnection);
        connect(panel, &Plugin_GuiItem_Widget::stopEditProperty, this, &ConfigHandler::stopEditProperty,
                Qt::UniqueConnection);
        connect(this, &ConfigHandler::editMode, panel, &Plugin_GuiItem_Widget::onSetEditMode, Qt::UniqueConnection);
        if (userWidget && userWidget->layout())
            userWidget->layout()->addWidget(panel);
        panel->setBasePath(projectDir, false);
        emit editMode(editModeEnabled);
        return;
    } else if (auto* interface = dynamic_cast<ComInterface*>(child)) {
        interface->setProjectHandler(this);
        interface->createComUi(mainWindow);
        interface->setDataItemPool(dataItemPool);
    } else if (auto* engine = dynamic_cast<ProtocolEngine*>(child)) {
        engine->setDataItemPool(dataItemPool);
    } else if (auto* config = dynamic_cast<ConfigData*>(child)) {
        config->setBasePath(projectDir, false);
        connect(config, &ConfigData::executeScript, this, &ConfigHandler::onExecuteScript, Qt::UniqueConnection);
    } else {
        return;
    }
    if (auto* section = dynamic_cast<AbstractTreeItemQObject*>(child)) {
        connect(section, &AbstractTreeItemQObject::startEditProperty, this, &ConfigHandler::startEditProperty,
                Qt::UniqueConnection);
        connect(section, &AbstractTreeItemQObject::stopEditProperty, this, &ConfigHandler::stopEditProperty,
                Qt::UniqueConnection);
    }
}

void ConfigHandler::unconfigureTreeItem(AbstractTreeItem*) {}

void ConfigHandler::shareDataItemPool()
{
    // Whichever section comes first, each one that reads the pool has the
    // current one, and none once it is gone.
    if (comInterface) {
        comInterface->setDataItemPool(dataItemPool);
        if (DataHandler* handler = comInterface->getDataHandler())
            handler->setDataItemPool(dataItemPool);
    }
    for (ProtocolEngine* engine : qAsConst(protocolEngines))
        engine->setDataItemPool(dataItemPool);
    if (layout)
        layout->setDataItemPoolRecursive(dataItemPool);
}

bool ConfigHandler::insertTreeItemChild(int index, AbstractTreeItem* child)
{
    if (index < 0 || index > children.size())
        index = children.size();
    if (auto* pool = dynamic_cast<DataItemPool*>(child); pool && !dataItemPool) {
        children.insert(index, child);
        dataItemPool = pool;
        return true;
    }
    if (auto* panel = dynamic_cast<GuiItemPool*>(child); panel && !layout) {
        children.insert(index, child);
        layout = panel;
        return true;
    }
    if (auto* interface = dynamic_cast<ComInterface*>(child); interface && !comInterface) {
        children.insert(index, child);
        comInterface = interface;
        return true;
    }
    if (auto* engine = dynamic_cast<ProtocolEngine*>(child)) {
        children.insert(index, child);
        protocolEngines.append(engine);
        return true;
    }
    if (auto* config = dynamic_cast<ConfigData*>(child); config && !configData) {
        children.insert(index, child);
        configData = config;
        return true;
    }
    qCritical().noquote() << QStringLiteral("Can't add '%1' to '%2'")
                                 .arg(child ? child->getTreeItemFullInfoPath() : QString(), getTreeItemFullInfoPath());
    return false;
}

void ConfigHandler::removeOneTreeItemChild(AbstractTreeItem* child)
{
    children.removeOne(child);
    if (child == dataItemPool) {
        dataItemPool = nullptr;
        // The signals go with their pool, and so do their actions.
        signalsWithActions.clear();
        shareDataItemPool();
    }
    if (child == layout)
        layout = nullptr;
    if (child == comInterface)
        comInterface = nullptr;
    if (child == configData)
        configData = nullptr;
    protocolEngines.removeOne(dynamic_cast<ProtocolEngine*>(child));
}

AbstractTreeItem* ConfigHandler::createTreeItem(QDomNode node)
{
    const QDomElement element = node.toElement();
    if (element.isNull())
        return nullptr;
    const QString tag = element.tagName();
    for (AbstractTreeItem* templateItem : qAsConst(systemObjectTemplates)) {
        if (templateItem->getObjectType() != tag)
            continue;
        if (AbstractTreeItem* clone = templateItem->clone())
            return clone;
        break;
    }
    qCritical().noquote() << QStringLiteral("System object with tag '%1' unknown.").arg(tag);
    return nullptr;
}

bool ConfigHandler::isTreeItemChildEnabled(AbstractTreeItem* child)
{
    const bool open = !filePath.isEmpty();
    if (dynamic_cast<DataItemPool*>(child) || dynamic_cast<GuiItemPool*>(child) || dynamic_cast<ConfigData*>(child))
        return open;
    if (dynamic_cast<ComInterface*>(child) || dynamic_cast<ProtocolEngine*>(child))
        return open && dataItemPool;
    return false;
}

// --- Tree identity ------------------------------------------------------------------

bool ConfigHandler::hasTreeItemChilds() const
{
    return !children.isEmpty();
}

int ConfigHandler::getTreeItemChildCount() const
{
    return children.size();
}

AbstractTreeItem* ConfigHandler::getTreeItemChildAt(int index) const
{
    return children.value(index);
}

int ConfigHandler::indexOfTreeItemChild(AbstractTreeItem* child) const
{
    return children.indexOf(child);
}

bool ConfigHandler::containsTreeItemChild(AbstractTreeItem* child) const
{
    return children.contains(child);
}

QString ConfigHandler::getTreeItemUniqueId() const
{
    return QStringLiteral("configHandler");
}

AbstractTreeItem* ConfigHandler::createInstance()
{
    return new ConfigHandler();
}

void ConfigHandler::connectToAll() {}

void ConfigHandler::disconnectFromAll()
{
    notifyStopEditProperty();
    QObject::disconnect(this, nullptr, nullptr, nullptr);
}

QVariant ConfigHandler::setKavrioProperty(QString name, QVariant value)
{
    if (value == getKavrioProperty(name))
        return value;
    if (name == keyVersion)
        version.setVersion(value.toString());
    raiseDataChanged();
    return getKavrioProperty(name);
}

QVariant ConfigHandler::getKavrioProperty(QString name) const
{
    if (name == keyVersion)
        return version.toString();
    return QVariant();
}

QString ConfigHandler::getObjectGroup()
{
    return QStringLiteral("Main configuration");
}

// --- Project ------------------------------------------------------------------------

void ConfigHandler::setEditMode(bool on)
{
    editModeEnabled = on;
    emit editMode(on);
}

void ConfigHandler::createModel() {}

DataItem* ConfigHandler::getDataItem(QString path)
{
    if (!dataItemPool)
        return nullptr;
    return dynamic_cast<DataItem*>(dataItemPool->findTreeItemByShortId(std::move(path)));
}

void ConfigHandler::close()
{
    if (configData)
        configData->executeBeforeCloseScript();
    if (layout)
        layout->executeBeforeConfigurationClose();
    for (ProtocolEngine* engine : QList<ProtocolEngine*>(protocolEngines))
        engine->executeBeforeConfigurationClose();
    if (comInterface)
        comInterface->executeBeforeConfigurationClose();
    emit disableEditProperty();
    filePath.clear();
    projectDir.clear();
    deleteTreeItemChilds();
    // Whatever had actions went with the project.
    guiItemsWithActions.clear();
    signalsWithActions.clear();
    emit enableEditProperty();
}

void ConfigHandler::executeScript(QString) {}

// Project files come with their reader and writer; until then nothing is
// created, read or written.
bool ConfigHandler::newFile(QWidget*, QString)
{
    return false;
}

bool ConfigHandler::load(QWidget*, QString)
{
    return false;
}

bool ConfigHandler::save()
{
    return false;
}

bool ConfigHandler::saveAs(QString)
{
    return false;
}

void ConfigHandler::guiById(QString idPattern, QString property, QString value)
{
    if (!layout)
        return;
    const QRegularExpression pattern(idPattern);
    if (!pattern.isValid())
        return;
    const QList<Plugin_GuiItem_Widget*> items = layout->findChildren<Plugin_GuiItem_Widget*>();
    for (Plugin_GuiItem_Widget* item : items) {
        if (!pattern.match(item->objectName()).hasMatch())
            continue;
        qInfo().noquote() << QStringLiteral("[2]%1.%2=%3").arg(item->name(), property, value);
        item->setKavrioProperty(property, value);
    }
}

// --- Requests of items and signals --------------------------------------------------

void ConfigHandler::onMap(Plugin_GuiItem_Widget* element, bool input)
{
    const QString path = input ? element->getNameIn() : element->getNameOut();
    if (path.isEmpty())
        return;
    DataItem* signal = getDataItem(path);
    if (!signal)
        return;
    if (input)
        element->connectInput(signal);
    else
        element->connectOutput(signal);
}

void ConfigHandler::onAutoConnect(Plugin_GuiItem_Widget* element, QString name)
{
    if (name.isEmpty())
        return;
    DataItem* signal = getDataItem(name);
    if (!signal)
        return;
    bool accepted = false;
    if (signal->getAccess() & accessWrite)
        accepted = element->setKavrioProperty(QStringLiteral("data-out"), name) == name;
    if (signal->getAccess() & accessRead)
        accepted = element->setKavrioProperty(QStringLiteral("data-in"), name) == name || accepted;
    if (!accepted)
        qWarning().noquote() << QStringLiteral("%1 has no read or write access").arg(name);
}

void ConfigHandler::onActionUpdated(Plugin_GuiItem_Widget* element)
{
    const bool listed = guiItemsWithActions.contains(element);
    const bool hasActions = !element->getClickEvents().isEmpty();
    if (!listed && hasActions)
        guiItemsWithActions.append(element);
    else if (listed && !hasActions)
        guiItemsWithActions.removeAll(element);
}

void ConfigHandler::onActionUpdated(DataItem* dataItem)
{
    const bool listed = signalsWithActions.contains(dataItem);
    const bool hasActions = !dataItem->matchEvents.isEmpty();
    if (listed && !hasActions) {
        qInfo().noquote() << QStringLiteral("[2] Action removed for signal '%1'").arg(dataItem->getTreeItemScopePath());
        signalsWithActions.removeAll(dataItem);
    } else if (!listed && hasActions) {
        qInfo().noquote() << QStringLiteral("[2] Action append for signal '%1'").arg(dataItem->getTreeItemScopePath());
        signalsWithActions.append(dataItem);
    }
}

void ConfigHandler::onAddElement(Plugin_GuiItem_Widget* parent, QDomNode config, Version version, int index)
{
    AbstractTreeItem* child = parent->importChildFromXmlX(config, version, index);
    if (child && editModeEnabled)
        emit startEditProperty(child);
}

void ConfigHandler::onRemoveMe(Plugin_GuiItem_Widget* element)
{
    // The panel root has no parent item and stays.
    if (Plugin_GuiItem_Widget* parent = element->getParentGuiElement())
        parent->deleteTreeItemChild(element);
}

void ConfigHandler::onSwap(Plugin_GuiItem_Widget* element, QDomNode config, Version version)
{
    Plugin_GuiItem_Widget* parent = element->getParentGuiElement();
    if (!parent)
        return;
    const int index = parent->indexOfTreeItemChild(element);
    AbstractTreeItem* newItem = parent->importChildFromXmlX(config, version, index);
    if (!newItem)
        return;
    newItem->cloneProperties(element);
    // Out of the tree (and its views) before it is freed, so that no walk
    // meets it again.
    parent->removeChild(element);
    if (PluginInterface_GuiItem* plugin = element->getPlugin())
        plugin->deleteWidget(element);
    else
        delete element;
}

void ConfigHandler::onExecuteScript(QString script)
{
    executeScript(std::move(script));
}

void ConfigHandler::onMap(DataItem* dataItem)
{
    QString path = dataItem->getTreeItemScopePath();
    if (dataItem->name.isEmpty())
        return;
    if (layout)
        layout->mapRecursive(dataItem, path);
    if (comInterface && comInterface->getDataHandler())
        comInterface->getDataHandler()->mapSignal(dataItem);
    for (ProtocolEngine* engine : QList<ProtocolEngine*>(protocolEngines))
        engine->map(dataItem);
}

void ConfigHandler::onUpdateAutoConnect(DataItem* dataItem)
{
    QString path = dataItem->getTreeItemScopePath();
    if (layout)
        layout->updateAutoConnectRecursive(dataItem, path);
}

void ConfigHandler::onLog(QvLog_Interface::Type type, QString text)
{
    if (qvLog)
        qvLog->log(type, text);
}
