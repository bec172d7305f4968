/*
 * Decides, one property name at a time, whether a core's export keeps it, reading the core's
 * auto-get interval afresh on each call.
 */
#include "PProtocol_Generic_Core_ExportFilter.h"

#include "PProtocol_Generic_Core.h"

PProtocol_Generic_Core_ExportFilter::PProtocol_Generic_Core_ExportFilter(PProtocol_Generic_Core* core)
    : core(core)
{
}

bool PProtocol_Generic_Core_ExportFilter::isPropertyExported(QString propertyName)
{
    // A null core counts as auto-get off.
    if (propertyName == QLatin1String("auto-get-interval") || propertyName == QLatin1String("get-timeout")
        || propertyName == QLatin1String("auto-get-default"))
        return core && core->getAutoGetInterval() != 0;
    return true;
}
