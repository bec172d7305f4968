// Out-of-line destructors give each interface one home for its virtual table
// and type information: the core library. Plug-ins and the core then agree on
// one type, which casts across the library boundary rely on.
#include "PluginInterface_Com.h"
#include "PluginInterface_GuiItem.h"
#include "PluginInterface_Protocol.h"
#include "TestInterface.h"

Abstract_PluginInterface::~Abstract_PluginInterface() = default;

Abstract_GuiItemPlugin::~Abstract_GuiItemPlugin() = default;
PluginInterface_GuiItem::~PluginInterface_GuiItem() = default;

Abstract_ProtocolPlugin::~Abstract_ProtocolPlugin() = default;
PluginInterface_Protocol::~PluginInterface_Protocol() = default;

Abstract_ComPlugin::~Abstract_ComPlugin() = default;
PluginInterface_Com::~PluginInterface_Com() = default;

TestInterface::~TestInterface() = default;
