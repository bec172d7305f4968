#ifndef PPROTOCOL_GENERIC_CORE_EXPORTFILTER_H
#define PPROTOCOL_GENERIC_CORE_EXPORTFILTER_H

#include "AbstractTreeItemExportFilter.h"

class PProtocol_Generic_Core;

// Leaves the three auto-get rows ("auto-get-interval", "get-timeout",
// "auto-get-default") out of a core's element while auto-get is off.
class PProtocol_Generic_Core_ExportFilter : public AbstractTreeItemExportFilter
{
public:
    explicit PProtocol_Generic_Core_ExportFilter(PProtocol_Generic_Core* core);
    bool isPropertyExported(QString propertyName) override;

private:
    PProtocol_Generic_Core* core;
};

#endif // PPROTOCOL_GENERIC_CORE_EXPORTFILTER_H
