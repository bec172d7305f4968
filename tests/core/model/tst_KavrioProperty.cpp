/*
 * Checks how a property turns values into text and back, which versions it is valid for, and how
 * its validators, option lists and value enumerations behave. Most groups are tables: a row type
 * holds input and expected result, a parameterized test builds a fresh object for each row, and
 * the instantiation supplies the rows. The enumeration tests carry entries through XML in both
 * directions, so import and export are held to the same attributes. Whole-number checking is
 * pinned first by boundary values and then by random texts judged against Qt's own parsing. Tests
 * share helper functions but no objects, so they can run in any order.
 */
#include "KavrioProperty.h"
#include "KavrioProperty_Enum.h"
#include "KavrioProperty_IntegerValidator.h"
#include "KavrioProperty_RegexValidator.h"
#include "QtPrinters.h"
#include "QvXmlStore_Node.h"

#include <QDomDocument>
#include <QDoubleValidator>
#include <QIntValidator>
#include <QMetaType>
#include <QPixmap>
#include <QPointer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>

namespace {

// The flags after the input type mean enabled, then, behind the default value "7", not mandatory
// and omitted if default. Tests that use this helper set whatever format, validator or version
// range they need themselves, so a change here reaches many of them.
KavrioProperty makeProperty(const char* name = "p")
{
    return KavrioProperty(QString::fromUtf8(name), KavrioProperty::InputType_lineEdit, true, QStringLiteral("7"),
                          false, true);
}

TEST(KavrioProperty, ConstructionDefaults)
{
    // Enabled is false while the two last flags are true, so an enabled flag mixed up with either
    // of them would show. The values from the writable flag downwards are not passed in; they are
    // what a new property starts with.
    KavrioProperty p(QStringLiteral("send-on-new-data"), KavrioProperty::InputType_checkBox, false,
                     QStringLiteral("false"), true, true);
    EXPECT_EQ(p.getName(), QStringLiteral("send-on-new-data"));
    EXPECT_EQ(p.getInputType(), KavrioProperty::InputType_checkBox);
    EXPECT_FALSE(p.isEnabled());
    EXPECT_EQ(p.getDefaultValue(), QVariant(QStringLiteral("false")));
    EXPECT_TRUE(p.isMandatory());
    EXPECT_TRUE(p.isOmitIfDefault());
    EXPECT_TRUE(p.isWritable());
    EXPECT_EQ(p.getStorageType(), KavrioProperty::StorageType_attribute);
    EXPECT_TRUE(p.getSupportedFrom().isUndefined());
    EXPECT_TRUE(p.getSupportedTo().isUndefined());
    EXPECT_EQ(p.getFormatKind(), KavrioProperty::FormatKind_default);
    EXPECT_EQ(p.getFormatString(), QStringLiteral("%1"));
    // Base 10, a blank as fill character, precision -1 and 'g' are also the defaults of
    // QString::arg for numbers, so an untouched property formats the way a plain arg call would.
    EXPECT_EQ(p.getBase(), 10);
    EXPECT_EQ(p.getFillChar(), QLatin1Char(' '));
    EXPECT_EQ(p.getPrecision(), -1);
    EXPECT_EQ(p.getFormatChar(), 'g');
    EXPECT_EQ(p.getValidator(), nullptr);
    EXPECT_TRUE(p.getOptions().isEmpty());
    EXPECT_EQ(p.getDoc(), QString());
}

// --- Version gate ------------------------------------------------------------------

struct GateCase
{
    // The three versions are kept as text and parsed inside the test, which lets the failure
    // message print them exactly as the row spells them.
    const char* from;
    const char* to;
    const char* asked;
    bool valid;
};

class VersionGate : public ::testing::TestWithParam<GateCase>
{
};

TEST_P(VersionGate, BoundsAreInclusiveAndUnsetIsOpen)
{
    const GateCase& c = GetParam();
    KavrioProperty p = makeProperty();
    // Both bounds are set in one call. With 2.19 to 2.20, version 2.18.9 falls below and 2.19.0 is
    // already in; 2.20.0 still counts as the upper bound, while 2.20.1 is past it. An upper bound
    // of 2.20 therefore does not cover later patch releases of 2.20.
    p.setSupportedVersion(Version(QString::fromUtf8(c.from)), Version(QString::fromUtf8(c.to)));
    EXPECT_EQ(p.isValidForVersion(Version(QString::fromUtf8(c.asked))), c.valid)
        << c.from << ".." << c.to << " asked " << c.asked;
}

// The rows have no name generator, so GoogleTest numbers them by position; inserting a row in the
// middle renumbers the tests after it. Each half-open range is asked on both sides of its single
// bound.
INSTANTIATE_TEST_SUITE_P(Ranges, VersionGate,
                         ::testing::Values(GateCase{"", "", "0.0.1", true}, GateCase{"", "", "", true},
                                           GateCase{"2.19", "", "", true}, GateCase{"2.19", "", "2.18.9", false},
                                           GateCase{"2.19", "", "2.19.0", true}, GateCase{"2.19", "", "9.0", true},
                                           GateCase{"2.19", "2.20", "2.18.9", false},
                                           GateCase{"2.19", "2.20", "2.19.0", true},
                                           GateCase{"2.19", "2.20", "2.20.0", true},
                                           GateCase{"2.19", "2.20", "2.20.1", false},
                                           GateCase{"", "2.20", "0.1", true}, GateCase{"", "2.20", "3.0", false}));

// --- Display encoding ------------------------------------------------------------------

struct CodecCase
{
    // Becomes the last part of the test's name through the generator at the end of the table, so
    // it must be unique there and consist of letters, digits and underscores.
    const char* name;
    // Applied to a fresh property before anything is encoded. Being a std::function, it takes both
    // the lambdas in the table and the shared function hex4.
    std::function<void(KavrioProperty&)> format;
    QVariant value;
    const char* text;
    // What the text decodes to; invalid when decoding is not part of the case.
    QVariant decoded;
};

class DisplayCodec : public ::testing::TestWithParam<CodecCase>
{
};

TEST_P(DisplayCodec, EncodesAndDecodes)
{
    const CodecCase& c = GetParam();
    KavrioProperty p = makeProperty();
    c.format(p);
    EXPECT_EQ(p.encodeValue(c.value), QString::fromUtf8(c.text));
    // A row without an expected decoded value checks encoding only. That suits texts that have
    // lost information: 3.14159 shown as "3.14 V" cannot give the original number back.
    if (c.decoded.isValid()) {
        const QVariant back = p.decodeValue(QString::fromUtf8(c.text));
        // The type is compared separately because QVariant's equality converts between number
        // types: a signed 10 equals an unsigned 10, so the value check alone would miss a decoder
        // that returns the wrong type.
        EXPECT_EQ(back.userType(), c.decoded.userType());
        EXPECT_EQ(back, c.decoded);
    }
}

void hex4(KavrioProperty& p)
{
    // The width of 4 applies to the digits, not to the prefix: 10 becomes "A", is filled up to
    // "000A" and then replaces %1, which gives "0x000A".
    p.setFormatAsUint(16, QStringLiteral("0x%1"), 4, QLatin1Char('0'));
}

// The default format passes text through, so 10 decodes to the text "10" and not to a number,
// while the number formats decode to the widest type of their kind. Hex digits come out in upper
// case although the prefix stays as written. Text that holds no number is encoded as zero, so
// "abc" under hex4 gives "0x0000".
INSTANTIATE_TEST_SUITE_P(
    Formats, DisplayCodec,
    ::testing::Values(
        CodecCase{"DefaultIsTheValuesText", [](KavrioProperty&) {}, QVariant(10), "10", QVariant(QStringLiteral("10"))},
        CodecCase{"DefaultKeepsHexText", [](KavrioProperty&) {}, QVariant(QStringLiteral("0x1F")), "0x1F",
                  QVariant(QStringLiteral("0x1F"))},
        CodecCase{"UintHexPadded", hex4, QVariant(10), "0x000A", QVariant(qulonglong(10))},
        CodecCase{"UintHexUpperCase",
                  [](KavrioProperty& p) { p.setFormatAsUint(16, QStringLiteral("0x%1"), 0, QLatin1Char(' ')); },
                  QVariant(255), "0xFF", QVariant(qulonglong(255))},
        CodecCase{"UintDecimal",
                  [](KavrioProperty& p) { p.setFormatAsUint(10, QStringLiteral("%1 ms"), 0, QLatin1Char(' ')); },
                  QVariant(QStringLiteral("12")), "12 ms", QVariant()},
        CodecCase{"UintBinary",
                  [](KavrioProperty& p) { p.setFormatAsUint(2, QStringLiteral("0b%1"), 8, QLatin1Char('0')); },
                  QVariant(5), "0b00000101", QVariant(qulonglong(5))},
        CodecCase{"UintOfTextWithoutNumber", hex4, QVariant(QStringLiteral("abc")), "0x0000", QVariant()},
        CodecCase{"SintNegative",
                  [](KavrioProperty& p) { p.setFormatAsSint(10, QStringLiteral("%1"), 0, QLatin1Char(' ')); },
                  QVariant(-42), "-42", QVariant(qlonglong(-42))},
        CodecCase{"FloatFixed",
                  [](KavrioProperty& p) {
                      // Precision 2 with 'f' means two digits after the point, so 3.14159 is cut
                      // to 3.14 before the unit is added around it.
                      p.setFormatAsFloat(2, 'f', QStringLiteral("%1 V"), 0, QLatin1Char(' '));
                  },
                  QVariant(3.14159), "3.14 V", QVariant()},
        CodecCase{"FloatPlain",
                  [](KavrioProperty& p) { p.setFormatAsFloat(3, 'f', QStringLiteral("%1"), 0, QLatin1Char(' ')); },
                  QVariant(0.5f), "0.500", QVariant(0.5f)},
        CodecCase{"BackToDefault",
                  [](KavrioProperty& p) {
                      // A format is set first so that the reset has something to undo: were any of
                      // it left, 10 would still be shown as "0x000A" or decode to a number.
                      hex4(p);
                      p.setFormatAsDefault();
                  },
                  QVariant(10), "10", QVariant(QStringLiteral("10"))}),
    [](const ::testing::TestParamInfo<CodecCase>& info) { return std::string(info.param.name); });

// The plain test may share its suite name with the fixture, because the parameterized tests are
// registered under the prefix "Formats/".
TEST(DisplayCodec, DecodingReadsTheSystemsNumberForms)
{
    KavrioProperty p = makeProperty();
    // The base set here governs encoding. Decoding goes by the prefix found in the text: "0b101"
    // gives 5, whereas its characters read as hex digits would give 0xB101. Unreadable text
    // decodes to zero instead of an invalid value, so a caller cannot tell "junk" from a real 0.
    p.setFormatAsUint(16, QStringLiteral("0x%1"), 0, QLatin1Char(' '));
    EXPECT_EQ(p.decodeValue(QStringLiteral("0x1F")), QVariant(qulonglong(31)));
    EXPECT_EQ(p.decodeValue(QStringLiteral("0b101")), QVariant(qulonglong(5)));
    EXPECT_EQ(p.decodeValue(QStringLiteral("junk")), QVariant(qulonglong(0)));
    p.setFormatAsFloat(-1, 'g', QStringLiteral("%1"), 0, QLatin1Char(' '));
    EXPECT_EQ(p.decodeValue(QStringLiteral("junk")), QVariant(0.0f));
    // The format setters leave the other kind's fields alone.
    EXPECT_EQ(p.getBase(), 16);
    p.setFormatAsSint(8, QStringLiteral("%1"), 0, QLatin1Char(' '));
    EXPECT_EQ(p.getPrecision(), -1);
    EXPECT_EQ(p.getFormatChar(), 'g');
}

// --- Value text ------------------------------------------------------------------

struct FloatTextCase
{
    const char* name;
    float value;
    const char* text;
};

class FloatValueText : public ::testing::TestWithParam<FloatTextCase>
{
};

// A float is written as the shortest text that reads back to the very same
// float (its sign and NaN included), in the form a double of that value
// has; QVariant's own text would be that of the double it widens to.
TEST_P(FloatValueText, IsTheShortestTextThatReadsBack)
{
    const FloatTextCase& c = GetParam();
    // The variant must be built from a float and not from a double, since the stored type is what
    // selects the short form. The same number widened to a double gives "0.10000000149011612", as
    // the test for other values shows.
    const QString text = KavrioProperty::valueText(QVariant(c.value));
    EXPECT_EQ(text, QString::fromLatin1(c.text));
    bool ok = false;
    const float back = text.toFloat(&ok);
    EXPECT_TRUE(ok) << text.toStdString();
    // NaN compares unequal even to itself, so it needs a check of its own; an equality check would
    // fail on a correct result.
    if (std::isnan(c.value)) {
        EXPECT_TRUE(std::isnan(back));
    } else {
        EXPECT_EQ(back, c.value);
        // Zero and negative zero compare equal, so only the sign bit reveals a lost minus in "-0".
        EXPECT_EQ(std::signbit(back), std::signbit(c.value));
    }
}

// The rows sit where shortest output is easiest to get wrong. One third needs eight digits,
// 0.33333334, to be told from its neighbours, while the smallest denormal needs one: its value is
// about 1.4e-45, and "1e-45" still rounds to it. 16777216 is 2 to the power of 24, the end of the
// range in which a float holds each integer exactly.
INSTANTIATE_TEST_SUITE_P(
    Floats, FloatValueText,
    ::testing::Values(FloatTextCase{"Tenth", 0.1f, "0.1"}, FloatTextCase{"TenThousandth", 0.0001f, "0.0001"},
                      FloatTextCase{"Small", 1e-5f, "1e-05"}, FloatTextCase{"Third", 1.0f / 3.0f, "0.33333334"},
                      FloatTextCase{"Integer", 3000.0f, "3000"}, FloatTextCase{"Negative", -2.5f, "-2.5"},
                      FloatTextCase{"LargestExactInteger", 16777216.0f, "16777216"},
                      FloatTextCase{"Large", 1e8f, "1e+08"}, FloatTextCase{"Zero", 0.0f, "0"},
                      FloatTextCase{"NegativeZero", -0.0f, "-0"},
                      FloatTextCase{"SmallestDenormal", std::numeric_limits<float>::denorm_min(), "1e-45"},
                      FloatTextCase{"SmallestNormal", std::numeric_limits<float>::min(), "1.1754944e-38"},
                      // The reader refuses "3.4028235e+38", which lies beyond the largest float.
                      FloatTextCase{"Largest", std::numeric_limits<float>::max(), "3.402823466e+38"},
                      FloatTextCase{"LargestNegative", std::numeric_limits<float>::lowest(), "-3.402823466e+38"},
                      FloatTextCase{"Infinite", std::numeric_limits<float>::infinity(), "inf"},
                      FloatTextCase{"NegativeInfinite", -std::numeric_limits<float>::infinity(), "-inf"},
                      FloatTextCase{"NotANumber", std::numeric_limits<float>::quiet_NaN(), "nan"}),
    [](const ::testing::TestParamInfo<FloatTextCase>& info) { return std::string(info.param.name); });

// Every other value keeps the text QVariant gives it: doubles, the float
// widened to a double included, integers, flags and text.
TEST(ValueText, OtherValuesKeepTheirVariantText)
{
    // The row with double(0.1f) is the counterpart of the float row "Tenth": the same number, but
    // stored as a double, so it keeps all the digits that tell it from the double 0.1.
    const struct
    {
        QVariant value;
        const char* text;
    } cases[] = {
        {QVariant(0.1), "0.1"},
        {QVariant(1.0 / 3.0), "0.3333333333333333"},
        {QVariant(double(0.1f)), "0.10000000149011612"},
        {QVariant(1e-300), "1e-300"},
        {QVariant(42), "42"},
        {QVariant(qulonglong(0xFFFFFFFFFFFFFFFFULL)), "18446744073709551615"},
        {QVariant(true), "true"},
        {QVariant(QStringLiteral("0x1F")), "0x1F"},
        {QVariant(), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KavrioProperty::valueText(c.value), QString::fromLatin1(c.text)) << c.text;
        // Comparing with toString as well ties the result to QVariant itself, while the literal
        // above pins the actual text; if Qt changed its number formatting, the literal would fail
        // and this line would not.
        EXPECT_EQ(KavrioProperty::valueText(c.value), c.value.toString()) << c.text;
    }
}

// --- Validators ---------------------------------------------------------------------------

struct PatternCase
{
    KavrioProperty_RegexValidator::Pattern pattern;
    const char* text;
    bool accepted;
};

class RegexPattern : public ::testing::TestWithParam<PatternCase>
{
};

TEST_P(RegexPattern, AcceptsWholeInputsOnly)
{
    const PatternCase& c = GetParam();
    KavrioProperty_RegexValidator validator(c.pattern);
    // QValidator::validate takes the text and the cursor position by non-const reference, so both
    // have to be local variables.
    QString text = QString::fromUtf8(c.text);
    int position = 0;
    // Intermediate and Invalid both count as not accepted here. A regular expression check may
    // call "0x" unfinished rather than wrong, and the table does not tell these two apart.
    EXPECT_EQ(validator.validate(text, position) == QValidator::Acceptable, c.accepted)
        << "pattern " << int(c.pattern) << " text '" << c.text << "'";
}

using P = KavrioProperty_RegexValidator;
// Rows come in pairs that differ in one rule. A three-character extension is required where
// "out.csv" passes and "out.cs" fails; the wider file path takes ".b" and ".jpeg" but not
// ".toolong"; a dotted path may have no empty part, so "engine..rpm" and "engine." fail. Several
// patterns take empty text, which lets a field be left blank. The cast number 42 matches none of
// the constants used above it, and free text with blanks is expected to pass.
INSTANTIATE_TEST_SUITE_P(
    Patterns, RegexPattern,
    ::testing::Values(
        PatternCase{P::Pattern_scriptPath, "", true}, PatternCase{P::Pattern_scriptPath, "run.script", true},
        PatternCase{P::Pattern_scriptPath, "C:\\proj\\s\\run.script", true},
        PatternCase{P::Pattern_scriptPath, "C:/proj/run.script", true},
        PatternCase{P::Pattern_scriptPath, "/a/b.script", true},
        PatternCase{P::Pattern_scriptPath, "dir/x.script", true},
        PatternCase{P::Pattern_scriptPath, "\\share\\x.script", true},
        PatternCase{P::Pattern_scriptPath, "run.txt", false},
        PatternCase{P::Pattern_scriptPath, "my run.script", false},
        PatternCase{P::Pattern_scriptPath, "dir//x.script", false},
        PatternCase{P::Pattern_filePathExt3, "dir/x.txt", true},
        PatternCase{P::Pattern_filePathExt3, "D:\\log\\out.csv", true},
        PatternCase{P::Pattern_filePathExt3, "out.cs", false}, PatternCase{P::Pattern_filePathExt3, "", true},
        PatternCase{P::Pattern_filePath, "img.jpeg", true}, PatternCase{P::Pattern_filePath, "/img/a.b", true},
        PatternCase{P::Pattern_filePath, "img.toolong", false}, PatternCase{P::Pattern_filePath, "noext", false},
        PatternCase{P::Pattern_name, "speed_1", true}, PatternCase{P::Pattern_name, "", true},
        PatternCase{P::Pattern_name, "speed-1", false},
        PatternCase{P::Pattern_dottedPath, "engine.rpm", true}, PatternCase{P::Pattern_dottedPath, "", true},
        PatternCase{P::Pattern_dottedPath, "engine..rpm", false},
        PatternCase{P::Pattern_dottedPath, "engine.", false},
        PatternCase{P::Pattern_tag, "my-tag_1", true}, PatternCase{P::Pattern_tag, "", true},
        PatternCase{P::Pattern_tag, "my tag", false}, PatternCase{P::Pattern_hex, "0x1A", true},
        PatternCase{P::Pattern_hex, "0x", false}, PatternCase{P::Pattern_hex, "1A", false},
        PatternCase{P::Pattern_hexOrDecimal, "0x1A", true}, PatternCase{P::Pattern_hexOrDecimal, "26", true},
        PatternCase{P::Pattern_hexOrDecimal, "0x", false}, PatternCase{P::Pattern_hexOrDecimal, "0x1G", false},
        PatternCase{P::Pattern_unit, "m/s^2", true}, PatternCase{P::Pattern_unit, "km h", false},
        PatternCase{P::Pattern_ipAddress, "192.168.0.10", true},
        PatternCase{P::Pattern_ipAddress, "localhost", true}, PatternCase{P::Pattern_ipAddress, "", true},
        PatternCase{P::Pattern_ipAddress, "192.168.0", false},
        PatternCase{P::Pattern_ipAddress, "example.com", false},
        PatternCase{P::Pattern_nameWithDash, "can-0", true}, PatternCase{P::Pattern_nameWithDash, "can.0", false},
        PatternCase{P::Pattern(42), "anything at all", true}));

TEST(KavrioPropertyDoc, NamesTheValidatorsFormat)
{
    KavrioProperty p = makeProperty();
    p.setDoc(QStringLiteral("<b>Rate</b>"));
    EXPECT_EQ(p.getDoc(), QStringLiteral("<b>Rate</b>"));
    // The format sentence is built from the current validator whenever the doc is read and is not
    // stored in the doc text. Replacing the validator therefore swaps the sentence instead of
    // adding a second one. The validators have no parent and are handed over to the property,
    // which deletes them.
    p.setValidator(new QIntValidator(-5, 100));
    EXPECT_EQ(p.getDoc(), QStringLiteral("<b>Rate</b><p>Format: integer, min=-5, max=100.</p>"));
    p.setValidator(new QDoubleValidator(0.5, 1e7, 3, nullptr));
    EXPECT_EQ(p.getDoc(), QStringLiteral("<b>Rate</b><p>Format: integer, min=0.5, max=1e+07, decimals=3.</p>"));
    // The sentence quotes the expression itself, so any edit to the hex pattern has to be repeated
    // here. Its "+" asks for at least one digit, which is why "0x" alone is refused in the pattern
    // table.
    p.setValidator(new KavrioProperty_RegexValidator(P::Pattern_hex));
    EXPECT_EQ(p.getDoc(), QStringLiteral("<b>Rate</b><p>Format: String, regular expression=^0x[A-Fa-f0-9]+$</p>"));
    // Passing null is allowed: it takes the validator away, and the doc is back to exactly the
    // text that was set.
    p.setValidator(nullptr);
    EXPECT_EQ(p.getDoc(), QStringLiteral("<b>Rate</b>"));
}

TEST(KavrioProperty, OwnsItsValidator)
{
    // A QPointer turns null when its object is destroyed and does not own it, so it can observe
    // the deletion without taking part in it.
    QPointer<QValidator> first(new QIntValidator(0, 1));
    QPointer<QValidator> second(new QIntValidator(0, 2));
    {
        KavrioProperty p = makeProperty();
        p.setValidator(first.data());
        // Setting a second validator has to delete the first before the call returns, or each
        // replacement would leak one. The end of the block then destroys the property and, with
        // it, the validator it still holds.
        p.setValidator(second.data());
        EXPECT_TRUE(first.isNull());
        EXPECT_FALSE(second.isNull());
    }
    EXPECT_TRUE(second.isNull());
}

TEST(KavrioProperty, OptionsAreSortedByTitle)
{
    KavrioProperty p = makeProperty();
    // Each text serves as both title and value. The titles are map keys, so the second "b" merges
    // with the first, and they sort by character code, which puts "B" before "a".
    p.setOptions(QStringList{"b", "a", "b", "B"});
    EXPECT_EQ(p.getOptions().keys(), QStringList({"B", "a", "b"}));
    EXPECT_EQ(p.getOptions().value("a"), QVariant(QStringLiteral("a")));
    // Setting options replaces the earlier ones. The order follows the titles and not the values
    // or the order of insertion: "fast" comes first although its value is 2.
    p.setOptions(QMap<QString, QVariant>{{"slow", 1}, {"fast", 2}});
    EXPECT_EQ(p.getOptions().keys(), QStringList({"fast", "slow"}));
}

// --- Value enumeration ----------------------------------------------------------------------

TEST(KavrioPropertyEnum, NumbersAreUnique)
{
    KavrioProperty_Enum e;
    EXPECT_EQ(e.toString(), QString());
    // These two are assertions that end the test, because the entry with number 1 is dereferenced
    // further down.
    ASSERT_NE(e.add(0, QStringLiteral("Off"), QString(), QString()), nullptr);
    ASSERT_NE(e.add(1, QStringLiteral("On"), QStringLiteral("t"), QStringLiteral("ev")), nullptr);
    // A number already in use yields null and leaves the existing entry as it was, so number 1
    // still reads "On" afterwards. Callers of add must check for null before they use the result.
    EXPECT_EQ(e.add(1, QStringLiteral("Again"), QString(), QString()), nullptr);
    EXPECT_EQ(e.toString(), QStringLiteral("0 => Off<br/>1 => On"));
    EXPECT_EQ(e.get(1)->matchEvent, QStringLiteral("ev"));
    EXPECT_EQ(e.get(7), nullptr);
    EXPECT_FALSE(e.remove(7));
    EXPECT_TRUE(e.remove(0));
    EXPECT_EQ(e.toString(), QStringLiteral("1 => On"));

    KavrioProperty_Enum copy;
    // The target starts with an entry of its own to show that clone replaces the contents and does
    // not append to them.
    copy.add(9, QStringLiteral("gone"), QString(), QString());
    // The image is assigned on the entry directly since add takes no argument for it. Clone brings
    // over the number, the value and the title, but the image is expected to be empty in the copy.
    e.get(1)->image = QStringLiteral("on.png");
    copy.clone(e);
    EXPECT_EQ(copy.toString(), QStringLiteral("1 => On"));
    EXPECT_EQ(copy.get(1)->title, QStringLiteral("t"));
    EXPECT_EQ(copy.get(1)->image, QString());
    // Cloning an object into itself must keep its entries; emptying the target before reading the
    // source would lose them all.
    copy.clone(copy);
    EXPECT_EQ(copy.toString(), QStringLiteral("1 => On"));
    copy.clear();
    EXPECT_TRUE(copy.getItems().isEmpty());
}

// The caller supplies the document, so it outlives the element returned from it. The check is an
// EXPECT because GoogleTest's ASSERT macros return without a value and cannot be used in a
// function that returns one.
QDomElement parse(QDomDocument& doc, const char* xml)
{
    EXPECT_TRUE(doc.setContent(QString::fromUtf8(xml)));
    return doc.documentElement();
}

TEST(KavrioPropertyEnum, ReadsOptionElements)
{
    QDomDocument doc;
    // Only options directly below the element count, so the one inside item-configuration is left
    // out, as is the XML comment. Number 1 occurs twice, and the last option has no number at all.
    const QDomElement element = parse(doc, "<var name='mode'>"
                                           "<option data='0' value='Off'/>"
                                           "<item-configuration><option data='5' value='inner'/></item-configuration>"
                                           "<option data='1' value='On' title='T' image='on.png' matchEvent='go'/>"
                                           "<!-- note -->"
                                           "<option data='1' value='Twice'/>"
                                           "<option value='no number'/>"
                                           "</var>");
    KavrioProperty_Enum e;
    // The import adds to what is there, so this entry stays and comes first in the listing.
    e.add(7, QStringLiteral("kept"), QString(), QString());
    // A false result does not mean that nothing was read: the options that could be added are
    // kept, and for a repeated number the first one wins, so 1 stays "On" and not "Twice".
    EXPECT_FALSE(e.importProperties(element)) << "the repeated number is reported";
    EXPECT_EQ(e.toString(), QStringLiteral("7 => kept<br/>0 => Off<br/>1 => On"));
    EXPECT_EQ(e.get(1)->title, QStringLiteral("T"));
    EXPECT_EQ(e.get(1)->image, QStringLiteral("on.png"));
    EXPECT_EQ(e.get(1)->matchEvent, QStringLiteral("go"));
    EXPECT_TRUE(e.get(1)->getPixmap()->isNull());

    // The entry without a number took 0, which was taken.
    KavrioProperty_Enum fresh;
    // Data is read as decimal, so "0x4" yields 0 and not 4. As neither 3 nor 0 is taken in the
    // fresh enumeration, nothing collides and the import succeeds.
    EXPECT_TRUE(fresh.importProperties(parse(doc, "<var><option data='3'/><option data='0x4'/></var>")));
    EXPECT_EQ(fresh.toString(), QStringLiteral("3 => <br/>0 => "));
}

TEST(KavrioPropertyEnum, EntryImportWantsData)
{
    QDomDocument doc;
    KavrioProperty_EnumItem item;
    // An element with another tag name is passed over: the call reports success, and the number
    // stays 0 although the element says 1.
    EXPECT_TRUE(item.importProperties(parse(doc, "<other data='1'/>")));
    EXPECT_EQ(item.data, 0u);
    // Without a data attribute the import reports failure, yet the value is still taken over, so
    // the entry has changed even on a false result.
    EXPECT_FALSE(item.importProperties(parse(doc, "<option value='x'/>")));
    EXPECT_EQ(item.value, QStringLiteral("x"));
    // This is the largest 64-bit unsigned number; reading it through a signed type would overflow.
    // The same call also clears the value "x" from the previous import, because attributes absent
    // from the new element are reset.
    EXPECT_TRUE(item.importProperties(parse(doc, "<option data='18446744073709551615'/>")));
    EXPECT_EQ(item.data, 18446744073709551615ull);
    EXPECT_EQ(item.value, QString());
    EXPECT_FALSE(item.setPixmap(QStringLiteral("/nonexistent/image.png")));
}

// Writes the enumeration into an element and reads it back from the text.
struct OptionCase
{
    const char* name;
    std::function<void(KavrioProperty_Enum&)> fill;
    const char* xml;
};

class OptionXml : public ::testing::TestWithParam<OptionCase>
{
};

TEST_P(OptionXml, RoundTrip)
{
    const OptionCase& c = GetParam();
    KavrioProperty_Enum original;
    c.fill(original);
    QvXmlStore_Node var(QStringLiteral("var"), QvXmlStore_Node::Type_element, false);
    // The export appends one child per entry to a node made by the caller, so the tag name "var"
    // is chosen here and not by the enumeration.
    original.exportToXml(&var);
    const QString text = var.toString(false, 0, 4, false);
    // Comparing the full text also fixes the attribute order and the rule that empty fields are
    // not written, which files on disk would otherwise only show as noisy differences.
    EXPECT_EQ(text, QString::fromUtf8(c.xml));

    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(text)) << text.toStdString();
    KavrioProperty_Enum back;
    EXPECT_TRUE(back.importProperties(doc.documentElement()));
    // Ends the test on a size mismatch, since the loop below indexes both lists with the same
    // position. Comparing by position also checks that the order of entries survives.
    ASSERT_EQ(back.getItems().size(), original.getItems().size());
    for (int i = 0; i < original.getItems().size(); ++i) {
        const KavrioProperty_EnumItem* a = original.getItems().at(i);
        const KavrioProperty_EnumItem* b = back.getItems().at(i);
        EXPECT_EQ(b->data, a->data);
        EXPECT_EQ(b->value, a->value);
        EXPECT_EQ(b->title, a->title);
        EXPECT_EQ(b->image, a->image);
        EXPECT_EQ(b->matchEvent, a->matchEvent);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Enumerations, OptionXml,
    ::testing::Values(
        OptionCase{"Empty", [](KavrioProperty_Enum&) {}, "<var/>"},
        OptionCase{"DataAndValueOnly",
                   [](KavrioProperty_Enum& e) { e.add(3, QStringLiteral("Three"), QString(), QString()); },
                   R"(<var><option data="3" value="Three"/></var>)"},
        OptionCase{"EveryField",
                   [](KavrioProperty_Enum& e) {
                       e.add(0, QString(), QString(), QString());
                       // The entry returned by add still belongs to the enumeration; the pointer
                       // serves here to fill in the image before the export.
                       auto* item = e.add(18446744073709551615ull, QStringLiteral("Max"), QStringLiteral("Top"),
                                          QStringLiteral("script run.script"));
                       item->image = QStringLiteral("img\\max.png");
                   },
                   R"(<var><option data="0"/><option data="18446744073709551615" value="Max" title="Top" )"
                   R"(image="img\max.png" matchEvent="script run.script"/></var>)"},
        OptionCase{"TextsThatNeedEscaping",
                   [](KavrioProperty_Enum& e) {
                       // In the expected XML "<", "&" and the double quote are escaped, while ">"
                       // may stand as it is in an attribute. The import has to turn them back into
                       // the original characters.
                       e.add(1, QStringLiteral("a<b & \"c\""), QString(), QStringLiteral("x > 1"));
                   },
                   R"(<var><option data="1" value="a&lt;b &amp; &quot;c&quot;" matchEvent="x > 1"/></var>)"}),
    [](const ::testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

struct WholeNumberCase
{
    int metaType;
    const char* text;
    QValidator::State state;
};

// A whole number is read in decimal within its type's range, at both ends
// of every type; letters, fractions, exponents and base prefixes are no
// whole number, an empty text, a lone sign and a number beyond the range
// not one yet. Floats and texts have no whole-number check, nor has a whole
// number shown in a format of its own.
TEST(KavrioProperty, WholeNumbersAreCheckedInTheRangeOfTheirType)
{
    using S = QValidator::State;
    // Intermediate and Invalid differ for someone typing: a line edit rejects a keystroke that
    // leads to Invalid but lets Intermediate stand. A number out of range must therefore be
    // Intermediate even when it is too long for 64 bits, as one digit less may make it valid.
    // Blanks around a number are allowed, blanks inside are not, so " -12 " passes and "1 000"
    // fails.
    const WholeNumberCase cases[] = {
        {QMetaType::Int, "0", S::Acceptable},
        {QMetaType::Int, " -12 ", S::Acceptable},
        {QMetaType::Int, "+7", S::Acceptable},
        {QMetaType::Int, "-0", S::Acceptable},
        {QMetaType::Int, "2147483647", S::Acceptable},
        {QMetaType::Int, "2147483648", S::Intermediate},
        {QMetaType::Int, "-2147483648", S::Acceptable},
        {QMetaType::Int, "-2147483649", S::Intermediate},
        {QMetaType::Int, "99999999999999999999999", S::Intermediate},
        {QMetaType::Int, "", S::Intermediate},
        {QMetaType::Int, "-", S::Intermediate},
        {QMetaType::Int, "abc", S::Invalid},
        {QMetaType::Int, "2.5", S::Invalid},
        {QMetaType::Int, "5e", S::Invalid},
        {QMetaType::Int, "1e3", S::Invalid},
        {QMetaType::Int, "0x10", S::Invalid},
        {QMetaType::Int, "inf", S::Invalid},
        {QMetaType::Int, "1 000", S::Invalid},
        {QMetaType::UInt, "4294967295", S::Acceptable},
        {QMetaType::UInt, "4294967296", S::Intermediate},
        {QMetaType::UInt, "-1", S::Intermediate},
        // An unsigned read refuses the minus of "-0": refused as typed.
        {QMetaType::UInt, "-0", S::Intermediate},
        {QMetaType::UInt, "+0", S::Acceptable},
        {QMetaType::ULongLong, "-0", S::Intermediate},
        {QMetaType::UShort, "-0", S::Intermediate},
        {QMetaType::Short, "-0", S::Acceptable},
        {QMetaType::LongLong, "9223372036854775807", S::Acceptable},
        {QMetaType::LongLong, "9223372036854775808", S::Intermediate},
        {QMetaType::LongLong, "-9223372036854775808", S::Acceptable},
        {QMetaType::LongLong, "-9223372036854775809", S::Intermediate},
        {QMetaType::ULongLong, "18446744073709551615", S::Acceptable},
        {QMetaType::ULongLong, "18446744073709551616", S::Intermediate},
        {QMetaType::Short, "-32768", S::Acceptable},
        {QMetaType::Short, "32768", S::Intermediate},
        {QMetaType::UShort, "65535", S::Acceptable},
        {QMetaType::UShort, "65536", S::Intermediate},
    };
    KavrioProperty property(QStringLiteral("count"), KavrioProperty::InputType_lineEdit, true, QStringLiteral("0"),
                            false, false);
    for (const WholeNumberCase& c : cases) {
        // Puts the type and the text of the current row into each failure message, as all rows run
        // inside one test.
        SCOPED_TRACE(std::string(QMetaType::typeName(c.metaType)) + " '" + c.text + "'");
        const QValidator* check = property.numberCheck(c.metaType);
        // The cast gives null both for no validator and for one of another kind, so this one
        // assertion covers both cases and guards the call on the pointer below.
        ASSERT_NE(dynamic_cast<const KavrioProperty_IntegerValidator*>(check), nullptr);
        QString text = QString::fromLatin1(c.text);
        int position = 0;
        EXPECT_EQ(check->validate(text, position), c.state);
    }
    // For a float the test rules out just the whole-number validator and leaves room for another
    // kind, whereas for text no validator at all may be returned.
    EXPECT_EQ(dynamic_cast<const KavrioProperty_IntegerValidator*>(property.numberCheck(QMetaType::Float)), nullptr);
    EXPECT_EQ(property.numberCheck(QMetaType::QString), nullptr);
    // With a hex format the text looks like "0x1F", which the decimal check would refuse, so the
    // property must stop offering that check once a format is set.
    property.setFormatAsUint(16, QStringLiteral("0x%1"), 0, QLatin1Char('0'));
    EXPECT_EQ(property.numberCheck(QMetaType::UInt), nullptr);
}

// Texts from a file are read by the same check: random texts of signs,
// digits, spaces and the characters of other notations are taken exactly
// when Qt reads them as a decimal number within the type's range, signed or
// unsigned as the type is.
TEST(KavrioProperty, WholeNumberCheckAgreesWithQtsDecimalReadingOnRandomTexts)
{
    // Nine appears four times, so half of the 26 characters are digits and enough of the random
    // texts come out as numbers.
    const char alphabet[] = "0123456789999-+ .eExabcinf";
    // The fixed seed makes a failure repeatable with the same standard library. It is written out
    // again in the failure message below, so both must be changed together.
    std::mt19937 random(20261215);
    // Lengths run from the empty text to 22 characters, more than the 19 digits of the largest
    // signed 64-bit number, so overflow can be reached too.
    std::uniform_int_distribution<int> length(0, 22);
    // The upper end is inclusive and the array size counts the terminating zero: 27 minus 2 gives
    // 25, the index of the last real character.
    std::uniform_int_distribution<int> pick(0, int(sizeof(alphabet)) - 2);
    const struct
    {
        int metaType;
        // The bounds are signed 64-bit numbers, which cannot hold the largest ULongLong; that type
        // cannot be added as a row without changing these fields.
        qint64 bottom;
        qint64 top;
    } types[] = {{QMetaType::Int, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()},
                 {QMetaType::UInt, 0, qint64(std::numeric_limits<uint>::max())},
                 {QMetaType::Short, std::numeric_limits<short>::min(), std::numeric_limits<short>::max()},
                 {QMetaType::LongLong, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()}};
    int accepted = 0;
    for (int round = 0; round < 20000; ++round) {
        QString text;
        for (int n = length(random); n > 0; --n)
            text += QLatin1Char(alphabet[pick(random)]);
        for (const auto& type : types) {
            bool isNumber = false;
            bool expected = false;
            // The sign of the lower bound picks the Qt function to compare with. The unsigned read
            // refuses any minus, "-0" included, while the signed read would take it as 0 and
            // expect the wrong answer for UInt. Reading in 64 bits first and comparing afterwards
            // covers the narrow types: "40000" is a number, but beyond the 32767 of a Short.
            if (type.bottom < 0) {
                const qint64 value = text.toLongLong(&isNumber);
                expected = isNumber && value >= type.bottom && value <= type.top;
            } else {
                const quint64 value = text.toULongLong(&isNumber);
                expected = isNumber && value <= quint64(type.top);
            }
            // The validator gets a copy because it may modify its argument, and the original text
            // is still needed for the remaining types and for the message.
            QString probe = text;
            int position = 0;
            const bool taken = KavrioProperty_IntegerValidator::forType(type.metaType)->validate(probe, position)
                               == QValidator::Acceptable;
            ASSERT_EQ(taken, expected) << "seed 20261215, round " << round << ", '" << text.toStdString() << "'";
            // The flag adds 0 or 1. The total guards against a run in which nearly all texts are
            // refused, where both sides would agree without testing acceptance.
            accepted += taken;
        }
    }
    // The texts reach both answers.
    EXPECT_GT(accepted, 100);
}

} // namespace
