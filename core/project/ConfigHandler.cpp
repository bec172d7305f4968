#include "ConfigHandler.h"

#include "KavrioProperty.h"

namespace {

const QString keyVersion = QStringLiteral("version");

} // namespace

ConfigHandler::ConfigHandler()
    : AbstractTreeItemQObject(QStringLiteral("root"), QStringLiteral("root"), true)
    , version(-1, 0, 0)
{
    setTreeItemScopeRoot(true);
    auto* property = new KavrioProperty(keyVersion, KavrioProperty::InputType_lineEdit, true, QString(), false, true);
    property->setDoc(QStringLiteral("Version of the configuration file"));
    appendProperty(property);
}

ConfigHandler::~ConfigHandler()
{
    deleteTreeItemChilds();
    disconnectRecursive();
}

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

void ConfigHandler::setEditMode(bool on)
{
    editModeEnabled = on;
    emit editMode(on);
}

void ConfigHandler::createModel() {}

void ConfigHandler::onExecuteScript(QString) {}

bool ConfigHandler::insertTreeItemChild(int, AbstractTreeItem*)
{
    // The sections of a project come with the project tree.
    return false;
}

void ConfigHandler::removeOneTreeItemChild(AbstractTreeItem* child)
{
    children.removeOne(child);
}
