/*
 * Keeps two script paths and a timer period as named properties and turns the paths into script
 * text on request. Values enter through setKavrioProperty and are read back through
 * getKavrioProperty, under the names the constructor registers with a default and a validator. The
 * base path has to be set before a script with a relative path is run, because the file is looked
 * up from there. The loaded text leaves through the executeScript signal, which ConfigHandler
 * connects to its own script execution.
 */
#include "ConfigData.h"

#include "KavrioProperty.h"
#include "KavrioProperty_RegexValidator.h"
#include "ScriptFile.h"
#include "Version.h"

#include <QIntValidator>

namespace {

// Each key links a registration in the constructor to a branch in both the setter and the getter;
// a new property needs all three.
const QString keyAfterLoad = QStringLiteral("after-configuration-load");
const QString keyBeforeClose = QStringLiteral("before-configuration-close");
const QString keyUpdateTimerPeriod = QStringLiteral("update-timer-period");

KavrioProperty* makeProperty(const QString& name, const QString& defaultValue, const Version& firstVersion,
                             QValidator* validator, const QString& doc)
{
    auto* property =
        new KavrioProperty(name, KavrioProperty::InputType_lineEdit, true, defaultValue, false, true);
    property->setSupportedVersion(firstVersion, Version(-1, 0, 0));
    property->setValidator(validator);
    if (!doc.isEmpty())
        property->setDoc(doc);
    return property;
}

} // namespace

ConfigData::ConfigData()
    : AbstractTreeItemQObject(QStringLiteral("config"), QStringLiteral("config"), false)
{
    managed = true;
    appendProperty(makeProperty(
        keyAfterLoad, QString(), Version(2, 12, 0),
        new KavrioProperty_RegexValidator(KavrioProperty_RegexValidator::Pattern_scriptPath),
        QStringLiteral("Path to a script file executed after the configuration is load. The path must either be an "
                       "absolute path, or relative to the directory containing the configuration file. The file "
                       "extension is .script")));
    appendProperty(makeProperty(
        keyBeforeClose, QString(), Version(2, 17, 0),
        new KavrioProperty_RegexValidator(KavrioProperty_RegexValidator::Pattern_scriptPath),
        QStringLiteral("Path to a script file executed before the configuration is closed. The path must either be "
                       "an absolute path, or relative to the directory containing the configuration file. The file "
                       "extension is .script")));
    // The default repeats the initial value of updateTimerPeriod in the header, so the two have to
    // change together. A QIntValidator without bounds also accepts zero and negative numbers.
    appendProperty(makeProperty(keyUpdateTimerPeriod, QStringLiteral("500"), Version(2, 17, 0), new QIntValidator(),
                                QString()));
}

ConfigData::~ConfigData()
{
    deleteTreeItemChilds();
    disconnectRecursive();
}

void ConfigData::setBasePath(QString newPath, bool copyFiles)
{
    // Without an old folder a relative name would be looked up from the
    // root of the file system; there is nothing of the project to copy.
    if (copyFiles && !basePath.isEmpty()) {
        // Copying comes before the assignment below, since basePath still names the source folder
        // here.
        saveExternal(ScriptFile::localName(afterLoadScript), basePath, newPath);
        saveExternal(ScriptFile::localName(beforeCloseScript), basePath, newPath);
    }
    basePath = std::move(newPath);
}

void ConfigData::executeAfterLoadScript()
{
    executeScriptFile(afterLoadScript, QStringLiteral("Executing after configuration load script '%1'"));
}

void ConfigData::executeBeforeCloseScript()
{
    // ConfigHandler::close calls this before it clears the file path and deletes the sections, so
    // the script still finds the project whole.
    executeScriptFile(beforeCloseScript, QStringLiteral("Executing before configuration close script '%1'"));
}

void ConfigData::executeScriptFile(const QString& path, const QString& announcement)
{
    QString text;
    // When loading fails nothing is emitted, so no empty script reaches the root.
    if (ScriptFile::load(path, basePath, announcement, text))
        emit executeScript(text);
}

// --- Tree item ----------------------------------------------------------------

QString ConfigData::getTreeItemUniqueId() const
{
    return QStringLiteral("configData");
}

AbstractTreeItem* ConfigData::createInstance()
{
    return new ConfigData();
}

void ConfigData::connectToAll() {}

void ConfigData::disconnectFromAll() {}

QVariant ConfigData::setKavrioProperty(QString name, QVariant value)
{
    if (value == getKavrioProperty(name))
        return value;
    if (name == keyAfterLoad)
        afterLoadScript = value.toString();
    else if (name == keyBeforeClose)
        beforeCloseScript = value.toString();
    else if (name == keyUpdateTimerPeriod)
        updateTimerPeriod = value.toInt(); // text that is no number gives 0
    // Raised after the assignment, so a listener that reads the property back gets the new value.
    raiseDataChanged();
    // Returns what was stored, not what was passed: "abc" as the period comes back as 0.
    return getKavrioProperty(name);
}

QVariant ConfigData::getKavrioProperty(QString name) const
{
    if (name == keyAfterLoad)
        return afterLoadScript;
    if (name == keyBeforeClose)
        return beforeCloseScript;
    if (name == keyUpdateTimerPeriod)
        return updateTimerPeriod;
    // An invalid variant means an unknown name; an unset script path is a valid variant holding an
    // empty string.
    return QVariant();
}

QString ConfigData::getObjectGroup()
{
    return QStringLiteral("General configuration");
}
