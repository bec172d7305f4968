#include "PProtocol_Test_Plugin.h"

Plugin_Protocol_Core* PProtocol_Test_Plugin::createCore(ProtocolEngine*, QString)
{
    return nullptr;
}

void PProtocol_Test_Plugin::deleteCore(Plugin_Protocol_Core*)
{
    // Never made a core, so there is none to delete.
}

void PProtocol_Test_Plugin::createCores(QList<Plugin_Protocol_Core*>&)
{
    setProperty("createCoresCalls", property("createCoresCalls").toInt() + 1);
}
