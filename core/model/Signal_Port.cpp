#include "Signal_Port.h"

Signal_Port::Signal_Port(Signal_PortOwner* owner)
    : owner(owner)
{
}

Signal_Port::~Signal_Port() = default;

void Signal_Port::forgetSignal()
{
    signal = nullptr;
}
