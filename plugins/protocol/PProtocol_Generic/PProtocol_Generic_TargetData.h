#ifndef PPROTOCOL_GENERIC_TARGETDATA_H
#define PPROTOCOL_GENERIC_TARGETDATA_H

#include "PProtocol_Generic_Item.h"
#include "DataItem.h"

#include <QList>
#include <QRegularExpression>
#include <QString>

// The element "data" of a target: a received line that its "receive"
// expression matches fills the signal its "signal" path names. The path is
// a "\"-separated list of items "{type.property:value}"; an item takes its
// value either fixed from the item or from the expression group that "var"
// names for it, and "{:value}" in "var" names the group of the value.
class PProtocol_Generic_TargetData : public PProtocol_Generic_Item
{
    Q_OBJECT

public:
    // One item of the signal path.
    struct Binding
    {
        // 1-based group whose captured text is the item's value; -1 when the
        // value is fixed.
        int group = -1;
        DataItem::TypeId typeId{};
        QString property;
        QString value;
    };

    PProtocol_Generic_TargetData();
    ~PProtocol_Generic_TargetData() override;

    QVariant setKavrioProperty(QString name, QVariant value) override;
    QVariant getKavrioProperty(QString name) const override;
    AbstractTreeItem* createInstance() override;
    QString getTreeItemUniqueId() const override;
    // The receive text; "<receive> (<info>)" when "info" is set.
    QString getCaptionText() const override;
    QString getObjectGroup() override;
    void onImportPropertyDone() override;

    // Builds the receive expression (receive + the core's eol) and the
    // bindings from the properties; does nothing during a property import.
    void importProperties();

    const QString& getReceive() const { return receive; }
    const QString& getVar() const { return var; }
    const QString& getSignal() const { return signal; }
    const QString& getSet() const { return set; }
    const QString& getInfo() const { return info; }
    const QList<Binding>& getBindings() const { return bindings; }
    int getValueGroup() const { return valueGroup; }
    const QRegularExpression& getReceiveExpression() const { return receiveExpression; }
    bool isValid() const { return valid; }

private:
    QString receive;
    QString var;
    QString signal;
    QString set;
    QString info;
    QList<Binding> bindings;
    int valueGroup = -1;
    QRegularExpression receiveExpression;
    bool valid = false;
};

#endif // PPROTOCOL_GENERIC_TARGETDATA_H
