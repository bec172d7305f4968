/*
 * Passes a register signal's own address, and for writes the new value, to the core, which builds
 * the frames and does the queueing.
 */
#include "PProtocol_Kesto_PortInRegister.h"

#include "DataItem.h"
#include "PProtocol_Kesto_Core.h"

PProtocol_Kesto_PortInRegister::PProtocol_Kesto_PortInRegister(PProtocol_Kesto_Core* core, Signal_PortIn* port)
    : PProtocol_Kesto_PortIn(core, port)
{
}

PProtocol_Kesto_PortInRegister::~PProtocol_Kesto_PortInRegister() = default;

void PProtocol_Kesto_PortInRegister::setValue(quint64 value)
{
    // Without a signal there is no address, so the value is dropped silently.
    if (DataItem* signal = getSignal())
        getKestoCore()->sendWrite(getSetTemplate(), signal->address(), value);
}

void PProtocol_Kesto_PortInRegister::sendGetRequest()
{
    DataItem* signal = getSignal();
    if (!signal) {
        // Nothing can be read here, so the core is told to forget its last request instead.
        getKestoCore()->clearLastRequest();
        return;
    }
    getKestoCore()->sendRead(getGetTemplate(), signal->address());
}
