#ifndef PROPERTYTESTITEM_H
#define PROPERTYTESTITEM_H

// A tree item with one property per editor row kind (line edit, combo box,
// check box, custom-settings button, multi-line text, signal selection),
// a hexadecimal and a rounded float line edit, a read-only, a disabled and
// a 2.39-only property, for the tests of the property editor and the
// property box. It records every value written into it. Header only: the
// program that includes it links qvKavrio.
#include "AbstractTreeItem.h"
#include "KavrioProperty_RegexValidator.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QVariant>

class PropertyTestItem : public AbstractTreeItem
{
public:
    explicit PropertyTestItem(QString id = QStringLiteral("item"))
        : AbstractTreeItem(QStringLiteral("propertyTest"), QStringLiteral("propertyTest"), false)
    {
        using Validator = KavrioProperty_RegexValidator;
        add("id", KavrioProperty::InputType_lineEdit, "Unique id.")
            ->setValidator(new Validator(Validator::Pattern_tag));
        KavrioProperty* count = add("count", KavrioProperty::InputType_lineEdit, "Frames per burst.");
        count->setFormatAsUint(16, QStringLiteral("0x%1"), 0, QLatin1Char(' '));
        count->setValidator(new Validator(Validator::Pattern_hexOrDecimal));
        add("ratio", KavrioProperty::InputType_lineEdit, "Scale.")
            ->setFormatAsFloat(3, 'g', QStringLiteral("%1"), 0, QLatin1Char(' '));
        add("mode", KavrioProperty::InputType_comboBox, "Speed.")
            ->setOptions(QStringList{QStringLiteral("fast"), QStringLiteral("slow")});
        add("active", KavrioProperty::InputType_checkBox, "On or off.");
        add("setup", KavrioProperty::InputType_pushButton, "Settings.");
        add("script", KavrioProperty::InputType_textEdit, "Lines to run.");
        add("data-in", KavrioProperty::InputType_signalSelection, "Signal shown.")
            ->setValidator(new Validator(Validator::Pattern_dottedPath));
        add("fixed", KavrioProperty::InputType_lineEdit, "Read only.")->setWritable(false);
        add("hidden", KavrioProperty::InputType_lineEdit, "Disabled.")->setEnabled(false);
        add("future", KavrioProperty::InputType_lineEdit, "Newer files only.")
            ->setSupportedVersion(Version(2, 39, 0), Version(-1, 0, 0));

        values = {{QStringLiteral("id"), id},
                  {QStringLiteral("count"), QVariant(qulonglong(0x20))},
                  {QStringLiteral("ratio"), QVariant(0.12345f)},
                  {QStringLiteral("mode"), QStringLiteral("slow")},
                  {QStringLiteral("active"), true},
                  {QStringLiteral("script"), QStringLiteral("a")},
                  {QStringLiteral("data-in"), QStringLiteral("grp.speed")},
                  {QStringLiteral("fixed"), QStringLiteral("42")}};
    }

    void setManaged(bool on) { managed = on; }

    QString getTreeItemUniqueId() const override { return values.value(QStringLiteral("id")).toString(); }
    void notifyStartEditProperty() override {}
    void notifyStopEditProperty() override {}
    AbstractTreeItem* createInstance() override { return new PropertyTestItem(); }
    void connectToAll() override {}
    void disconnectFromAll() override {}
    QString getObjectGroup() override { return QStringLiteral("Test"); }

    // Like the project's items, a change shows in the open editor.
    QVariant setKavrioProperty(QString name, QVariant value) override
    {
        writes.append(qMakePair(name, value));
        values.insert(name, value);
        refreshPropertyEditor();
        return value;
    }
    QVariant getKavrioProperty(QString name) const override { return values.value(name); }

    QMap<QString, QVariant> values;
    // Every value written, in order.
    QList<QPair<QString, QVariant>> writes;

private:
    KavrioProperty* add(const char* name, KavrioProperty::InputType inputType, const char* doc)
    {
        auto* property = new KavrioProperty(QString::fromLatin1(name), inputType, true, QString(), false, false);
        property->setDoc(QString::fromLatin1(doc));
        return appendProperty(property);
    }
};

#endif // PROPERTYTESTITEM_H
