#ifndef DATAITEMGROUP_H
#define DATAITEMGROUP_H

#include "DataItemContainer.h"
#include "qvkavrio_export.h"

// A folder of signals. Its address is relative to its parent signal, so a
// group moves its children with it.
class QVKAVRIO_EXPORT DataItemGroup : public DataItemContainer
{
    Q_OBJECT

public:
    static const QString TYPE_NAME;

    DataItemGroup();
    ~DataItemGroup() override;

    // The offset plus the parent signal's address.
    quint64 address() override;
    DataItemGroup* createInstance() override;
};

#endif // DATAITEMGROUP_H
