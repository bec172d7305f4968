// The line edit: typed text written on Return for every output type, with
// limits and scaling; received values scaled and formatted; the edit state
// that holds received values back; key capture; its own property rows.
#include "ControlsFixture.h"

#include "DataItem.h"
#include "KavrioProperty.h"
#include "Plugin_GuiItem_Widget.h"
#include "QtPrinters.h"
#include "SignalFixtures.h"
#include "Signal_PortIn.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <cmath>

namespace {

using Properties = QList<QPair<const char*, const char*>>;

// Drives a line edit item through real key events and compares the field's text, the item's value
// and what reaches the bound signals. A test creates the item with its rows set, binds signals by
// path, attaches a recorder to the output and only then types and presses Return, so the recorder
// counts what that edit wrote. Tables of cases cover typing, refusals near the ends of a type's
// range, and showing. The rest cover received values held back during an edit, captured keys, the
// property rows and the labels. A capture of logged warnings supplies the refusal lines.
class LineEditItem : public ControlsFixture
{
protected:
    Plugin_GuiItem_Widget* lineEditItem(const Properties& properties = {})
    {
        Plugin_GuiItem_Widget* item = create(QStringLiteral("lineEdit"));
        // Rows are set in the order of the list and before any signal is bound, so a test that
        // passes them here sees its first value already scaled, limited and formatted.
        for (const auto& property : properties)
            item->setKavrioProperty(QString::fromLatin1(property.first), QString::fromUtf8(property.second));
        return item;
    }
    // The object name is the only link to the item's inner widget. findChild returns null when no
    // child has that name, and the helpers and tests use the result without a check.
    static QLineEdit* field(Plugin_GuiItem_Widget* item) { return item->findChild<QLineEdit*>("__lineEdit"); }
    // Key by key as a keyboard sends them; QTest's key codes cover ASCII
    // only, other characters come as text.
    static void type(Plugin_GuiItem_Widget* item, const QString& text)
    {
        for (const QChar character : text) {
            // The é of "héllo 42" is U+00E9, 233, so it takes the second branch, where the text
            // argument carries the character and the key code says nothing.
            if (character.unicode() < 128)
                QTest::keyClick(field(item), character.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, field(item), Qt::Key_unknown, QString(character), Qt::NoModifier);
        }
    }
    // The event goes straight to the field, so tests that never show a window can press Return
    // too.
    static void pressReturn(Plugin_GuiItem_Widget* item) { QTest::keyClick(field(item), Qt::Key_Return); }
};

// One row of the typing table, filled by position, so the order of the fields matters. The name
// becomes the suffix of the test's name, which googletest requires to be unique and made of plain
// letters and digits.
struct TypedCase
{
    const char* name;
    const char* output;
    Properties properties;
    const char* typed;
    // What the signal holds afterwards, as its value's text; the field shows
    // the same.
    const char* written;
};

// Joins the fixture with the parameter interface, so that a TEST_P body reaches both the helpers
// and its row.
class LineEditTyping : public LineEditItem, public ::testing::WithParamInterface<TypedCase>
{
};

} // namespace

// Only the output is bound, so the text after Return can not come from an input.
// FloatGainAndOffset types 7 with gain 2 and offset 1: the signal gets (7 - 1) / 2 = 3, and the
// field and the item's value show that 3 as well, neither the typed 7 nor a value scaled back.
TEST_P(LineEditTyping, ReturnWritesTheParsedValueAndShowsWhatTheSignalTook)
{
    const TypedCase& c = GetParam();
    Plugin_GuiItem_Widget* item = lineEditItem(c.properties);
    bind(item, QString(), QString::fromLatin1(c.output));
    DataItem* output = signal(QString::fromLatin1(c.output));
    RecordingOwner recorder;
    ASSERT_TRUE(recorder.attach(output));

    type(item, QString::fromUtf8(c.typed));
    // Limits and gain must not touch the text during typing: "5000" with a max of 200 still reads
    // "5000" here and becomes "200" only on Return.
    EXPECT_EQ(field(item)->text(), QString::fromUtf8(c.typed));
    pressReturn(item);

    // Integers and floats are recorded in separate lists. Their sum lets one check serve every
    // output type in the table, and exactly 1 also catches a second write of the same value.
    EXPECT_EQ(recorder.values.size() + recorder.floats.size(), 1);
    EXPECT_EQ(output->getValue().toString(), c.written);
    EXPECT_EQ(field(item)->text(), c.written);
    EXPECT_EQ(item->getValue(), c.written);
    EXPECT_TRUE(messages.texts(QtCriticalMsg).isEmpty());
}

// A typed number is parsed, limited, then turned back by (typed - offset) / gain. With gain 2, 7
// gives 3.5 and is cut to 3, and -7 gives -3.5 and is cut to -3. Equal limits switch limiting off,
// which is why the rows' default of 0 for both min and max leaves numbers alone. A gain of 0
// likewise switches scaling off together with the offset: "abc" reads as 0, so the offset 9 is
// ignored and the typed 9 stays 9.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineEditTyping,
    ::testing::Values(
        TypedCase{"Hexadecimal", "u8", {}, "0x1F", "31"}, TypedCase{"Binary", "u8", {}, "0b101", "5"},
        // The limits act before the signal's range is asked.
        TypedCase{"LimitBringsANumberIntoTheRange", "u8", {{"min", "0"}, {"max", "200"}}, "5000", "200"},
        TypedCase{"LimitBringsANegativeIntoTheRange", "u8", {{"min", "0"}, {"max", "200"}}, "-5", "0"},
        TypedCase{"LimitBringsA65BitNumberIntoTheRange", "u64", {{"min", "0"}, {"max", "7"}},
                  "100000000000000000000", "7"},
        TypedCase{"FullWidthOfABitfield", "grp.dev.reg.field", {}, "15", "15"},
        TypedCase{"GainTruncatesTowardZero", "s16", {{"gain", "2"}}, "7", "3"},
        TypedCase{"GainTruncatesNegativeTowardZero", "s16", {{"gain", "2"}}, "-7", "-3"},
        TypedCase{"Float", "f", {}, "7", "7"},
        TypedCase{"FloatGainAndOffset", "f", {{"gain", "2"}, {"offset", "1"}}, "7", "3"},
        TypedCase{"FloatAboveMax", "f", {{"min", "0"}, {"max", "10"}}, "15", "10"},
        TypedCase{"FloatBelowMin", "f", {{"min", "0"}, {"max", "10"}}, "-3", "0"},
        TypedCase{"FloatBeyondADoubleAboveMax", "f", {{"min", "0"}, {"max", "10"}}, "1e400", "10"},
        TypedCase{"EqualLimitsLimitNothing", "f", {{"min", "5"}, {"max", "5"}}, "3", "3"},
        // Min above max: below min becomes min, then above max becomes max.
        TypedCase{"MinAboveMax", "s16", {{"min", "10"}, {"max", "5"}}, "3", "5"},
        TypedCase{"Register", "grp.dev.reg", {}, "0x1234", "4660"},
        TypedCase{"Bit", "flag", {}, "1", "1"},
        // Integers keep every digit where no limit or gain applies ...
        TypedCase{"Uint32AboveFloatPrecision", "u32", {}, "16777217", "16777217"},
        TypedCase{"LargestUint64", "u64", {}, "18446744073709551615", "18446744073709551615"},
        TypedCase{"LargestSint64", "s64", {}, "9223372036854775807", "9223372036854775807"},
        TypedCase{"SmallestSint64", "s64", {}, "-9223372036854775808", "-9223372036854775808"},
        // ... and limits compare exactly.
        TypedCase{"ExactLimitKeepsTheValue", "u32", {{"min", "0"}, {"max", "16777217"}}, "16777217", "16777217"},
        TypedCase{"ExactLimitCutsOneAbove", "u32", {{"min", "0"}, {"max", "16777217"}}, "16777218", "16777217"},
        // 2^53 + 1 is no double: compared through one it would pass 2^53.
        TypedCase{"ExactLimitAboveDoublePrecision", "s64", {{"min", "-1"}, {"max", "9007199254740992"}},
                  "9007199254740993", "9007199254740992"},
        // The largest 64-bit integers pass through the gain's double, which
        // rounds them up to 2^63 or 2^64: they stay the largest.
        TypedCase{"GainPastLargestSint64", "s64", {{"gain", "1"}}, "9223372036854775807", "9223372036854775807"},
        TypedCase{"GainPastLargestUint64", "u64", {{"gain", "1"}}, "18446744073709551615", "18446744073709551615"},
        TypedCase{"InfiniteLimitsLimitNothing", "s16", {{"min", "-inf"}, {"max", "inf"}}, "12", "12"},
        TypedCase{"NanLimitsLimitNothing", "s16", {{"min", "nan"}, {"max", "nan"}}, "12", "12"},
        TypedCase{"TypedInfinity", "f", {}, "inf", "inf"},
        // Rows from a file that are no numbers read as 0.
        TypedCase{"GainThatIsNoNumber", "u8", {{"gain", "abc"}, {"offset", "9"}}, "9", "9"}),
    [](const ::testing::TestParamInfo<TypedCase>& info) { return std::string(info.param.name); });

// Return on a text that is no number of the output's kind writes nothing:
// the signal keeps its value, and the field shows it again.
TEST_F(LineEditItem, ReturnOnATextThatIsNoNumberWritesNothing)
{
    // The rows cover an empty text, letters, a sign on an unsigned output, a fraction on an
    // integer output, a prefix without digits, trailing words and a second decimal point. A
    // readable beginning is not enough: "12 volts" must not be taken as 12.
    const struct
    {
        const char* path;
        const char* typed;
    } cases[] = {
        {"u8", ""}, {"u8", "abc"}, {"u16", "-7"}, {"s16", "3.9"}, {"s16", ""},
        {"s64", "0x"}, {"u32", "12 volts"}, {"f", ""}, {"f", "abc"}, {"f", "1.5.2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " '" + c.typed + "'");
        const QString path = QString::fromLatin1(c.path);
        Plugin_GuiItem_Widget* item = lineEditItem();
        // The same signal is input and output, so the field starts from a shown 12 and has a value
        // to return to once the text is rejected.
        bind(item, path, path);
        write(path, "12");
        ASSERT_TRUE(waitFor([&] { return field(item)->text() == "12"; }));
        RecordingOwner recorder;
        // Attached only after the 12 is written, because the count below must hold nothing but
        // what Return writes.
        ASSERT_TRUE(recorder.attach(signal(path)));

        // Select all and Backspace empty the field by key events, as a user would. The rows with
        // an empty text therefore press Return on an edited, empty field, not on the untouched 12.
        QTest::keyClick(field(item), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field(item), Qt::Key_Backspace);
        type(item, QString::fromLatin1(c.typed));
        // Without this check a key that never reached the field would leave another text, and the
        // case would pass for the wrong reason.
        ASSERT_EQ(field(item)->text(), QString::fromLatin1(c.typed));
        pressReturn(item);

        EXPECT_EQ(recorder.values.size() + recorder.floats.size(), 0);
        EXPECT_EQ(signal(path)->getValue().toString(), "12");
        EXPECT_EQ(field(item)->text(), "12");
        EXPECT_EQ(item->getValue(), "12");
    }
}

namespace {

// The categories of the warnings logged while it lives, with their texts.
class CategoryCapture
{
public:
    // Installing returns the handler that was active before. It is kept both for passing messages
    // on and for putting it back at the end.
    CategoryCapture()
        : previous(qInstallMessageHandler(&CategoryCapture::handler))
    {
        current = this;
    }
    ~CategoryCapture()
    {
        // The old handler goes back first: the capture's own handler uses `current` without a null
        // check, so `current` may be cleared only once that handler is out of use.
        qInstallMessageHandler(previous);
        current = nullptr;
    }
    CategoryCapture(const CategoryCapture&) = delete;
    CategoryCapture& operator=(const CategoryCapture&) = delete;

    QStringList lines;

private:
    // Qt takes a plain function pointer, so the handler is static and finds its object through
    // `current`. Only warnings are kept, but messages of every type go on to the previous handler,
    // which therefore misses nothing.
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (type == QtWarningMsg)
            current->lines << QStringLiteral("%1: %2").arg(QString::fromLatin1(context.category), text);
        current->previous(type, context, text);
    }
    // One capture may live at a time. A second one would take over `current`, and its end would
    // set it to null while the first is still installed. The tests keep to this by creating the
    // capture inside the loop body or test body, where it ends with the round.
    static inline CategoryCapture* current = nullptr;
    QtMessageHandler previous;
};

} // namespace

// A typed number the output signal can not hold, once the limits have acted
// and the gain is removed, writes nothing (the port would cut it to the
// signal's width): the field shows the signal's value again, and one line,
// which the window shows in its status bar, says why.
TEST_F(LineEditItem, ReturnOnANumberTheOutputCanNotHoldWritesNothingAndSaysWhy)
{
    // One bit wide, so that 2 is already out of range and the line reads "bit of 1 bits" with 0 to
    // 1.
    signal(QStringLiteral("flag"))->setKavrioProperty(QStringLiteral("data-size"), 1);
    // The number in the line is the one that would have been written, not the one typed: "0x80" is
    // reported as 128. With max 1000, 5000 is first cut to 1000, which a uint8 still can not hold.
    // With gain 0.001, 1 becomes 1 / 0.001 = 1000. With gain 1 and offset -inf, 5 becomes 5 + inf
    // = inf. A result that is no number, from a gain of nan, is refused in the same way.
    const struct
    {
        const char* path;
        Properties properties;
        const char* typed;
        const char* line;
    } cases[] = {
        {"u16", {}, "70000", "70000 is outside signal 'u16' (uint16), which holds 0 to 65535"},
        {"u16", {}, "65536", "65536 is outside signal 'u16' (uint16), which holds 0 to 65535"},
        {"u16", {}, "-7", "-7 is outside signal 'u16' (uint16), which holds 0 to 65535"},
        {"s16", {}, "40000", "40000 is outside signal 's16' (sint16), which holds -32768 to 32767"},
        {"s16", {}, "-32769", "-32769 is outside signal 's16' (sint16), which holds -32768 to 32767"},
        {"s8", {}, "0x80", "128 is outside signal 's8' (sint8), which holds -128 to 127"},
        {"u8", {}, "300", "300 is outside signal 'u8' (uint8), which holds 0 to 255"},
        {"flag", {}, "2", "2 is outside signal 'flag' (bit of 1 bits), which holds 0 to 1"},
        {"grp.dev.reg.field", {}, "16",
         "16 is outside signal 'grp.dev.reg.field' (bitfield of 4 bits), which holds 0 to 15"},
        {"u64", {}, "18446744073709551616",
         "18446744073709551616 is outside signal 'u64' (uint64), which holds 0 to 18446744073709551615"},
        {"s64", {}, "9223372036854775808",
         "9223372036854775808 is outside signal 's64' (sint64), which holds -9223372036854775808 to "
         "9223372036854775807"},
        // The limits act first, the gain after them.
        {"u8", {{"min", "0"}, {"max", "1000"}}, "5000", "1000 is outside signal 'u8' (uint8), which holds 0 to 255"},
        {"u8", {{"gain", "0.001"}}, "1", "1000 is outside signal 'u8' (uint8), which holds 0 to 255"},
        {"s32", {{"gain", "0.5"}}, "2000000000",
         "4000000000 is outside signal 's32' (sint32), which holds -2147483648 to 2147483647"},
        {"u64", {{"gain", "nan"}}, "5", "nan is outside signal 'u64' (uint64), which holds 0 to 18446744073709551615"},
        {"s64", {{"gain", "1"}, {"offset", "-inf"}}, "5",
         "inf is outside signal 's64' (sint64), which holds -9223372036854775808 to 9223372036854775807"},
        {"u16", {{"min", "1e30"}, {"max", "inf"}}, "5",
         "1e+30 is outside signal 'u16' (uint16), which holds 0 to 65535"},
        {"f", {{"gain", "1e-300"}}, "1",
         "1e+300 is outside signal 'f' (float), which holds -3.40282347e+38 to 3.40282347e+38"},
        // Beyond a float's range, and beyond a double's.
        {"f", {}, "1e39", "1e+39 is outside signal 'f' (float), which holds -3.40282347e+38 to 3.40282347e+38"},
        {"f", {}, "-1e400", "-1e400 is outside signal 'f' (float), which holds -3.40282347e+38 to 3.40282347e+38"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " '" + c.typed + "'");
        const QString path = QString::fromLatin1(c.path);
        Plugin_GuiItem_Widget* item = lineEditItem(c.properties);
        // The refusal line names the item by its title, so a known one is set for the comparison
        // below.
        item->setKavrioProperty(QStringLiteral("title"), QStringLiteral("Typed"));
        bind(item, path, path);
        write(path, "12");
        // Shown with the gain where one is set.
        ASSERT_TRUE(waitFor([&] { return !field(item)->text().isEmpty(); }));
        // What the field shows can differ from the signal's 12: with gain 0.5 it is 12 * 0.5 = 6.
        // After the refusal the field is therefore compared with this text, and the signal with
        // "12".
        const QString shown = field(item)->text();
        RecordingOwner recorder;
        ASSERT_TRUE(recorder.attach(signal(path)));

        QTest::keyClick(field(item), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field(item), Qt::Key_Backspace);
        type(item, QString::fromLatin1(c.typed));
        // Created just before Return, so warnings from creating, binding or typing are not
        // counted.
        CategoryCapture lines;
        pressReturn(item);

        EXPECT_EQ(recorder.values.size() + recorder.floats.size(), 0);
        EXPECT_EQ(signal(path)->getValue().toString(), "12");
        EXPECT_EQ(field(item)->text(), shown);
        EXPECT_EQ(item->getValue(), shown);
        // Comparing with a list of one line checks the category, the title, the typed text and the
        // reason at once, and also that no other warning was logged.
        EXPECT_EQ(lines.lines, QStringList(QStringLiteral("kavrio.edit.refusal: Line Edit 'Typed' wrote nothing "
                                                          "for '%1': %2")
                                                .arg(QString::fromLatin1(c.typed), QString::fromLatin1(c.line))));
    }
}

namespace {

// A typed text on an output with a gain and offset or limits, near the ends
// of what the output holds: what the signal takes, or the refusal line
// (empty `written`).
struct EdgeCase
{
    const char* name;
    const char* output;
    Properties properties;
    const char* typed;
    // The value the signal must hold, or an empty string for a refusal. It must not be null, since
    // the test reads its first character to choose the branch.
    const char* written;
    const char* line;
};

class LineEditEdges : public LineEditItem, public ::testing::WithParamInterface<EdgeCase>
{
};

} // namespace

// Runs the same steps as the refusal test, but a row may end either way. It starts from a shown 12
// on a signal bound both ways, then expects either one write without a warning or no write with
// exactly one line.
TEST_P(LineEditEdges, NumberNearTheEndsIsWrittenExactlyOrRefusedWithItsLine)
{
    const EdgeCase& c = GetParam();
    const QString path = QString::fromLatin1(c.output);
    Plugin_GuiItem_Widget* item = lineEditItem(c.properties);
    item->setKavrioProperty(QStringLiteral("title"), QStringLiteral("Typed"));
    bind(item, path, path);
    write(path, "12");
    ASSERT_TRUE(waitFor([&] { return !field(item)->text().isEmpty(); }));
    const QString shown = field(item)->text();
    RecordingOwner recorder;
    ASSERT_TRUE(recorder.attach(signal(path)));

    QTest::keyClick(field(item), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field(item), Qt::Key_Backspace);
    type(item, QString::fromLatin1(c.typed));
    CategoryCapture lines;
    pressReturn(item);

    // The first character decides: an empty literal starts with its terminating zero and selects
    // the refusal branch.
    if (*c.written) {
        EXPECT_EQ(recorder.values.size() + recorder.floats.size(), 1);
        EXPECT_EQ(signal(path)->getValue().toString(), c.written);
        // A written number must pass silently, so a value that is both written and reported fails.
        // The captured lines are printed to show what was said.
        EXPECT_TRUE(lines.lines.isEmpty()) << lines.lines.join('\n').toStdString();
    } else {
        EXPECT_EQ(recorder.values.size() + recorder.floats.size(), 0);
        EXPECT_EQ(signal(path)->getValue().toString(), "12");
        // After a refusal the field leaves the typed text and returns to what it showed before,
        // scaling included.
        EXPECT_EQ(field(item)->text(), shown);
        EXPECT_EQ(lines.lines, QStringList(QStringLiteral("kavrio.edit.refusal: Line Edit 'Typed' wrote nothing "
                                                          "for '%1': %2")
                                                .arg(QString::fromLatin1(c.typed), QString::fromLatin1(c.line))));
    }
}

// Doubles just below 2^64 lie 2048 apart, so these results only come out if the arithmetic keeps
// all digits. 18446744073709551615 with offset -1000 becomes 18446744073709552615 and is refused.
// 36893488147419103230 / 2 is exactly 2^64 - 1 and fits, while two more, halved, is 2^64 and does
// not. 9223372036854775807 / 0.5 gives 18446744073709551614. "-0" with gain 2 and offset -4 gives
// (0 + 4) / 2 = 2. 1.70141175e38 / 0.5 gives 3.4028235e38, which rounds to the largest float.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineEditEdges,
    ::testing::Values(
        // A whole gain and offset scale exactly: a number pushed beyond 64
        // bits is refused, one brought into them keeps every digit.
        EdgeCase{"OffsetPushesTheLargestUint64Beyond", "u64", {{"gain", "1"}, {"offset", "-1000"}},
                 "18446744073709551615", "",
                 "18446744073709552615 is outside signal 'u64' (uint64), which holds 0 to 18446744073709551615"},
        EdgeCase{"OffsetOnAUint64TypedBeyond", "u64", {{"gain", "1"}, {"offset", "-1000"}}, "18446744073709551616", "",
                 "18446744073709552616 is outside signal 'u64' (uint64), which holds 0 to 18446744073709551615"},
        EdgeCase{"OffsetBringsAUint64Near2To64In", "u64", {{"gain", "1"}, {"offset", "-1000"}},
                 "18446744073709550000", "18446744073709551000", ""},
        EdgeCase{"OffsetPushesTheLargestSint64Beyond", "s64", {{"gain", "1"}, {"offset", "-1"}},
                 "9223372036854775807", "",
                 "9223372036854775808 is outside signal 's64' (sint64), which holds -9223372036854775808 to "
                 "9223372036854775807"},
        EdgeCase{"OffsetOnASint64TypedBeyond", "s64", {{"gain", "1"}, {"offset", "-1"}}, "9223372036854775808", "",
                 "9223372036854775809 is outside signal 's64' (sint64), which holds -9223372036854775808 to "
                 "9223372036854775807"},
        EdgeCase{"OffsetPushesTheSmallestSint64Beyond", "s64", {{"gain", "1"}, {"offset", "1"}},
                 "-9223372036854775808", "",
                 "-9223372036854775809 is outside signal 's64' (sint64), which holds -9223372036854775808 to "
                 "9223372036854775807"},
        EdgeCase{"GainBringsANumberTypedBeyondIn", "u64", {{"gain", "2"}}, "36893488147419103230",
                 "18446744073709551615", ""},
        EdgeCase{"GainLeavesANumberTypedBeyondOut", "u64", {{"gain", "2"}}, "36893488147419103232", "",
                 "18446744073709551616 is outside signal 'u64' (uint64), which holds 0 to 18446744073709551615"},
        // A fractional gain near 2^64 no longer loses the last digits.
        EdgeCase{"HalfGainBelow2To64", "u64", {{"gain", "0.5"}}, "9223372036854775807", "18446744073709551614", ""},
        EdgeCase{"HalfGainAt2To64", "u64", {{"gain", "0.5"}}, "9223372036854775808", "",
                 "18446744073709551616 is outside signal 'u64' (uint64), which holds 0 to 18446744073709551615"},
        // "-0" is 0, also for the limits and the gain.
        EdgeCase{"MinusZeroOnAnUnsignedOutput", "u8", {}, "-0", "0", ""},
        EdgeCase{"MinusZeroBelowMin", "u64", {{"min", "5"}, {"max", "10"}}, "-0", "5", ""},
        EdgeCase{"MinusZeroWithAGain", "u16", {{"gain", "2"}, {"offset", "-4"}}, "-0", "2", ""},
        // A float takes every number that rounds to a float: the largest one
        // as it is usually printed, up to just short of halfway to 2^128.
        EdgeCase{"PrintedLargestFloat", "f", {}, "3.4028235e38", "3.4028234663852886e+38", ""},
        EdgeCase{"PrintedSmallestFloat", "f", {}, "-3.4028235e38", "-3.4028234663852886e+38", ""},
        EdgeCase{"JustShortOfHalfwayTo2To128", "f", {}, "3.4028235677973362e38", "3.4028234663852886e+38",
                 ""},
        EdgeCase{"HalfwayTo2To128", "f", {}, "3.4028235677973366e38", "",
                 "3.40282357e+38 is outside signal 'f' (float), which holds -3.40282347e+38 to 3.40282347e+38"},
        EdgeCase{"PrintedLargestFloatWithAGain", "f", {{"gain", "0.5"}}, "1.70141175e38",
                 "3.4028234663852886e+38", ""},
        EdgeCase{"BeyondTheLargestFloat", "f", {}, "3.4028236e38", "",
                 "3.4028236e+38 is outside signal 'f' (float), which holds -3.40282347e+38 to 3.40282347e+38"}),
    [](const ::testing::TestParamInfo<EdgeCase>& info) { return std::string(info.param.name); });

// For a byte output the gain, offset and limits are set but must have no effect, and the "42" in
// the text must not be read as a number.
TEST_F(LineEditItem, CharOutputTakesTheTextAsTyped)
{
    Plugin_GuiItem_Widget* item = lineEditItem({{"gain", "2"}, {"offset", "1"}, {"min", "0"}, {"max", "1"}});
    bind(item, QString(), "text");
    RecordingOwner recorder;
    ASSERT_TRUE(recorder.attach(signal("text")));
    type(item, QString::fromUtf8("h\xc3\xa9llo 42"));
    pressReturn(item);
    // The text goes out as UTF-8 without a terminating zero: eight characters become nine bytes,
    // since é takes two.
    EXPECT_EQ(recorder.byteArrays, QList<QByteArray>{"h\xc3\xa9llo 42"});
    EXPECT_EQ(field(item)->text(), QString::fromUtf8("h\xc3\xa9llo 42"));
    EXPECT_EQ(item->getValue(), QString::fromUtf8("h\xc3\xa9llo 42"));
}

TEST_F(LineEditItem, ReturnWithoutOutputKeepsTheTypedText)
{
    Plugin_GuiItem_Widget* item = lineEditItem();
    bind(item, "u8", QString());
    // With no output bound the field would be greyed out and take no keys, so it is enabled by
    // hand.
    item->setKavrioProperty("enabled", "enabled");
    write("u8", "5");
    EXPECT_EQ(field(item)->text(), "5");
    type(item, "9");
    pressReturn(item);
    // The 9 lands behind the shown 5. With nowhere to write, Return leaves the text alone, and the
    // item's value stays the received 5 because it does not follow the typing.
    EXPECT_EQ(field(item)->text(), "59");
    EXPECT_EQ(item->getValue(), "5");
    EXPECT_EQ(signal("u8")->getValue().toString(), "5");
}

// One row of the showing table. The text in `written` goes to the input signal, and `shown` is
// expected both in the field and as the item's value.
struct ShownCase
{
    const char* name;
    const char* input;
    Properties properties;
    const char* written;
    const char* shown;
};

class LineEditShowing : public LineEditItem, public ::testing::WithParamInterface<ShownCase>
{
};

// The reverse of typing: only the input is bound. The field is read straight after the write
// without a wait, so the new text has to be there by the time the write returns.
TEST_P(LineEditShowing, ReceivedValueIsScaledAndFormatted)
{
    const ShownCase& c = GetParam();
    Plugin_GuiItem_Widget* item = lineEditItem(c.properties);
    bind(item, QString::fromLatin1(c.input), QString());
    write(QString::fromLatin1(c.input), QString::fromLatin1(c.written));
    EXPECT_EQ(field(item)->text(), c.shown);
    EXPECT_EQ(item->getValue(), c.shown);
}

// The shown number is signal * gain + offset: 3 * 2 + 1 = 7. Integer signals cut the result toward
// zero, so -7 * 0.5 = -3.5 shows as -3. For the uint64, 0 * 1 - 5 = -5 shows as 2^64 - 5 =
// 18446744073709551611. A gain of nan shows 0 here, whereas typing through such a gain is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineEditShowing,
    ::testing::Values(
        ShownCase{"Float", "f", {}, "2.5", "2.5"},
        ShownCase{"FloatGainAndOffset", "f", {{"gain", "2"}, {"offset", "1"}}, "3", "7"},
        // The offset counts only with a gain.
        ShownCase{"OffsetWithoutGain", "s16", {{"offset", "100"}}, "-7", "-7"},
        ShownCase{"SignedGain", "s16", {{"gain", "2"}}, "-7", "-14"},
        ShownCase{"GainTruncatesTowardZero", "s16", {{"gain", "0.5"}}, "-7", "-3"},
        // A negative result of an unsigned signal shows as the unsigned
        // value of the signed integer.
        ShownCase{"UnsignedBelowZero", "u64", {{"gain", "1"}, {"offset", "-5"}}, "0", "18446744073709551611"},
        ShownCase{"LargestUint64", "u64", {}, "18446744073709551615", "18446744073709551615"},
        ShownCase{"LargestUint64WithGain", "u64", {{"gain", "1"}}, "18446744073709551615", "18446744073709551615"},
        ShownCase{"LargestSint64WithGain", "s64", {{"gain", "1"}}, "9223372036854775807", "9223372036854775807"},
        ShownCase{"NanGain", "u32", {{"gain", "nan"}}, "5", "0"},
        ShownCase{"FloatBeyondItsRange", "f", {{"gain", "1e300"}}, "2", "inf"},
        ShownCase{"ItemHex", "u8", {{"format", "hex"}}, "255", "0xFF"},
        ShownCase{"SignalsHex", "hex32", {}, "255", "0xFF"},
        ShownCase{"Custom", "u16", {{"format", "custom"}, {"format-string", "T=%1"}}, "42", "T=42"}),
    [](const ::testing::TestParamInfo<ShownCase>& info) { return std::string(info.param.name); });

TEST_F(LineEditItem, BytesShowUpToTheFirstZeroAndResetEmptiesTheField)
{
    Plugin_GuiItem_Widget* item = lineEditItem({{"gain", "2"}});
    bind(item, "text", QString());
    // The length is given because the array holds a zero byte; built from the literal alone it
    // would end at "AB" and the test would prove nothing.
    writeBytes("text", QByteArray("AB\0C", 4));
    EXPECT_EQ(field(item)->text(), "AB");
    // The literal is split because A is a hexadecimal digit and would otherwise be read as part of
    // the \xff escape. The byte 0xFF is not valid UTF-8, so the decoded text starts with a
    // replacement character, and the A after it must survive.
    writeBytes("text", QByteArray("\xff" "A\0B", 4));
    EXPECT_EQ(field(item)->text(), QString::fromUtf8("\xff" "A"));

    writeBytes("text", "kept");
    signal("text")->reset();
    EXPECT_EQ(field(item)->text(), "");
    // The reset empties only the field. The item's value keeps the last text, and that is what
    // Escape shows again below.
    EXPECT_EQ(item->getValue(), "kept");
    // An abandoned edit brings the last text back.
    type(item, "x");
    QTest::keyClick(field(item), Qt::Key_Escape);
    EXPECT_EQ(field(item)->text(), "kept");
}

TEST_F(LineEditItem, ReceivedValuesWaitWhileTheUserTypes)
{
    Plugin_GuiItem_Widget* item = lineEditItem();
    // Input and output are different signals, so what is received can not be mistaken for what is
    // written.
    bind(item, "u16", "u8");
    // A second widget in the same window, there to take the focus away from the field.
    auto* other = new QLineEdit;
    showInWindow({item, other});
    RecordingOwner recorder;
    ASSERT_TRUE(recorder.attach(signal("u8")));

    // Focus leaving: the typed text is dropped, the newest value shows.
    field(item)->setFocus();
    // Focus follows the activation of the window, which the window system may deliver late, so the
    // test waits before relying on it.
    ASSERT_TRUE(waitFor([&] { return field(item)->hasFocus(); }));
    write("u16", "1");
    EXPECT_EQ(field(item)->text(), "1");
    type(item, "9");
    write("u16", "2");
    write("u16", "3");
    EXPECT_EQ(field(item)->text(), "19");
    // Only the field is held back: the item's value already follows the signal to 3 while the text
    // still reads "19".
    EXPECT_EQ(item->getValue(), "3");
    other->setFocus();
    ASSERT_TRUE(waitFor([&] { return other->hasFocus(); }));
    EXPECT_EQ(field(item)->text(), "3");
    write("u16", "4");
    EXPECT_EQ(field(item)->text(), "4");

    // Escape: the same, and the key goes no further.
    type(item, "8");
    write("u16", "5");
    EXPECT_EQ(field(item)->text(), "48");
    QTest::keyClick(field(item), Qt::Key_Escape);
    EXPECT_EQ(field(item)->text(), "5");
    write("u16", "6");
    EXPECT_EQ(field(item)->text(), "6");

    // Selecting text counts as editing too.
    field(item)->selectAll();
    // Nothing has been typed here; the selection alone must hold the 7 back, or it would vanish
    // under the user's hand.
    write("u16", "7");
    EXPECT_EQ(field(item)->text(), "6");
    QTest::keyClick(field(item), Qt::Key_Escape);
    EXPECT_EQ(field(item)->text(), "7");

    // Nothing of this was written.
    EXPECT_TRUE(recorder.values.isEmpty());

    // Return writes, then shows values at once again.
    field(item)->clear();
    type(item, "12");
    pressReturn(item);
    // The recorder has listened since the start, so a list of just 12 also proves that the edits
    // ended by Escape or by leaving the field wrote nothing.
    EXPECT_EQ(recorder.values, QVector<quint64>{12});
    // The field shows what the output took, although the input still holds 7. The next received
    // value, 8, then replaces it at once.
    EXPECT_EQ(field(item)->text(), "12");
    write("u16", "8");
    EXPECT_EQ(field(item)->text(), "8");
}

// In capture mode each key is sent at once as its own array, and nothing gathers in the field. The
// arrow keys become terminal sequences: Escape, "[" and a letter. Escape and Return lose their
// editing roles and go out as the single bytes 0x1b and 0x0d.
TEST_F(LineEditItem, CapturedKeysGoToTheOutputAsBytes)
{
    Plugin_GuiItem_Widget* item = lineEditItem({{"capture-key", "true"}});
    EXPECT_EQ(item->getKavrioProperty("capture-key"), true);
    bind(item, QString(), "text");
    RecordingOwner recorder;
    ASSERT_TRUE(recorder.attach(signal("text")));

    QTest::keyClick(field(item), Qt::Key_A);
    QTest::keyClick(field(item), Qt::Key_Up);
    QTest::keyClick(field(item), Qt::Key_Left);
    QTest::keyClick(field(item), Qt::Key_Escape);
    QTest::keyClick(field(item), Qt::Key_Return);
    // The list stands in parentheses because the preprocessor would otherwise split the macro's
    // arguments at the commas inside the braces.
    EXPECT_EQ(recorder.byteArrays,
              (QList<QByteArray>{"a", "\x1b[A", "\x1b[D", "\x1b", "\r"}));
    EXPECT_EQ(field(item)->text(), "");
    EXPECT_EQ(item->getValue(), "");
}

TEST_F(LineEditItem, OwnRowsComeAfterTheCommonOnes)
{
    Plugin_GuiItem_Widget* item = lineEditItem();
    QStringList names;
    for (const KavrioProperty* property : item->getKavrioProperties())
        names << property->getName();
    // The four own rows are expected at index 26 to 29. A new common row shifts them, so this
    // count and the index below must change together.
    ASSERT_EQ(names.size(), 30);
    EXPECT_EQ(names.mid(26), (QStringList{"min", "max", "gain", "offset"}));
    for (const char* shown : {"capture-key", "format", "format-string", "format-field-width", "format-base",
                              "format-fill-char", "format-precision", "format-format", "min", "max", "gain",
                              "offset"})
        EXPECT_TRUE(item->isKavrioPropertyEnabled(QString::fromLatin1(shown))) << shown;
    EXPECT_FALSE(item->isKavrioPropertyEnabled("on-click"));
    EXPECT_EQ(item->kavrioProperty("gain")->getDocText(),
              "Gain used to scale the displayed value. Use 0 to disable scaling. Text=signal*gain+offset");
    EXPECT_EQ(item->kavrioProperty("min")->getDocText(),
              "Minimal value that can be manually set. Override the value set on the signal.");

    for (const char* key : {"min", "max", "gain", "offset"}) {
        SCOPED_TRACE(key);
        const KavrioProperty* row = item->kavrioProperty(QString::fromLatin1(key));
        EXPECT_EQ(row->getDefaultValue(), "0");
        EXPECT_FALSE(row->isMandatory());
        EXPECT_TRUE(row->isOmitIfDefault());
        EXPECT_NE(row->getValidator(), nullptr);
        EXPECT_EQ(item->getKavrioProperty(key).toDouble(), 0.0);
        // The value held comes back unchanged.
        EXPECT_EQ(item->setKavrioProperty(key, "0"), "0");
        EXPECT_EQ(item->setKavrioProperty(key, "2.5").toDouble(), 2.5);
        EXPECT_EQ(item->setKavrioProperty(key, "abc").toDouble(), 0.0);
        // 16777217 is 2^24 + 1, which a float can not hold and would round to 16777216. The row
        // must keep it exactly.
        EXPECT_EQ(item->setKavrioProperty(key, "16777217").toString(), "16777217");
        EXPECT_TRUE(std::isnan(item->setKavrioProperty(key, "nan").toDouble()));
        EXPECT_TRUE(std::isinf(item->setKavrioProperty(key, "-inf").toDouble()));
        // Leaves a value other than the default for the copy to take along. 0.1 has no exact
        // binary form, so the check below also shows that its text does not grow extra digits.
        item->setKavrioProperty(key, "0.1");
    }

    // A copy takes the values along.
    Plugin_GuiItem_Widget* copy = item->clone();
    items.append(copy);
    for (const char* key : {"min", "max", "gain", "offset"})
        EXPECT_EQ(copy->getKavrioProperty(key).toString(), "0.1") << key;
}

TEST_F(LineEditItem, TitleAndBareUnit)
{
    Plugin_GuiItem_Widget* item = lineEditItem();
    bind(item, "u16", QString());
    auto* title = item->findChild<QLabel*>("__title");
    auto* unit = item->findChild<QLabel*>("__unit");
    // isVisible() and x() say something only once the window is shown and laid out, so this comes
    // before the checks on them.
    showInWindow({item});
    EXPECT_EQ(title->text(), "Temperature");
    EXPECT_EQ(unit->text(), "V");
    EXPECT_TRUE(unit->isVisible());
    EXPECT_LT(title->x(), field(item)->x());
    EXPECT_LT(field(item)->x(), unit->x());
    // Only shown, not written: greyed out.
    EXPECT_FALSE(field(item)->isEnabled());
    // Binding an output is enough to enable the field; unlike the test without an output, nothing
    // sets "enabled" here.
    item->setKavrioProperty("data-out", "u16");
    EXPECT_TRUE(field(item)->isEnabled());
}
