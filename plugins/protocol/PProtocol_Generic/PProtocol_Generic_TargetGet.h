#ifndef PPROTOCOL_GENERIC_TARGETGET_H
#define PPROTOCOL_GENERIC_TARGETGET_H

#include "PProtocol_Generic_TargetSend.h"

// The element "get" of a target: the template of the line that requests a
// signal's value.
class PProtocol_Generic_TargetGet : public PProtocol_Generic_TargetSend
{
    Q_OBJECT

public:
    PProtocol_Generic_TargetGet();
    ~PProtocol_Generic_TargetGet() override;

    AbstractTreeItem* createInstance() override;
    QString getTreeItemUniqueId() const override;
    QString getObjectGroup() override;
};

#endif // PPROTOCOL_GENERIC_TARGETGET_H
