/*
 * Hands out heap-allocated cores, tied to an engine by createCore or to none by createCores, and
 * destroys them in deleteCore.
 */
#include "PProtocol_Test_Plugin.h"

#include "PProtocol_Test_Core.h"

Plugin_Protocol_Core* PProtocol_Test_Plugin::createCore(ProtocolEngine* engine, QString name)
{
    if (name == QLatin1String("test"))
        return new PProtocol_Test_Core(this, engine);
    return nullptr;
}

void PProtocol_Test_Plugin::deleteCore(Plugin_Protocol_Core* core)
{
    // An unset property converts to 0, so the first call stores 1.
    setProperty("deleteCoreCalls", property("deleteCoreCalls").toInt() + 1);
    delete core;
}

void PProtocol_Test_Plugin::createCores(QList<Plugin_Protocol_Core*>& cores)
{
    setProperty("createCoresCalls", property("createCoresCalls").toInt() + 1);
    cores.append(new PProtocol_Test_Core(this, nullptr));
}
