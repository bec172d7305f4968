#include "Signal_Port.h"

// Signals and ports live on the GUI thread only: a plain counter.
quint64 Signal_Port::connections = 0;

Signal_Port::Signal_Port(Signal_PortOwner* owner)
    : owner(owner)
{
}

Signal_Port::~Signal_Port() = default;

void Signal_Port::forgetSignal()
{
    signal = nullptr;
}
