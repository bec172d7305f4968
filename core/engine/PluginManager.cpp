#include "PluginManager.h"

#include "Abstract_PluginInterface.h"
#include "Platform.h"

#include <QDir>
#include <QMap>
#include <QPluginLoader>
#include <QtDebug>

#include <memory>

namespace {

// Key: absolute library path. A null loader stands for "not loaded" (left by
// a failed load) and is retried by the next load. The registry owns the
// loaders; unload and unloadAll delete them. QPluginLoader::unload is never
// called: objects made through a plug-in may outlive its registry entry.
QMap<QString, QPluginLoader*>& registry()
{
    static QMap<QString, QPluginLoader*> loaders;
    return loaders;
}

} // namespace

QObject* PluginManager::load(QString fileName)
{
    const QDir folder(Platform::pluginFolder());
    // The suffix is settled before trimming, so a blank in front of the
    // extension stays part of the name that is looked for.
    const QString name = Platform::pluginFileName(fileName).trimmed();
    const QString key = folder.absoluteFilePath(name);

    QPluginLoader*& entry = registry()[key];
    if (entry)
        return entry->instance();

    auto loader = std::make_unique<QPluginLoader>();
    loader->setFileName(key);
    if (!loader->load()) {
        qCritical().noquote() << QStringLiteral("Plugin could not be loaded: %1").arg(key);
        return nullptr;
    }
    entry = loader.release();
    qInfo().noquote() << QStringLiteral("Plugin loaded: %1").arg(key);
    return entry->instance();
}

bool PluginManager::isBareName(const QString& name)
{
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1Char(':'))
           && !QDir::isAbsolutePath(name);
}

Abstract_PluginInterface* PluginManager::getPlugin(QString key)
{
    key = key.trimmed();
    QPluginLoader* loader = registry().value(key);
    if (!loader) {
        qCritical().noquote() << QStringLiteral("Plugin not found '%1'").arg(key);
        return nullptr;
    }
    QObject* root = loader->instance();
    if (!root)
        return nullptr;
    return static_cast<Abstract_PluginInterface*>(root->qt_metacast(Abstract_PluginInterface_iid));
}

void PluginManager::unload(QString key)
{
    key = key.trimmed();
    auto& loaders = registry();
    const auto found = loaders.find(key);
    if (found == loaders.end())
        return;
    delete found.value();
    loaders.erase(found);
}

void PluginManager::unloadAll()
{
    auto& loaders = registry();
    qDeleteAll(loaders);
    loaders.clear();
}
