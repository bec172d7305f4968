/*
 * Hands a plain signal's bytes, or its text as UTF-8, to the core together with the set template,
 * leaving the core to decide when it goes out.
 */
#include "PProtocol_Kesto_PortIn.h"

#include "PProtocol_Kesto_Core.h"

PProtocol_Kesto_PortIn::PProtocol_Kesto_PortIn(PProtocol_Kesto_Core* core, Signal_PortIn* port)
    : PProtocol_Generic_PortIn(core, port)
    , kestoCore(core)
{
}

PProtocol_Kesto_PortIn::~PProtocol_Kesto_PortIn() = default;

void PProtocol_Kesto_PortIn::setValue(QByteArray& bytes)
{
    kestoCore->sendPlain(getSetTemplate(), bytes);
}

void PProtocol_Kesto_PortIn::writeText(const QString& text)
{
    kestoCore->sendPlain(getSetTemplate(), text.toUtf8());
}
