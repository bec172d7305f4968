// The fifteen signal types and their port pairs: type facts, text to value,
// display, port conversions between every pair of types, register and field
// coupling, container addresses, bit-field auto-get.
#include "DataItemBit.h"
#include "DataItemBitfield.h"
#include "DataItemChar.h"
#include "DataItemDevice.h"
#include "DataItemFloat.h"
#include "DataItemGroup.h"
#include "DataItemRegister.h"
#include "DataItemSint16.h"
#include "DataItemSint32.h"
#include "DataItemSint64.h"
#include "DataItemSint8.h"
#include "DataItemUint16.h"
#include "DataItemUint32.h"
#include "DataItemUint64.h"
#include "DataItemUint8.h"
#include "QtPrinters.h"
#include "SignalFixtures.h"
#include "Signal_PortTyped.h"

#include <QDoubleValidator>
#include <QIntValidator>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace {

// Builds one signal from its type name as the case tables spell it. The caller owns the result,
// and a name outside the map gives null. TypeFacts checks for that, while the other tests
// dereference at once, so a misspelt type in their tables crashes instead of failing an
// expectation.
std::unique_ptr<DataItem> makeSignal(const QString& type)
{
    // Each entry holds a function rather than an object, so a lookup constructs just the one
    // signal asked for and two calls with the same name give independent instances.
    const std::map<QString, std::function<DataItem*()>> factory = {
        {"bit", [] { return new DataItemBit; }},         {"bitfield", [] { return new DataItemBitfield; }},
        {"char", [] { return new DataItemChar; }},       {"device", [] { return new DataItemDevice; }},
        {"float", [] { return new DataItemFloat; }},     {"group", [] { return new DataItemGroup; }},
        {"register", [] { return new DataItemRegister; }}, {"sint8", [] { return new DataItemSint8; }},
        {"sint16", [] { return new DataItemSint16; }},   {"sint32", [] { return new DataItemSint32; }},
        {"sint64", [] { return new DataItemSint64; }},   {"uint8", [] { return new DataItemUint8; }},
        {"uint16", [] { return new DataItemUint16; }},   {"uint32", [] { return new DataItemUint32; }},
        {"uint64", [] { return new DataItemUint64; }},
    };
    const auto it = factory.find(type);
    return std::unique_ptr<DataItem>(it == factory.end() ? nullptr : it->second());
}

// The value as a variant of its exact type.
::testing::AssertionResult sameVariant(const QVariant& actual, const QVariant& expected)
{
    // The type ids are compared first because QVariant equality converts between numeric types: an
    // int 0 and a qulonglong 0 compare equal. Without this check a getter could change the type it
    // returns and the tables would still pass.
    if (actual.userType() == expected.userType() && actual == expected)
        return ::testing::AssertionSuccess();
    // Type and text of both sides are printed, since a mismatch in type alone would otherwise show
    // two identical numbers.
    return ::testing::AssertionFailure() << actual.typeName() << '(' << actual.toString().toStdString() << ") vs "
                                         << expected.typeName() << '(' << expected.toString().toStdString() << ')';
}

// --- Type facts --------------------------------------------------------------------------

struct TypeCase
{
    // Also serves as the test name suffix, so it has to be unique in the table and hold only
    // characters that are legal in a test name.
    const char* type;
    // The ids are distinct powers of two, doubling in alphabetical order of the type names, from 1
    // for "bit" to 16384 for "uint8". That makes them usable as mask bits, and a type inserted in
    // the middle would shift the ones after it.
    int typeId;
    // Size in bits of a fresh instance. It is 0 for bit, bitfield and register, whose size is set
    // per signal, and for the pure containers.
    unsigned int dataSize;
    // Storage size of the value, which does not follow from dataSize: bit, bitfield and register
    // report 8 bytes while their size is still 0.
    unsigned int bytes;
    // Being a container and having a value are separate facts: a register is both, a group or a
    // device is only a container.
    bool container;
    bool hasValue;
    int enumColumnMask;
    // Joined by single spaces in the order of the row list in the test, so the order here matters
    // as much as the content.
    const char* enabledRows; // rows switched on among the type-dependent ones
    const char* validated;   // rows with an editor validator, with its range
};

class TypeFacts : public ::testing::TestWithParam<TypeCase>
{
};

// Checks one row of the table against a fresh signal: first the plain facts, then the property
// rows, then the ports, and last the copies and the exported text. The name is changed near the
// end, so the earlier checks see the signal in its constructed state.
TEST_P(TypeFacts, MatchTheTypeTable)
{
    const TypeCase& c = GetParam();
    std::unique_ptr<DataItem> signal = makeSignal(QString::fromLatin1(c.type));
    // An assertion rather than an expectation, because the lines below dereference the pointer.
    ASSERT_TRUE(signal);
    EXPECT_EQ(signal->getObjectType(), QString::fromLatin1(c.type));
    EXPECT_EQ(signal->getKavrioProperty(QStringLiteral("type")), QVariant(QString::fromLatin1(c.type)));
    EXPECT_EQ(int(signal->typeId), c.typeId);
    EXPECT_EQ(signal->dataSize, c.dataSize);
    EXPECT_EQ(signal->valueByteSize(), c.bytes);
    EXPECT_EQ(signal->acceptsTreeItemChilds(), c.container);
    EXPECT_EQ(signal->hasValue, c.hasValue);
    EXPECT_EQ(signal->getEnumColumnMask(), c.enumColumnMask);
    EXPECT_EQ(signal->getElementName(), QStringLiteral("var"));

    QStringList enabled;
    QStringList validated;
    // The order of this list fixes the order of both joined strings. Each of these rows must exist
    // for each type, even where it is switched off, because the property is dereferenced below
    // without a check.
    for (const char* row : {"unit", "data-size", "access", "default", "min", "max", "enum", "format"}) {
        const QString rowName = QString::fromLatin1(row);
        if (signal->isKavrioPropertyEnabled(rowName))
            enabled << rowName;
        // Validators are gathered whether or not the row is enabled, so the two lists are
        // independent: a bit has "data-size" enabled but no validator on it.
        const QValidator* validator = signal->kavrioProperty(rowName)->getValidator();
        // An integer validator is recorded with its range, for example "min:-128..127" for sint8.
        // QIntValidator limits are ints, so the upper limit of uint32 or the 64-bit types would
        // not fit in one; the table lists no validator for those types.
        if (auto* ints = qobject_cast<const QIntValidator*>(validator))
            validated << QStringLiteral("%1:%2..%3").arg(rowName).arg(ints->bottom()).arg(ints->top());
        else if (qobject_cast<const QDoubleValidator*>(validator))
            validated << rowName + QStringLiteral(":float");
    }
    EXPECT_EQ(enabled.join(QLatin1Char(' ')), QString::fromLatin1(c.enabledRows));
    EXPECT_EQ(validated.join(QLatin1Char(' ')), QString::fromLatin1(c.validated));

    // Containers make no ports; every other type makes a pair of its own.
    RecordingOwner owner(QStringLiteral("owner"));
    // The test owns both ports. The owner is declared before them and so outlives them when the
    // scope ends.
    std::unique_ptr<Signal_PortIn> in(signal->createInputPort(&owner));
    std::unique_ptr<Signal_PortOut> out(signal->createOutputPort(&owner));
    // The register is the exception among containers: it takes children but has a value of its own
    // to read and write, so it makes ports too.
    EXPECT_EQ(in == nullptr, c.container && c.typeId != DataItem::TypeId_register);
    // The pair is complete or absent; a type with only one direction fails here.
    EXPECT_EQ(out == nullptr, in == nullptr);
    if (in) {
        EXPECT_EQ(in->getOwner(), &owner);
    }

    // A fresh instance of the same class, and a clone that keeps the settings.
    std::unique_ptr<AbstractTreeItem> instance(signal->createInstance());
    EXPECT_EQ(instance->getObjectType(), signal->getObjectType());
    // The expected class name is the type with its first letter raised, so "uint8" must give
    // "DataItemUint8". The meta-object reports the nearest class that declares Q_OBJECT, so a
    // subclass without the macro would show its base's name here.
    EXPECT_EQ(QString::fromLatin1(dynamic_cast<QObject*>(instance.get())->metaObject()->className()),
              QStringLiteral("DataItem") + QString::fromLatin1(c.type).left(1).toUpper() + QString::fromLatin1(c.type).mid(1));
    // The name is set before cloning, so a clone that merely constructs a new object of the same
    // class does not pass.
    signal->setKavrioProperty(QStringLiteral("name"), QStringLiteral("copied"));
    std::unique_ptr<DataItem> copy(signal->clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->name, QStringLiteral("copied"));

    // Only the types whose size does not follow from the type write it.
    const QString text = signal->exportToText(Version(2, 38, 0));
    // A fixed-width type would only repeat what its type already says, so sint16 must not write
    // its 16. Bit, bitfield and register write the attribute even at size 0, as here.
    EXPECT_EQ(text.contains(QStringLiteral("data-size=")), c.typeId == DataItem::TypeId_bit
                                                               || c.typeId == DataItem::TypeId_bitfield
                                                               || c.typeId == DataItem::TypeId_register)
        << text.toStdString();
    // This property triggers an action and holds no state, so it must not end up in a saved file.
    EXPECT_FALSE(text.contains(QStringLiteral("send-get-request")));
}

// One row for each of the fifteen types. The lambda names the tests after the type. A new type
// needs a row here, an entry in makeSignal and a place in the child type list of the containers.
INSTANTIATE_TEST_SUITE_P(
    Types, TypeFacts,
    ::testing::Values(
        TypeCase{"bit", 1, 0, 8, false, true, 23, "data-size access default enum format", ""},
        TypeCase{"bitfield", 2, 0, 8, false, true, 23, "data-size access default enum format", "data-size:0..64"},
        TypeCase{"char", 4, 8, 1, false, true, 0, "access", ""},
        TypeCase{"device", 8, 0, 0, true, false, 0, "access", ""},
        TypeCase{"float", 16, 32, 4, false, true, 0, "unit access default min max",
                 "default:float min:float max:float"},
        TypeCase{"group", 32, 0, 0, true, false, 0, "access", ""},
        TypeCase{"register", 64, 0, 8, true, true, 0, "data-size access default format", "data-size:0..64"},
        TypeCase{"sint16", 128, 16, 2, false, true, 0, "unit access default min max",
                 "default:-32768..32767 min:-32768..32767 max:-32768..32767"},
        TypeCase{"sint32", 256, 32, 4, false, true, 0, "unit access default min max",
                 "default:-2147483648..2147483647 min:-2147483648..2147483647 max:-2147483648..2147483647"},
        TypeCase{"sint64", 512, 64, 8, false, true, 0, "unit access default min max", ""},
        TypeCase{"sint8", 1024, 8, 1, false, true, 0, "unit access default min max",
                 "default:-128..127 min:-128..127 max:-128..127"},
        TypeCase{"uint16", 2048, 16, 2, false, true, 23, "unit access default min max enum format",
                 "default:0..65535 min:0..65535 max:0..65535"},
        TypeCase{"uint32", 4096, 32, 4, false, true, 23, "unit access default min max enum format", ""},
        TypeCase{"uint64", 8192, 64, 8, false, true, 23, "unit access default min max enum format", ""},
        TypeCase{"uint8", 16384, 8, 1, false, true, 23, "unit access default min max enum format",
                 "default:0..255 min:0..255 max:0..255"}),
    [](const ::testing::TestParamInfo<TypeCase>& info) { return std::string(info.param.type); });

// Pins the nesting rules: groups and devices take fourteen types, registers take bitfields and
// nothing else. String lists compare in order, so the order in which the types are offered is
// pinned along with the set.
TEST(TypedSignals, ContainersAcceptWhatTheyMayHold)
{
    const QStringList everyTypeButBitfield{"bit",    "char",   "device", "float",  "group",  "register", "sint8",
                                           "sint16", "sint32", "sint64", "uint8",  "uint16", "uint32",   "uint64"};
    EXPECT_EQ(DataItemGroup().getAcceptedChildTypes(), everyTypeButBitfield);
    EXPECT_EQ(DataItemDevice().getAcceptedChildTypes(), everyTypeButBitfield);
    EXPECT_EQ(DataItemRegister().getAcceptedChildTypes(), QStringList{"bitfield"});
}

// --- Text to value --------------------------------------------------------------------------

struct TextCase
{
    const char* type;
    const char* text;
    // Left invalid for a type that has no default to give, such as char or group.
    QVariant value; // of the exact type getDefault gives
};

class TextToValue : public ::testing::TestWithParam<TextCase>
{
};

// Feeds the same text to the default, the minimum and the maximum, which must turn it into the
// same value. The default is set through its property and read back both directly and through the
// property, so the two routes cannot drift apart.
TEST_P(TextToValue, DefaultMinimumAndMaximumParseAlike)
{
    const TextCase& c = GetParam();
    std::unique_ptr<DataItem> signal = makeSignal(QString::fromLatin1(c.type));
    signal->setKavrioProperty(QStringLiteral("default"), QString::fromLatin1(c.text));
    EXPECT_TRUE(sameVariant(signal->getDefault(), c.value));
    EXPECT_TRUE(sameVariant(signal->getKavrioProperty(QStringLiteral("default")), c.value));
    // A register derives its limits from its size instead of from text, and for char this test
    // looks at the default alone.
    if (signal->typeId == DataItem::TypeId_register || signal->typeId == DataItem::TypeId_char)
        return;
    signal->setMinimum(QString::fromLatin1(c.text));
    signal->setMaximum(QString::fromLatin1(c.text));
    EXPECT_TRUE(sameVariant(signal->getMinimum(), c.value));
    EXPECT_TRUE(sameVariant(signal->getMaximum(), c.value));
    // Holds for unreadable text as well: "abc" still leaves a scalar 0. It also holds for the
    // group, although its getter gives an invalid variant.
    EXPECT_TRUE(signal->defaultValue.isScalar());
}

// Excess bits are cut to the width: "300" is 0x12C, whose low byte 0x2C is 44, and "200" in sint8
// is 200 - 256 = -56. Text that cannot be read gives 0, which covers "-1" for unsigned types, so
// it does not become 255, and an upper-case "0X" prefix. The 64-bit types have no wider range to
// cut from, so one past their maximum gives 0, while 2147483648 in sint32 wraps to the minimum.
INSTANTIATE_TEST_SUITE_P(
    Table, TextToValue,
    ::testing::Values(
        TextCase{"uint8", "300", 44}, TextCase{"uint8", "0x1FF", 255}, TextCase{"uint8", "0b101", 5},
        TextCase{"uint8", "-1", 0}, TextCase{"uint8", "abc", 0}, TextCase{"uint8", " 7 ", 7},
        TextCase{"uint16", "-1", 0}, TextCase{"uint16", "65537", 1}, TextCase{"uint16", "0xFFFF", 65535},
        TextCase{"uint32", "0xFFFFFFFF", QVariant(uint(0xFFFFFFFFu))}, TextCase{"uint32", "4294967296", QVariant(uint(0))},
        TextCase{"uint64", "18446744073709551615", QVariant(qulonglong(~0ULL))},
        TextCase{"uint64", "18446744073709551616", QVariant(qulonglong(0))},
        TextCase{"sint8", "-1", -1}, TextCase{"sint8", "200", -56}, TextCase{"sint8", "0x80", -128},
        TextCase{"sint8", "0X10", 0}, TextCase{"sint16", "-1", -1}, TextCase{"sint16", "40000", -25536},
        TextCase{"sint32", "-2147483648", std::numeric_limits<int>::min()},
        TextCase{"sint32", "2147483648", std::numeric_limits<int>::min()},
        TextCase{"sint64", "-9223372036854775808", QVariant(qlonglong(std::numeric_limits<qint64>::min()))},
        TextCase{"sint64", "0x7FFFFFFFFFFFFFFF", QVariant(qlonglong(std::numeric_limits<qint64>::max()))},
        TextCase{"sint64", "9223372036854775808", QVariant(qlonglong(0))},
        TextCase{"float", "1e3", QVariant(1000.0f)}, TextCase{"float", "-2.25", QVariant(-2.25f)},
        TextCase{"float", "abc", QVariant(0.0f)}, TextCase{"bit", "0x1F", QVariant(qulonglong(31))},
        TextCase{"bitfield", "0b11", QVariant(qulonglong(3))}, TextCase{"register", "0xA5", QVariant(qulonglong(165))},
        TextCase{"char", "A", QVariant()}, TextCase{"group", "5", QVariant()}));

// Setting a default replaces only the bytes of the type's own width: 0xAB00 with 0x12 written over
// it becomes 0xAB12. Code that reads the raw value therefore has to cut it to the width itself, as
// the typed getters do.
TEST(TypedSignals, NarrowTypesKeepTheBytesAboveTheirWidth)
{
    DataItemUint8 signal;
    signal.defaultValue.setValue(0xAB00);
    signal.setDefault(QStringLiteral("0x12"));
    EXPECT_EQ(signal.defaultValue.value(), 0xAB12u);
}

// The limits of a register come from its size alone: the minimum is 0 and the maximum is 2 to the
// power of the size, minus 1. Texts set for "min" and "max" have no effect.
TEST(TypedSignals, RegisterLimitsFollowItsSize)
{
    DataItemRegister reg;
    reg.setKavrioProperty(QStringLiteral("min"), QStringLiteral("5"));
    reg.setKavrioProperty(QStringLiteral("max"), QStringLiteral("5"));
    // The minimum is a plain int while the maximum is a qulonglong; sameVariant makes that
    // difference part of the contract.
    EXPECT_TRUE(sameVariant(reg.getMinimum(), 0));
    EXPECT_TRUE(sameVariant(reg.getMaximum(), QVariant(qulonglong(0))));
    // Twelve bits give 4096 - 1 = 4095.
    reg.setKavrioProperty(QStringLiteral("data-size"), QStringLiteral("12"));
    EXPECT_TRUE(sameVariant(reg.getMaximum(), QVariant(qulonglong(4095))));
    // Sizes outside 0 to 64 are refused and the previous size stays, here 12, for 65 as well as
    // for -1. Clamping to the nearest bound would give 64 or 0 and fail.
    reg.setKavrioProperty(QStringLiteral("data-size"), QStringLiteral("65"));
    EXPECT_EQ(reg.dataSize, 12u);
    reg.setKavrioProperty(QStringLiteral("data-size"), QStringLiteral("-1"));
    EXPECT_EQ(reg.dataSize, 12u);
    // The upper edge needs its own case, since shifting a 64-bit one by 64 is undefined in C++.
    // The result has to be all ones.
    reg.setKavrioProperty(QStringLiteral("data-size"), QStringLiteral("64"));
    EXPECT_TRUE(sameVariant(reg.getMaximum(), QVariant(qulonglong(~0ULL))));

    // Types with a fixed width ignore the property, while a bit takes the size it is given.
    DataItemUint8 fixed;
    fixed.setKavrioProperty(QStringLiteral("data-size"), QStringLiteral("16"));
    EXPECT_EQ(fixed.dataSize, 8u);
    DataItemBit bit;
    bit.setKavrioProperty(QStringLiteral("data-size"), QStringLiteral("3"));
    EXPECT_EQ(bit.dataSize, 3u);
}

// --- Display ----------------------------------------------------------------------------------

struct DisplayCase
{
    // Names the test. The type cannot do so here, because several rows share one.
    const char* label;
    const char* type;
    // Switches the "enum" property on. Whether the type pays attention to it is part of what the
    // rows check.
    bool enumeration;
    const char* format;
    // Must be null for a type without an output port, such as the group, because the test connects
    // the port it gets as soon as there is text to write.
    const char* written; // null: nothing written, the model value stays invalid
    QVariant shown;
};

class DisplayValue : public ::testing::TestWithParam<DisplayCase>
{
};

// Sets up enumeration and format, writes the text through a real output port and compares what the
// signal displays afterwards.
TEST_P(DisplayValue, ShowsTheModelValueAsTheTypeSays)
{
    const DisplayCase& c = GetParam();
    std::unique_ptr<DataItem> signal = makeSignal(QString::fromLatin1(c.type));
    // The entry's value text is shown, never its title.
    signal->getEnum().add(1, QStringLiteral("ON"), QStringLiteral("Switched on"), QString());
    // The entry for 1 is added to each type, so a signed type or a register that shows plain "1"
    // has ignored an existing entry rather than failed to find one.
    signal->setKavrioProperty(QStringLiteral("enum"), c.enumeration);
    signal->setKavrioProperty(QStringLiteral("format"), QString::fromLatin1(c.format));
    // Switched on before the write, so that it is already in force when the value arrives.
    signal->setKavrioProperty(QStringLiteral("model-update-value-enabled"), true);
    if (c.written) {
        RecordingOwner owner(QStringLiteral("owner"));
        std::unique_ptr<Signal_PortOut> out(signal->createOutputPort(&owner));
        ASSERT_TRUE(out->setConnection(signal.get()));
        out->setValue(QString::fromLatin1(c.written));
        // Detached before the port and its owner go out of scope. The display is read after that,
        // so it has to come from what the signal keeps and not from the connection.
        out->setConnection(nullptr);
    }
    EXPECT_TRUE(sameVariant(signal->getDisplayValue(), c.shown));
}

// A matching enum entry wins over the format. Without a match the value is shown as a bare int 2,
// not as "0x2", although the format is hex. Signed types ignore the format, so -1 in sint16 stays
// "-1", and a register ignores the enumeration but follows the format. A float shows eight
// significant digits in "0.33333334". A char shows a null QChar whether or not text was written,
// and the other types in the table show an invalid variant until something is written.
INSTANTIATE_TEST_SUITE_P(
    Table, DisplayValue,
    ::testing::Values(
        DisplayCase{"uint8Enum", "uint8", true, "default", "1", QStringLiteral("ON")},
        DisplayCase{"uint8EnumMiss", "uint8", true, "hex", "2", 2},
        DisplayCase{"uint8Hex", "uint8", false, "hex", "2", QStringLiteral("0x2")},
        DisplayCase{"uint8HexFF", "uint8", false, "hex", "255", QStringLiteral("0xFF")},
        DisplayCase{"uint8Decimal", "uint8", false, "default", "255", QStringLiteral("255")},
        DisplayCase{"uint8Invalid", "uint8", true, "hex", nullptr, QVariant()},
        DisplayCase{"uint32Hex", "uint32", false, "hex", "0xDEADBEEF", QStringLiteral("0xDEADBEEF")},
        DisplayCase{"uint64Decimal", "uint64", false, "default", "18446744073709551615",
                    QStringLiteral("18446744073709551615")},
        DisplayCase{"bitHexAllOnes", "bit", false, "hex", "0xFFFFFFFFFFFFFFFF", QStringLiteral("0xFFFFFFFFFFFFFFFF")},
        DisplayCase{"bitfieldEnum", "bitfield", true, "default", "1", QStringLiteral("ON")},
        DisplayCase{"sint16Hex", "sint16", false, "hex", "-1", QStringLiteral("-1")},
        DisplayCase{"sint8IgnoresEnum", "sint8", true, "default", "1", QStringLiteral("1")},
        DisplayCase{"sint64", "sint64", false, "hex", "-9223372036854775808",
                    QStringLiteral("-9223372036854775808")},
        DisplayCase{"floatThird", "float", false, "default", "0.3333333333", QStringLiteral("0.33333334")},
        DisplayCase{"floatInvalid", "float", false, "default", nullptr, QVariant()},
        DisplayCase{"registerHex", "register", true, "hex", "165", QStringLiteral("0xA5")},
        DisplayCase{"registerIgnoresEnum", "register", true, "default", "1", QStringLiteral("1")},
        DisplayCase{"charInvalid", "char", false, "default", nullptr, QVariant(QChar())},
        DisplayCase{"charText", "char", false, "default", "A", QVariant(QChar())},
        DisplayCase{"group", "group", false, "default", nullptr, QVariant()}),
    [](const ::testing::TestParamInfo<DisplayCase>& info) { return std::string(info.param.label); });

// Checks how a raw 64-bit value is read as each type: cut to the width, then sign-extended for
// signed types. 0x1FF in uint8 is 255, 0x8000 in sint16 is -32768 and 0x141 in char is 0x41. A
// float takes the low 32 bits as its bit pattern, so 0x3FC00000 is 1.5 and not a large number. A
// device has no value and gives an int 0 whatever is stored.
TEST(TypedSignals, GetValueGivesTheCurrentValueInTheTypesVariant)
{
    struct Case
    {
        const char* type;
        // Wider than the type in several rows on purpose, so that missing masking shows.
        quint64 raw;
        QVariant value;
    };
    const Case cases[] = {
        {"uint8", 0x1FF, 255},
        {"uint16", 0xFFFFF, 65535},
        {"uint32", 0x1FFFFFFFF, QVariant(uint(0xFFFFFFFFu))},
        {"sint8", 0xFF, -1},
        {"sint16", 0x8000, -32768},
        {"sint32", 0xFFFFFFFF, -1},
        {"sint64", ~0ULL, QVariant(qlonglong(-1))},
        {"char", 0x141, 0x41},
        {"float", 0x3FC00000, QVariant(1.5f)},
        {"register", 0xA5, QVariant(qulonglong(0xA5))},
        {"device", 7, 0},
    };
    for (const Case& c : cases) {
        std::unique_ptr<DataItem> signal = makeSignal(QString::fromLatin1(c.type));
        // Written straight into the signal, without a port, because a port would already cut the
        // value to its width.
        signal->currentValue.setValue(c.raw);
        EXPECT_TRUE(sameVariant(signal->getValue(), c.value)) << c.type;
    }
}

// --- Ports ------------------------------------------------------------------------------------

// Journals the receivers as "u 255", "s -1", "f 3.9", "b abc", with "echo"
// or "default" in front where they apply.
class PortProbe : public Signal_PortOwner
{
public:
    PortProbe()
        : Signal_PortOwner(UpdateRule_onNewData, false)
    {
    }
    // The tests attach ports themselves with setConnection, so these overrides have nothing to do
    // and report no connection made or undone.
    bool connectInput(DataItem*) override { return false; }
    bool connectOutput(DataItem*) override { return false; }
    bool disconnectInput(DataItem*) override { return false; }
    bool disconnectOutput(DataItem*) override { return false; }
    void reload() override {}
    QString name() const override { return QStringLiteral("probe"); }
    int inputPortBufferDepth() override { return 0; }
    // The overload that gets called is part of the result: the letter in front tells whether the
    // port delivered the value as unsigned, signed, float or bytes, which the number alone would
    // not show.
    void receiveValue(Signal_PortIn* port, quint64 value, bool) override { note(port, QStringLiteral("u %1").arg(value)); }
    void receiveValue(Signal_PortIn* port, qint64 value, bool) override { note(port, QStringLiteral("s %1").arg(value)); }
    void receiveValue(Signal_PortIn* port, float value, bool) override
    {
        // Nine significant digits are enough to tell any two floats apart, which is why 3.9f
        // appears as 3.9000001. The cast picks the double overload of arg, which takes the format
        // and the precision.
        note(port, QStringLiteral("f %1").arg(double(value), 0, 'g', 9));
    }
    void receiveValue(Signal_PortIn* port, QByteArray bytes) override
    {
        // An empty array still leaves an entry, "b " with nothing after it. That differs from no
        // call at all, which leaves the journal untouched.
        note(port, QStringLiteral("b ") + QString::fromUtf8(bytes));
    }
    // Defaults arrive without a port, so they bypass note and cannot be told apart by direction. A
    // probe behind two ports of one signal gets the entry twice.
    void receiveDefault(quint64 value) override { journal << QStringLiteral("default u %1").arg(value); }
    void receiveDefault(qint64 value) override { journal << QStringLiteral("default s %1").arg(value); }
    void receiveDefault(float value) override
    {
        journal << QStringLiteral("default f %1").arg(double(value), 0, 'g', 9);
    }
    // The form without a value, which the char type uses in place of a typed default.
    void receiveDefault() override { journal << QStringLiteral("default"); }

    // Gives an empty string when nothing was received, so a table can expect silence by writing
    // "".
    QString last() const { return journal.isEmpty() ? QString() : journal.last(); }

    // Shared by all ports that have this probe as owner, in order of arrival. Tests that must tell
    // signals apart use one probe for each.
    QStringList journal;

private:
    void note(Signal_PortIn* port, const QString& text)
    {
        // A null port marks a value coming back to its writer; a delivery to a reader names its
        // input port.
        journal << (port ? text : QStringLiteral("echo ") + text);
    }
};

using Native = std::function<void(Signal_PortOut*, Signal_Data&)>;

// These helpers fix the overload of toSignalData by the parameter type. A bare literal in the
// table would be an int and could select another overload or be ambiguous, so fromU(65) and
// fromS(65) state which path is tested.
Native fromU(quint64 v)
{
    return [v](Signal_PortOut* port, Signal_Data& data) { port->toSignalData(v, data); };
}
Native fromS(qint64 v)
{
    return [v](Signal_PortOut* port, Signal_Data& data) { port->toSignalData(v, data); };
}
// Kept apart from the integer helpers because bool has an overload of its own, which must give 1
// or 0 in each numeric type.
Native fromB(bool v)
{
    return [v](Signal_PortOut* port, Signal_Data& data) { port->toSignalData(v, data); };
}
Native fromF(float v)
{
    return [v](Signal_PortOut* port, Signal_Data& data) { port->toSignalData(v, data); };
}
// Captures the pointer and not the characters, so the text has to outlive the test case; the
// string literals in the table do. It is decoded as Latin-1, so the single byte \xe4 becomes one
// character and leaves a char port as two UTF-8 bytes.
Native fromT(const char* text)
{
    return [text](Signal_PortOut* port, Signal_Data& data) { port->toSignalData(QString::fromLatin1(text), data); };
}

struct ConversionCase
{
    const char* label;
    const char* outType; // the writing port
    Native native;
    const char* inType; // the reading port
    // In the notation of PortProbe and encoded in UTF-8, unlike the text given to fromT.
    const char* received;
};

class PortConversion : public ::testing::TestWithParam<ConversionCase>
{
};

// A native value goes through one type's output port into a record and out
// of another (or the same) type's input port.
TEST_P(PortConversion, ConvertsThroughTheRecord)
{
    const ConversionCase& c = GetParam();
    // Declared before the ports, which keep it as their owner, so that it is destroyed after them.
    PortProbe probe;
    // The signals serve only to create ports of the right type. The ports are never connected, so
    // what is tested is the conversion into and out of the record and not the signal's own
    // handling.
    std::unique_ptr<DataItem> outSignal = makeSignal(QString::fromLatin1(c.outType));
    std::unique_ptr<DataItem> inSignal = makeSignal(QString::fromLatin1(c.inType));
    std::unique_ptr<Signal_PortOut> out(outSignal->createOutputPort(&probe));
    std::unique_ptr<Signal_PortIn> in(inSignal->createInputPort(&probe));
    Signal_Data data;
    c.native(out.get(), data);
    // The record is the sole link between the two sides: the reader sees the stored bits and the
    // kind, not the type of the writer.
    in->dispatchToOwner(data, true);
    EXPECT_EQ(probe.last(), QString::fromUtf8(c.received));
}

const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

// A writer stores its own width without extending the sign, so -1 from sint16 is 65535 to a sint32
// reader. 0x123456789 in uint32 keeps 0x23456789, which is 591751049. Float bits reach an integer
// reader unchanged: 1.5 is 0x3FC00000, or 1069547520. For floats written to integers, 70000 -
// 65536 = 4464, while 1e10 in uint32 first fits 64 bits and then loses twice 4294967296, leaving
// 1410065408. A byte array reaches a numeric reader as bytes, because the kind of the record
// decides and not the reader.
INSTANTIATE_TEST_SUITE_P(
    Table, PortConversion,
    ::testing::Values(
        // Width, sign and extension.
        ConversionCase{"u64IntoUint8", "uint64", fromU(0x1FF), "uint8", "u 255"},
        ConversionCase{"u8IntoSint8", "uint8", fromU(0xFF), "sint8", "s -1"},
        ConversionCase{"u8IntoUint16", "uint8", fromU(0xFF), "uint16", "u 255"},
        ConversionCase{"minusOneUint16", "uint16", fromS(-1), "uint16", "u 65535"},
        ConversionCase{"minusOneSint16", "sint16", fromS(-1), "sint16", "s -1"},
        ConversionCase{"minusOneSint16IntoSint32", "sint16", fromS(-1), "sint32", "s 65535"},
        ConversionCase{"sint32IntoSint64", "sint32", fromS(-2), "sint64", "s 4294967294"},
        ConversionCase{"sint64IntoUint64", "sint64", fromS(-1), "uint64", "u 18446744073709551615"},
        ConversionCase{"uint32Cut", "uint32", fromU(0x123456789), "uint32", "u 591751049"},
        ConversionCase{"bitAllBits", "bit", fromU(~0ULL), "bit", "u 18446744073709551615"},
        ConversionCase{"registerIntoBitfield", "register", fromU(0xA5), "bitfield", "u 165"},
        ConversionCase{"uint8IntoChar", "uint8", fromU(65), "char", "b "},
        // Bool.
        ConversionCase{"trueUint8", "uint8", fromB(true), "uint8", "u 1"},
        ConversionCase{"trueSint64", "sint64", fromB(true), "sint64", "s 1"},
        ConversionCase{"trueFloat", "float", fromB(true), "float", "f 1"},
        ConversionCase{"falseBit", "bit", fromB(false), "bit", "u 0"},
        // Float into integers: truncation toward zero, wrap to the width.
        ConversionCase{"floatSint8", "sint8", fromF(3.9f), "sint8", "s 3"},
        ConversionCase{"floatFloat", "float", fromF(3.9f), "float", "f 3.9000001"},
        ConversionCase{"negativeSint32", "sint32", fromF(-3.9f), "sint32", "s -3"},
        ConversionCase{"wrapUint8", "uint8", fromF(300.7f), "uint8", "u 44"},
        ConversionCase{"negativeUint8", "uint8", fromF(-1.0f), "uint8", "u 255"},
        // The intermediate type is wider than the port: 16 bits for 8-bit
        // ports, 32 for uint16, so these wrap instead of saturating.
        ConversionCase{"wrapSint8", "sint8", fromF(200.0f), "sint8", "s -56"},
        ConversionCase{"wrapUint16", "uint16", fromF(70000.0f), "uint16", "u 4464"},
        ConversionCase{"negativeUint64", "uint64", fromF(-1.0f), "uint64", "u 18446744073709551615"},
        // ... and outside the intermediate type: saturated there first.
        ConversionCase{"hugeSint32", "sint32", fromF(1e10f), "sint32", "s 2147483647"},
        ConversionCase{"hugeNegativeSint16", "sint16", fromF(-1e6f), "sint16", "s -32768"},
        ConversionCase{"hugeUint8", "uint8", fromF(1e6f), "uint8", "u 255"},
        ConversionCase{"hugeUint32", "uint32", fromF(1e10f), "uint32", "u 1410065408"},
        ConversionCase{"uint64FromTwoTo63", "uint64", fromF(9223372036854775808.0f), "uint64",
                       "u 9223372036854775808"},
        ConversionCase{"uint64Above", "uint64", fromF(3e19f), "uint64", "u 18446744073709551615"},
        ConversionCase{"sint64Infinity", "sint64", fromF(-inf), "sint64", "s -9223372036854775808"},
        ConversionCase{"nanSint32", "sint32", fromF(nan), "sint32", "s 0"},
        ConversionCase{"nanUint64", "register", fromF(nan), "register", "u 0"},
        // Integers into float.
        ConversionCase{"unsignedIntoFloat", "float", fromU(~0ULL), "float", "f 1.84467441e+19"},
        ConversionCase{"signedIntoFloat", "float", fromS(-5), "float", "f -5"},
        ConversionCase{"floatBitsIntoUint32", "float", fromF(1.5f), "uint32", "u 1069547520"},
        // Text.
        ConversionCase{"textHexUint16", "uint16", fromT("0x10"), "uint16", "u 16"},
        ConversionCase{"textNegativeUint8", "uint8", fromT("-1"), "uint8", "u 0"},
        ConversionCase{"textNegativeSint8", "sint8", fromT("-1"), "sint8", "s -1"},
        ConversionCase{"textWideSint8", "sint8", fromT("200"), "sint8", "s -56"},
        ConversionCase{"textGarbage", "uint32", fromT("abc"), "uint32", "u 0"},
        ConversionCase{"textFloat", "float", fromT("1e3"), "float", "f 1000"},
        ConversionCase{"textFloatGarbage", "float", fromT("x"), "float", "f 0"},
        ConversionCase{"textChar", "char", fromT("abc"), "char", "b abc"},
        ConversionCase{"textCharUtf8", "char", fromT("\xe4"), "char", "b \xc3\xa4"},
        ConversionCase{"textCharIntoUint8", "char", fromT("abc"), "uint8", "b abc"},
        // A char port ignores numbers: the record stays an empty byte array.
        ConversionCase{"numberIntoChar", "char", fromU(5), "char", "b "},
        ConversionCase{"boolIntoCharIntoFloat", "char", fromB(true), "float", "b "}),
    [](const ::testing::TestParamInfo<ConversionCase>& info) { return std::string(info.param.label); });

// Sends a prepared record back to the writer and then resets the signal, checking that both speak
// the type of the port: 0xFF is -1 for sint8 but 255 for sint16. As a float the same bits are a
// tiny denormal number, about 3.57e-43.
TEST(TypedPorts, EchoAndResetSpeakTheTypeOfThePort)
{
    struct Case
    {
        const char* type;
        const char* defaultText;
        // Empty for char, whose port stays silent when the record holds a number.
        const char* echoed; // of a record holding 0xFF
        const char* resetDefault;
    };
    const Case cases[] = {
        {"uint8", "0x1FF", "echo u 255", "default u 255"},
        {"sint8", "-2", "echo s -1", "default s -2"},
        {"sint16", "-2", "echo s 255", "default s -2"},
        {"uint64", "7", "echo u 255", "default u 7"},
        {"float", "2.5", "echo f 3.57331108e-43", "default f 2.5"},
        {"char", "x", "", "default"},
    };
    for (const Case& c : cases) {
        PortProbe probe;
        std::unique_ptr<DataItem> signal = makeSignal(QString::fromLatin1(c.type));
        signal->setDefault(QString::fromLatin1(c.defaultText));
        std::unique_ptr<Signal_PortOut> out(signal->createOutputPort(&probe));
        std::unique_ptr<Signal_PortIn> in(signal->createInputPort(&probe));
        // Both ports share one probe, so the reset below is heard once through each.
        ASSERT_TRUE(out->setConnection(signal.get()));
        ASSERT_TRUE(in->setConnection(signal.get()));
        Signal_Data data;
        // The kind is set explicitly because ports choose by it: a char port drops scalars and
        // passes byte arrays on.
        data.setKind(Signal_Data::Kind_scalar);
        data.setValue(0xFF);
        out->echo(data);
        EXPECT_EQ(probe.last(), QString::fromLatin1(c.echoed)) << c.type;
        // The owner can switch echoes off while it is connected, and the port has to respect that
        // on the next call. The journal is cleared first, so an empty one proves silence.
        probe.echoEnabled = false;
        probe.journal.clear();
        out->echo(data);
        EXPECT_TRUE(probe.journal.isEmpty()) << c.type;

        // Two identical entries are expected, one for the input and one for the output port.
        // Echoes are still off here, so the setting must not hold back defaults.
        signal->reset();
        EXPECT_EQ(probe.journal, (QStringList{QString::fromLatin1(c.resetDefault), QString::fromLatin1(c.resetDefault)}))
            << c.type;
        in->setConnection(nullptr);
        out->setConnection(nullptr);
    }
}

// The counterpart to the empty char row above: a text write makes a byte array, which does come
// back to its writer. The comparison with the whole journal also proves that it comes back once.
TEST(TypedPorts, CharWritersHearOnlyByteArrayEchoes)
{
    DataItemChar signal;
    PortProbe probe;
    Signal_PortOutChar out(&probe);
    ASSERT_TRUE(out.setConnection(&signal));
    out.setValue(QStringLiteral("hi"));
    EXPECT_EQ(probe.journal, QStringList{"echo b hi"});
    out.setConnection(nullptr);
}

// --- Register and fields --------------------------------------------------------------------------

struct TypedTree
{
    TypedTree()
    {
        root.setTreeItemScopeRoot(true);
    }
    // Adds a named child below the given parent. The properties are set before the item joins the
    // tree. The tests use the returned pointer without deleting it.
    template <class T>
    T* add(DataItem* parent, const char* signalName, quint64 offset = 0, unsigned int bits = 0)
    {
        auto* signal = new T;
        signal->setKavrioProperty(QStringLiteral("name"), QString::fromLatin1(signalName));
        signal->setKavrioProperty(QStringLiteral("offset"), QVariant(qulonglong(offset)));
        // A width of 0 means that the property is left alone. Types with a fixed width would
        // ignore it anyway, and a bitfield or register stays at its initial 0.
        if (bits)
            signal->setKavrioProperty(QStringLiteral("data-size"), bits);
        // Fails the calling test when the parent refuses the child, for example a bitfield placed
        // directly in a group.
        EXPECT_TRUE(signal->setTreeItemParent(parent, -1));
        return signal;
    }
    DataItemGroup root;
};

// Three fields cover a 16-bit register without gaps: bits 0 to 3, 4 to 11 and 12 to 15. One write
// goes in through the register and one through a field, and both sides must agree after each.
TEST(TypedRegister, RegisterAndFieldsStayInStepBothWays)
{
    TypedTree tree;
    auto* reg = tree.add<DataItemRegister>(&tree.root, "reg", 0, 16);
    auto* low = tree.add<DataItemBitfield>(reg, "low", 0, 4);
    auto* mid = tree.add<DataItemBitfield>(reg, "mid", 4, 8);
    auto* top = tree.add<DataItemBitfield>(reg, "top", 12, 4);
    // One probe for each reader, so that the journals show who was told and how often. The two
    // writing ports share a probe whose echoes are off.
    PortProbe regProbe, lowProbe, midProbe, topProbe, writer;
    writer.echoEnabled = false;
    std::unique_ptr<Signal_PortIn> regIn(reg->createInputPort(&regProbe));
    std::unique_ptr<Signal_PortIn> lowIn(low->createInputPort(&lowProbe));
    std::unique_ptr<Signal_PortIn> midIn(mid->createInputPort(&midProbe));
    std::unique_ptr<Signal_PortIn> topIn(top->createInputPort(&topProbe));
    std::unique_ptr<Signal_PortOut> regOut(reg->createOutputPort(&writer));
    std::unique_ptr<Signal_PortOut> midOut(mid->createOutputPort(&writer));
    regIn->setConnection(reg);
    lowIn->setConnection(low);
    midIn->setConnection(mid);
    topIn->setConnection(top);
    regOut->setConnection(reg);
    midOut->setConnection(mid);

    // 0xBEEF splits into 0xF for low, 0xEE for mid and 0xB for top. The readers of the fields have
    // to be told as well, not just the stored values changed.
    regOut->setValue(QStringLiteral("0xBEEF"));
    EXPECT_EQ(regProbe.last(), QStringLiteral("u 48879"));
    EXPECT_EQ(low->getValue(), QVariant(qulonglong(0xF)));
    EXPECT_EQ(mid->getValue(), QVariant(qulonglong(0xEE)));
    EXPECT_EQ(top->getValue(), QVariant(qulonglong(0xB)));
    EXPECT_EQ(topProbe.last(), QStringLiteral("u 11"));

    // Only bits 4 to 11 change: 0xBEEF becomes 0xB12F, which is 45359. The neighbouring digits B
    // and F must survive the write.
    midOut->setValue(QStringLiteral("0x12"));
    EXPECT_EQ(reg->getValue(), QVariant(qulonglong(0xB12F)));
    EXPECT_EQ(regProbe.last(), QStringLiteral("u 45359"));
    EXPECT_EQ(midProbe.last(), QStringLiteral("u 18"));
    // The other fields are not written again by a field write.
    EXPECT_EQ(lowProbe.journal.size(), 1);

    // Detached while both the signals and the probes still exist.
    for (auto* port : {regIn.get(), lowIn.get(), midIn.get(), topIn.get()})
        port->setConnection(nullptr);
    regOut->setConnection(nullptr);
    midOut->setConnection(nullptr);
}

// With no fields the register reports its own access, here 0 for "none". Once it has fields theirs
// count: one that can only be read and one that can only be written combine to 3, although the
// register itself still says "none".
TEST(TypedRegister, AccessIsTheUnionOfTheFields)
{
    TypedTree tree;
    auto* reg = tree.add<DataItemRegister>(&tree.root, "reg", 0, 8);
    reg->setKavrioProperty(QStringLiteral("access"), QStringLiteral("none"));
    EXPECT_EQ(reg->getAccess(), 0);
    auto* readOnly = tree.add<DataItemBitfield>(reg, "r", 0, 4);
    auto* writeOnly = tree.add<DataItemBitfield>(reg, "w", 4, 4);
    readOnly->setKavrioProperty(QStringLiteral("access"), QStringLiteral("read-only"));
    writeOnly->setKavrioProperty(QStringLiteral("access"), QStringLiteral("write-only"));
    EXPECT_EQ(reg->getAccess(), 3);
}

// Such values can come from a file, so they must give fixed results and no undefined shifts. A
// shift by 64 or more on a 64-bit value has no defined result in C++.
TEST(TypedRegister, ZeroWidthsAndFarOffsetsFromAFileStayDefined)
{
    // A bit of width 0 written on its own, and a field at offset 64.
    TypedTree tree;
    // A bit with size 0 is not cut to nothing: it keeps the whole 0xFFFF written to it.
    auto* bit = tree.add<DataItemBit>(&tree.root, "bit");
    auto* reg = tree.add<DataItemRegister>(&tree.root, "reg");
    // Starts one past the highest bit of a 64-bit value, so there is nothing to read or write and
    // the field stays at 0.
    auto* far = tree.add<DataItemBitfield>(reg, "far", 64, 4);
    auto* empty = tree.add<DataItemBitfield>(reg, "empty", 3);
    EXPECT_TRUE(sameVariant(reg->getMaximum(), QVariant(qulonglong(0))));
    PortProbe writer;
    // The register is written last, so the fields are checked after a write of their own and one
    // from above. The element type is spelled out because the four pointers have different types,
    // from which no common one can be deduced.
    for (DataItem* signal : std::initializer_list<DataItem*>{bit, far, empty, reg}) {
        std::unique_ptr<Signal_PortOut> out(signal->createOutputPort(&writer));
        out->setConnection(signal);
        out->setValue(QStringLiteral("0xFFFF"));
        out->setConnection(nullptr);
    }
    EXPECT_EQ(bit->getValue(), QVariant(qulonglong(0xFFFF)));
    EXPECT_EQ(far->getValue(), QVariant(qulonglong(0)));
    EXPECT_EQ(empty->getValue(), QVariant(qulonglong(0)));
}

// --- Addresses and auto-get ------------------------------------------------------------------------

TEST(TypedContainers, AddressesOfGroupsAndDevices)
{
    // Offsets add up through groups: a child at 4 in a group at 0x100 lies at 0x104. An empty
    // group reports 0 as its last address, and so does one whose single child sits at offset 0.
    TypedTree tree;
    auto* group = tree.add<DataItemGroup>(&tree.root, "group", 0x100);
    EXPECT_EQ(group->lastAddress(), 0u);
    auto* first = tree.add<DataItemUint8>(group, "first", 0);
    EXPECT_EQ(group->lastAddress(), 0u);
    auto* four = tree.add<DataItemUint8>(group, "four", 4);
    // A second child at the same offset must not disturb the result; both end at the same address,
    // so it does not matter which of them is taken.
    tree.add<DataItemUint8>(group, "alsoFour", 4);
    EXPECT_EQ(group->lastAddress(), four->lastAddress());
    EXPECT_EQ(group->lastAddress(), 0x104u);
    EXPECT_EQ(first->address(), 0x100u);

    // A device starts an address space of its own. At the same offset 0x20 within the same group,
    // the device reports 0x20 while the inner group reports 0x100 + 0x20 = 0x120.
    auto* device = tree.add<DataItemDevice>(group, "device", 0x20);
    auto* inner = tree.add<DataItemGroup>(group, "inner", 0x20);
    EXPECT_EQ(device->address(), 0x20u);
    EXPECT_EQ(inner->address(), 0x120u);
    // The offset of a field is a bit position inside its register, not an address. It therefore
    // stays readable as 3 while both address functions give 0.
    auto* field = tree.add<DataItemBitfield>(tree.add<DataItemRegister>(device, "reg", 8), "field", 3, 2);
    EXPECT_EQ(field->address(), 0u);
    EXPECT_EQ(field->lastAddress(), 0u);
    EXPECT_EQ(field->offset, 3u);
}

// An owner that serves get requests for the signals it writes.
class GetServer : public PortProbe
{
public:
    bool hasAutoGet(DataItem*) override { return true; }
    // One flag for all signals of the server, which is enough here because a single register is
    // connected.
    bool isAutoGetEnabled(DataItem*) override { return enabled; }
    bool setAutoGetEnabled(DataItem*, bool on) override
    {
        enabled = on;
        return true;
    }
    bool sendGetRequest(DataItem* signal) override
    {
        // Records the name of the signal that asked. This is how the test sees whether a request
        // from a field arrived in the name of its register.
        requests << signal->name;
        return true;
    }
    bool enabled = false;
    QStringList requests;
};

// A bitfield has no request handling of its own and hands each call to its parent register. The
// test runs through three situations: a register that nobody serves, a field without a register,
// and a register whose writer serves requests.
TEST(TypedContainers, BitfieldsForwardGetRequestsToTheirRegister)
{
    TypedTree tree;
    auto* reg = tree.add<DataItemRegister>(&tree.root, "reg", 0, 8);
    auto* field = tree.add<DataItemBitfield>(reg, "field", 0, 4);
    // Has no parent and therefore nobody to forward to.
    DataItemBitfield loose;

    // Nothing serves them: inside a register the register answers (as every
    // signal, with success), outside one the field says no.
    EXPECT_FALSE(field->hasAutoGet());
    // Success here does not mean that something was switched on, because no writer is connected.
    // Callers who need to know have to ask hasAutoGet first.
    EXPECT_TRUE(field->setAutoGetEnabled(true));
    EXPECT_TRUE(field->sendGetRequest());
    EXPECT_FALSE(loose.hasAutoGet());
    EXPECT_FALSE(loose.isAutoGetEnabled());
    EXPECT_FALSE(loose.setAutoGetEnabled(true));
    EXPECT_FALSE(loose.sendGetRequest());

    GetServer server;
    // Only the register gets a connection. The field has no port, so a positive answer from it can
    // come only by way of the register.
    std::unique_ptr<Signal_PortOut> out(reg->createOutputPort(&server));
    out->setConnection(reg);
    EXPECT_TRUE(field->hasAutoGet());
    EXPECT_FALSE(field->isAutoGetEnabled());
    // Changes the flag in the server, and the next line reads it back through the field, so both
    // directions of the forwarding are covered.
    EXPECT_TRUE(field->setAutoGetEnabled(true));
    EXPECT_TRUE(field->isAutoGetEnabled());
    EXPECT_TRUE(field->sendGetRequest());
    // The request must carry the name "reg", not "field", since the register is what the owner can
    // fetch.
    EXPECT_EQ(server.requests, QStringList{"reg"});
    // "send-get-request" asks the same way; its value is not kept.
    field->setKavrioProperty(QStringLiteral("send-get-request"), true);
    // A second entry shows that setting the property sends a new request each time instead of
    // storing true.
    EXPECT_EQ(server.requests, (QStringList{"reg", "reg"}));
    out->setConnection(nullptr);
}

} // namespace
