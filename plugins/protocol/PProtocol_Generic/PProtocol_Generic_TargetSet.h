#ifndef PPROTOCOL_GENERIC_TARGETSET_H
#define PPROTOCOL_GENERIC_TARGETSET_H

#include "PProtocol_Generic_TargetSend.h"

// The element "set" of a target: the template of the line that writes a
// signal's value, and whether a bitfield sends its register's value instead.
class PProtocol_Generic_TargetSet : public PProtocol_Generic_TargetSend
{
    Q_OBJECT

public:
    PProtocol_Generic_TargetSet();
    ~PProtocol_Generic_TargetSet() override;

    QVariant setKavrioProperty(QString name, QVariant value) override;
    QVariant getKavrioProperty(QString name) const override;
    AbstractTreeItem* createInstance() override;
    QString getTreeItemUniqueId() const override;
    QString getObjectGroup() override;

    bool isSendParentValue() const { return sendParentValue; }

private:
    bool sendParentValue = false;
};

#endif // PPROTOCOL_GENERIC_TARGETSET_H
