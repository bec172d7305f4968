/*
 * Turns a kind name into one of three protocol core classes; each core is made with new and handed
 * over as a plain pointer.
 */
#include "PProtocol_Basic.h"

#include "PProtocol_Bb_Core.h"
#include "PProtocol_Generic_Core.h"
#include "PProtocol_Kesto_Core.h"

Plugin_Protocol_Core* PProtocol_Basic::createCore(ProtocolEngine* engine, QString kind)
{
    // A null QString counts as empty here, so it gives the generic core too.
    if (kind.isEmpty() || kind == QLatin1String("generic"))
        return new PProtocol_Generic_Core(this, engine);
    if (kind == QLatin1String("kesto"))
        return new PProtocol_Kesto_Core(this, engine);
    if (kind == QLatin1String("bb"))
        return new PProtocol_Bb_Core(this, engine);
    return nullptr;
}

void PProtocol_Basic::deleteCore(Plugin_Protocol_Core* core)
{
    // Deleting a null core does nothing.
    delete core;
}

void PProtocol_Basic::createCores(QList<Plugin_Protocol_Core*>& cores)
{
    cores.append(new PProtocol_Generic_Core(this, nullptr));
    cores.append(new PProtocol_Kesto_Core(this, nullptr));
    cores.append(new PProtocol_Bb_Core(this, nullptr));
}
