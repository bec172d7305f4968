/*
 * Lets every property through by default; subclasses override to withhold some.
 */
#include "AbstractTreeItemExportFilter.h"

AbstractTreeItemExportFilter::~AbstractTreeItemExportFilter() = default;

bool AbstractTreeItemExportFilter::isPropertyExported(QString)
{
    return true;
}
