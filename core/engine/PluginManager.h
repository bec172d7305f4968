#ifndef PLUGINMANAGER_H
#define PLUGINMANAGER_H

#include "qvkavrio_export.h"

#include <QString>

class Abstract_PluginInterface;
class QObject;

// Process-wide registry of loaded plug-in libraries, keyed by the absolute
// path of the library file. Each library gets one loader and hands out one
// root object; the caller casts that object to the interface it expects.
// Used on the GUI thread only, so the registry has no lock.
//
// The operations are static. An object may be constructed (the project
// document holds one) but carries no state.
class QVKAVRIO_EXPORT PluginManager
{
public:
    PluginManager() = default;

    // Loads the library `fileName` from the plug-in folder (see
    // Platform::pluginFolder) once and returns its root object, or null.
    // The platform suffix is added unless the name carries it (a ".dll" name
    // maps to the same library) before the name is trimmed; an absolute name
    // keeps its folder. A failed load is reported as critical "Plugin could
    // not be loaded: %1" and tried again on the next call.
    static QObject* load(QString fileName);

    // True when `name` is a bare plug-in file name: no folder, no drive, so
    // that it can only name a library in the plug-in folder. A name read
    // from a project file must pass this before it is loaded; otherwise the
    // file could make the program load and run a library from anywhere.
    static bool isBareName(const QString& name);

    // The root object of a loaded library as its common plug-in interface;
    // `key` is the absolute path that load formed. Null, with the critical
    // report "Plugin not found '%1'", when that library is not loaded; null
    // without a report when its root object is not a Kavrio plug-in.
    static Abstract_PluginInterface* getPlugin(QString key);

    // Forgets one library (its loader goes; the code stays mapped, so root
    // objects and objects created through it remain valid). Unknown keys are
    // ignored.
    static void unload(QString key);

    // Forgets every library.
    static void unloadAll();
};

#endif // PLUGINMANAGER_H
