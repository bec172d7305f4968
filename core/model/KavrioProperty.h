#ifndef KAVRIOPROPERTY_H
#define KAVRIOPROPERTY_H

#include "Version.h"
#include "qvkavrio_export.h"

#include <QChar>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class QValidator;

// One named setting of a tree item: how it is edited, in which file versions
// it exists, its default, how it is stored in the item's XML element, how a
// number is shown and checked, and its documentation. The value itself lives
// in the item (getKavrioProperty/setKavrioProperty).
class QVKAVRIO_EXPORT KavrioProperty
{
public:
    // Editor kind offered by the property box; values are stored in code of
    // plug-ins, so they are fixed.
    enum InputType : int
    {
        InputType_lineEdit = 0,
        InputType_comboBox = 1,
        InputType_checkBox = 2,
        InputType_pushButton = 3,
        InputType_textEdit = 4,
        InputType_signalSelection = 5
    };

    // Where the item export writes the value.
    enum StorageType : int
    {
        StorageType_attribute = 0,
        StorageType_cdata = 1
    };

    enum FormatKind : int
    {
        FormatKind_default = 0,
        FormatKind_uint = 1,
        FormatKind_sint = 2,
        FormatKind_float = 3
    };

    // What a float or double property can work with beyond being a number
    // of its type, checked alike where a value is typed and where it is
    // loaded: any (inf and nan mean something, such as a limit that limits
    // nothing), finite (the item draws or computes with it), non-zero
    // (finite, and a divisor: a unit per division), positive or -1 (finite
    // and above 0, or -1 which asks the item to work the value out: a time
    // per division).
    enum NumberRule : int
    {
        NumberRule_any = 0,
        NumberRule_finite = 1,
        NumberRule_nonZero = 2,
        NumberRule_positiveOrMinusOne = 3
    };

    KavrioProperty(QString name, InputType inputType, bool enabled, QString defaultValue, bool mandatory,
                   bool omitIfDefault);
    ~KavrioProperty();

    KavrioProperty(const KavrioProperty&) = delete;
    KavrioProperty& operator=(const KavrioProperty&) = delete;

    void setInputType(InputType type) { inputType = type; }
    void setDefaultValue(QString value) { defaultValue = QVariant(value); }
    void setWritable(bool value) { writable = value; }
    void setEnabled(bool value) { enabled = value; }
    void setStorageType(StorageType type) { storageType = type; }
    void setDoc(QString text) { doc = std::move(text); }
    void setSupportedVersion(const Version& from, const Version& to);

    // True when the property exists in files of version v; an undefined v
    // sees every property. Both bounds are inclusive, an unset bound is open.
    bool isValidForVersion(const Version& v) const;

    // The documentation text followed by a line on the validator's format.
    QString getDoc() const;

    void setFormatAsUint(int base, QString formatString, int fieldWidth, QChar fillChar);
    void setFormatAsSint(int base, QString formatString, int fieldWidth, QChar fillChar);
    void setFormatAsFloat(int precision, char formatChar, QString formatString, int fieldWidth, QChar fillChar);
    void setFormatAsDefault() { formatKind = FormatKind_default; }
    void setNumberRule(NumberRule rule) { numberRule = rule; }
    NumberRule getNumberRule() const { return numberRule; }

    // The check a number held as metaType meets wherever it is typed or
    // loaded: a float or a double that of its type under the number rule, a
    // whole number that of its type's range. Null for any other value, and
    // for a whole number the property shows in a format of its own, whose
    // text is decoded rather than read as it stands.
    const QValidator* numberCheck(int metaType) const;

    // The text of a property's value wherever it is written or shown: a
    // file, the property box. A float gives the shortest text that reads
    // back to it, any other value its QVariant text.
    static QString valueText(const QVariant& value);

    // Text of a value for one-line editors, and back.
    QString encodeValue(QVariant value) const;
    QVariant decodeValue(QString text) const;

    // Takes ownership; the previous validator is deleted.
    void setValidator(QValidator* validator);
    // Uses a validator that the property does not own, such as one that
    // many items share; it must outlive the property. The previous owned
    // validator is deleted.
    void setSharedValidator(QValidator* validator);
    void setOptions(QMap<QString, QVariant> options);
    void setOptions(QStringList list);
    // The choices of a list as setOptions keeps them: each text stands for
    // itself. A table built once can share the map between properties.
    static QMap<QString, QVariant> optionsOf(const QStringList& list);

    const QMap<QString, QVariant>& getOptions() const { return options; }
    InputType getInputType() const { return inputType; }
    const Version& getSupportedFrom() const { return supportedFrom; }
    const Version& getSupportedTo() const { return supportedTo; }
    const QString& getName() const { return name; }
    const QVariant& getDefaultValue() const { return defaultValue; }
    bool isMandatory() const { return mandatory; }
    bool isWritable() const { return writable; }
    bool isOmitIfDefault() const { return omitIfDefault; }
    bool isEnabled() const { return enabled; }
    StorageType getStorageType() const { return storageType; }
    const QString& getDocText() const { return doc; }
    const QString& getFormatString() const { return formatString; }
    int getFieldWidth() const { return fieldWidth; }
    int getBase() const { return base; }
    QChar getFillChar() const { return fillChar; }
    int getPrecision() const { return precision; }
    char getFormatChar() const { return formatChar; }
    FormatKind getFormatKind() const { return formatKind; }
    QValidator* getValidator() const { return validator; }

private:
    QMap<QString, QVariant> options;
    InputType inputType;
    Version supportedFrom{-1, 0, 0};
    Version supportedTo{-1, 0, 0};
    QString name;
    QVariant defaultValue;
    bool mandatory;
    bool writable = true;
    bool omitIfDefault;
    bool enabled;
    StorageType storageType = StorageType_attribute;
    QString doc;
    QString formatString = QStringLiteral("%1");
    int fieldWidth = 0;
    int base = 10;
    QChar fillChar = QLatin1Char(' ');
    int precision = -1;
    char formatChar = 'g';
    FormatKind formatKind = FormatKind_default;
    NumberRule numberRule = NumberRule_any;
    // The validator in use; ownedValidator holds it when the property owns it.
    QValidator* validator = nullptr;
    std::unique_ptr<QValidator> ownedValidator;
};

#endif // KAVRIOPROPERTY_H
