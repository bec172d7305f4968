#ifndef ABSTRACTTREEITEMEXPORTFILTER_H
#define ABSTRACTTREEITEMEXPORTFILTER_H

#include "qvkavrio_export.h"

#include <QString>

// Decides, for one export of one item, whether the item is written at all and
// which of its properties are. Item classes that leave things out derive
// their own and hand a fresh one out through createExportFilter().
class QVKAVRIO_EXPORT AbstractTreeItemExportFilter
{
public:
    AbstractTreeItemExportFilter() = default;
    virtual ~AbstractTreeItemExportFilter();

    virtual bool isPropertyExported(QString propertyName);

    // False suppresses the item together with its subtree.
    bool exportItem = true;
};

#endif // ABSTRACTTREEITEMEXPORTFILTER_H
