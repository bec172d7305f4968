#ifndef PPROTOCOL_GENERIC_TARGETSET_H
#define PPROTOCOL_GENERIC_TARGETSET_H

#include "AbstractTreeItemQObject.h"

#include <QString>

class PProtocol_Generic_Core;

// The element "set" of a target: the template of the line that writes a
// signal's value, and whether a bitfield sends its register's value instead.
class PProtocol_Generic_TargetSet : public AbstractTreeItemQObject
{
    Q_OBJECT

public:
    PProtocol_Generic_TargetSet();
    ~PProtocol_Generic_TargetSet() override;

    QVariant setKavrioProperty(QString name, QVariant value) override;
    QVariant getKavrioProperty(QString name) const override;
    AbstractTreeItem* createInstance() override;
    QString getTreeItemUniqueId() const override;
    QString getCaptionText() const override;
    QString getObjectGroup() override;
    void connectToAll() override;
    void disconnectFromAll() override;

    void setCore(PProtocol_Generic_Core* newCore) { core = newCore; }
    PProtocol_Generic_Core* getCore() const { return core; }
    const QString& getSend() const { return send; }
    bool isSendParentValue() const { return sendParentValue; }

private:
    PProtocol_Generic_Core* core = nullptr;
    QString send;
    bool sendParentValue = false;
};

#endif // PPROTOCOL_GENERIC_TARGETSET_H
