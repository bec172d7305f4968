#ifndef PPROTOCOL_GENERIC_TARGET_H
#define PPROTOCOL_GENERIC_TARGET_H

#include "PProtocol_Generic_Item.h"

#include <QList>
#include <QString>

class PProtocol_Generic_TargetData;
class PProtocol_Generic_TargetGet;
class PProtocol_Generic_TargetSet;
class Signal_PortIn;
class Signal_PortOut;

// The element "target" of a Generic core: its "apply-to" filters select the
// signals it serves; at most one get and one set child hold the lines sent
// to request and to write a signal, any number of data children recognise
// received lines. It also keeps the encoder and decoder ports the core made
// through it.
class PProtocol_Generic_Target : public PProtocol_Generic_Item
{
    Q_OBJECT

public:
    PProtocol_Generic_Target();
    ~PProtocol_Generic_Target() override;

    // --- Tree item -----------------------------------------------------------------
    QVariant setKavrioProperty(QString name, QVariant value) override;
    QVariant getKavrioProperty(QString name) const override;
    bool hasTreeItemChilds() const override;
    int getTreeItemChildCount() const override;
    AbstractTreeItem* getTreeItemChildAt(int index) const override;
    int indexOfTreeItemChild(AbstractTreeItem* child) const override;
    bool containsTreeItemChild(AbstractTreeItem* child) const override;
    void deleteTreeItem(AbstractTreeItem* item) const override;
    AbstractTreeItem* createTreeItem(QDomNode node) override;
    AbstractTreeItem* createInstance() override;
    QString getTreeItemUniqueId() const override;
    QString getCaptionText() const override;
    QString getObjectGroup() override;
    QString getChildPropertyDoc(const Version& version) override;
    void configureTreeItem(AbstractTreeItem* item) override;

    // --- What the core uses ----------------------------------------------------------
    const QString& getApplyTo() const { return applyTo; }
    PProtocol_Generic_TargetGet* getGet() const { return getChild; }
    PProtocol_Generic_TargetSet* getSet() const { return setChild; }
    const QList<PProtocol_Generic_TargetData*>& getData() const { return dataChilds; }
    // Encoder input ports and decoder output ports made through this target.
    QList<Signal_PortIn*>& getInputPorts() { return inputPorts; }
    QList<Signal_PortOut*>& getOutputPorts() { return outputPorts; }
    // Prepares every data child again (the core's eol changed).
    void importDataProperties();

protected:
    bool insertTreeItemChild(int index, AbstractTreeItem* child) override;
    void removeOneTreeItemChild(AbstractTreeItem* child) override;

private:
    QString applyTo;
    QList<Signal_PortIn*> inputPorts;
    QList<Signal_PortOut*> outputPorts;
    QList<AbstractTreeItem*> childs;
    QList<PProtocol_Generic_TargetData*> dataChilds;
    PProtocol_Generic_TargetSet* setChild = nullptr;
    PProtocol_Generic_TargetGet* getChild = nullptr;
    QList<AbstractTreeItem*> childTemplates;
};

#endif // PPROTOCOL_GENERIC_TARGET_H
