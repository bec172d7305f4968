/*
 * Turns bitfield access into access to the parent register, taking both address and value from the
 * parent signal.
 */
#include "PProtocol_Kesto_PortInBitfield.h"

#include "DataItem.h"
#include "PProtocol_Kesto_Core.h"

PProtocol_Kesto_PortInBitfield::PProtocol_Kesto_PortInBitfield(PProtocol_Kesto_Core* core, Signal_PortIn* port)
    : PProtocol_Kesto_PortIn(core, port)
{
}

PProtocol_Kesto_PortInBitfield::~PProtocol_Kesto_PortInBitfield() = default;

void PProtocol_Kesto_PortInBitfield::setValue(quint64)
{
    DataItem* signal = getSignal();
    DataItem* parent = signal ? signal->parentSignal : nullptr;
    if (!parent)
        return;
    // The argument is ignored, so the parent must already hold the new bits when this runs; the
    // frame carries only its low 16.
    getKestoCore()->sendWrite(getSetTemplate(), parent->address(), parent->getValue().toUInt());
}

void PProtocol_Kesto_PortInBitfield::sendGetRequest()
{
    DataItem* signal = getSignal();
    DataItem* parent = signal ? signal->parentSignal : nullptr;
    if (!parent) {
        // Without a parent there is no address to read.
        getKestoCore()->clearLastRequest();
        return;
    }
    getKestoCore()->sendRead(getGetTemplate(), parent->address());
}
