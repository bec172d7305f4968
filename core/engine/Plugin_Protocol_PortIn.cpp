#include "Plugin_Protocol_PortIn.h"

#include "Plugin_Protocol_Core.h"
#include "Signal_PortIn.h"

namespace {

// How an input port hands back a handler it no longer uses: to the core that
// made it, which deletes it. A handler without a core has nobody else to go
// to and is deleted here.
void releaseToCore(Plugin_Protocol_PortIn* handler)
{
    if (Plugin_Protocol_Core* core = handler->getCore())
        core->deleteProtocolPort(handler);
    else
        delete handler;
}

} // namespace

Plugin_Protocol_PortIn::Plugin_Protocol_PortIn(Plugin_Protocol_Core* core, Signal_PortIn* port)
    : core(core)
    , port(port)
{
    // The signal model knows handlers only by pointer; it learns how to
    // release them before the first one can be bound.
    Signal_PortIn::setProtocolPortRelease(&releaseToCore);
}

Plugin_Protocol_PortIn::~Plugin_Protocol_PortIn() = default;

DataItem* Plugin_Protocol_PortIn::getSignal() const
{
    return port ? port->getSignal() : nullptr;
}
