#ifndef PPROTOCOL_GENERIC_TARGETGET_H
#define PPROTOCOL_GENERIC_TARGETGET_H

#include "AbstractTreeItemQObject.h"

#include <QString>

class PProtocol_Generic_Core;

// The element "get" of a target: the template of the line that requests a
// signal's value.
class PProtocol_Generic_TargetGet : public AbstractTreeItemQObject
{
    Q_OBJECT

public:
    PProtocol_Generic_TargetGet();
    ~PProtocol_Generic_TargetGet() override;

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

private:
    PProtocol_Generic_Core* core = nullptr;
    QString send;
};

#endif // PPROTOCOL_GENERIC_TARGETGET_H
