// The plain text edit: values of a real char signal printed as on a
// terminal (text and cursor), numbers through the receivers, the reset, the
// line limit, title and unit, and input that must not hang the view.
#include "ControlsFixture.h"

#include "DataItem.h"
#include "KavrioProperty.h"
#include "Plugin_GuiItem_Widget.h"
#include "Signal_PortIn.h"
#include "Version.h"

#include <QDomDocument>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>

#include <functional>

namespace {

class PlainTextEditItem : public ControlsFixture
{
protected:
    void SetUp() override
    {
        ControlsFixture::SetUp();
        // A char signal with a title. Project files give char signals no
        // unit; one set on the signal still shows.
        QDomDocument document;
        ASSERT_TRUE(document.setContent(
            QStringLiteral(R"(<var name="console" type="char" title="Console" access="read-write"/>)")));
        ASSERT_NE(pool.importChildFromXmlX(document.documentElement(), Version(2, 38, 0), -1), nullptr);
        signal(QStringLiteral("console"))->unit = QStringLiteral("V");
    }

    Plugin_GuiItem_Widget* boundItem()
    {
        Plugin_GuiItem_Widget* item = create(QStringLiteral("plainTextEdit"));
        bind(item, QStringLiteral("console"), QString());
        return item;
    }
    static QPlainTextEdit* area(Plugin_GuiItem_Widget* item)
    {
        return item->findChild<QPlainTextEdit*>("__plainTextEdit");
    }
    static int cursorAt(Plugin_GuiItem_Widget* item) { return area(item)->textCursor().position(); }
    // Values reach the area with the next refresh.
    static void expectShows(Plugin_GuiItem_Widget* item, const QString& text, int cursor)
    {
        EXPECT_TRUE(waitFor([&] { return area(item)->toPlainText() == text; }))
            << "shown: " << area(item)->toPlainText().toStdString() << ", expected: " << text.toStdString();
        EXPECT_EQ(cursorAt(item), cursor);
    }
};

struct TerminalCase
{
    const char* name;
    QList<QByteArray> values;
    const char* text;
    int cursor;
};

class PlainTextEditTerminal : public PlainTextEditItem, public ::testing::WithParamInterface<TerminalCase>
{
};

std::string caseName(const ::testing::TestParamInfo<TerminalCase>& info)
{
    return info.param.name;
}

} // namespace

TEST_P(PlainTextEditTerminal, PrintsValuesAsATerminal)
{
    const TerminalCase& row = GetParam();
    Plugin_GuiItem_Widget* item = boundItem();
    for (const QByteArray& value : row.values)
        writeBytes("console", value);
    expectShows(item, QString::fromUtf8(row.text), row.cursor);
    EXPECT_EQ(item->getValue(), ".");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlainTextEditTerminal,
    ::testing::Values(
        TerminalCase{"LineFeedStartsANewLine", {"Hi\nthere"}, "Hi\nthere", 8},
        TerminalCase{"BackspacesMoveLeftAndCharactersOverwrite", {"abc\b\bX"}, "aXc", 2},
        TerminalCase{"TheNextValueOverwritesOnward", {"abc\b\bX", "Y"}, "aXY", 3},
        TerminalCase{"OverwritingRunsOnPastTheEnd", {"abc\b\bXYZW"}, "aXYZW", 5},
        TerminalCase{"LineFeedInsideTheTextGoesToTheEnd", {"abc\b\b", "\nZ"}, "abc\nZ", 5},
        // The line break is the character after the cursor at a line's end.
        TerminalCase{"BackspaceCrossesIntoTheLineAbove", {"ab\ncd\b\b\bX"}, "abXcd", 3},
        TerminalCase{"EscapedReturnAndLineFeedMakeOneBreak", {"a\\r\\nb"}, "a\nb", 3},
        TerminalCase{"EscapedReturnMakesABreak", {"a\\rb"}, "a\nb", 3},
        TerminalCase{"EscapedLineFeedAloneStays", {"a\\nb"}, "a\\nb", 4},
        // A target's line end is one line break, not a break and an empty line.
        TerminalCase{"CarriageReturnAndLineFeedEndOneLine", {"a\r\nb\r\n"}, "a\nb\n", 4},
        TerminalCase{"ALineEndSplitBetweenValues", {"a\r", "\nb"}, "a\nb", 3},
        // Escapes are replaced value by value.
        TerminalCase{"EscapesDoNotPairAcrossValues", {"a\\r", "\\nb"}, "a\n\\nb", 5},
        TerminalCase{"TextEndsAtTheFirstZeroByte", {QByteArray("AB\0C", 4)}, "AB", 2},
        TerminalCase{"AnEmptyValueChangesNothing", {"ab", "", QByteArray("\0x", 2)}, "ab", 2},
        TerminalCase{"BackspacesAtTheStartStayThere", {"\b\b\bab"}, "ab", 2},
        TerminalCase{"InvalidUtf8ShowsReplacementCharacters", {"\xff" "A\xc3"}, "\xef\xbf\xbd" "A\xef\xbf\xbd", 3},
        TerminalCase{"ACharacterOutsideTheBasicPlaneOverwritesOne", {"ab\b\b\xf0\x9f\x98\x80"}, "\xf0\x9f\x98\x80" "b",
                     2}),
    caseName);

// A carriage return that ends what was printed waits for the value after
// it: with a line feed there, the two end one line.
TEST_F(PlainTextEditItem, ALineEndSplitBetweenRefreshesIsOneBreak)
{
    Plugin_GuiItem_Widget* item = boundItem();
    writeBytes("console", "a\r");
    expectShows(item, "a", 1);
    writeBytes("console", "\nb");
    expectShows(item, "a\nb", 3);
}

TEST_F(PlainTextEditItem, NumbersAreWrittenWithoutSeparator)
{
    const QList<QPair<std::function<void(Plugin_GuiItem_Widget*)>, const char*>> cases{
        {[](Plugin_GuiItem_Widget* item) {
             item->receiveValue(nullptr, quint64(1), true);
             item->receiveValue(nullptr, quint64(2), true);
         },
         "12"},
        {[](Plugin_GuiItem_Widget* item) { item->receiveValue(nullptr, 1234567890.0f, true); }, "1.2345679e+09"},
        {[](Plugin_GuiItem_Widget* item) { item->receiveValue(nullptr, 0.1f, true); }, "0.1"},
        {[](Plugin_GuiItem_Widget* item) { item->receiveValue(nullptr, qint64(-5), true); }, "-5"},
        {[](Plugin_GuiItem_Widget* item) {
             item->receiveDefault(quint64(18446744073709551615ull));
             item->receiveDefault(qint64(-1));
             item->receiveDefault(2.5f);
         },
         "18446744073709551615-12.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        Plugin_GuiItem_Widget* item = create("plainTextEdit");
        c.first(item);
        expectShows(item, QString::fromLatin1(c.second), int(qstrlen(c.second)));
    }
}

TEST_F(PlainTextEditItem, ResetClearsTheAreaAndWhatWaits)
{
    Plugin_GuiItem_Widget* item = boundItem();
    writeBytes("console", "abc\nde");
    expectShows(item, "abc\nde", 6);
    signal("console")->reset();
    expectShows(item, "", 0);
    writeBytes("console", "f");
    expectShows(item, "f", 1);

    // A value that came before the reset never shows.
    writeBytes("console", "waiting");
    signal("console")->reset();
    writeBytes("console", "g");
    expectShows(item, "g", 1);
}

// A chatty target: the area keeps the newest 100,000 lines.
TEST_F(PlainTextEditItem, KeepsTheLastHundredThousandLines)
{
    Plugin_GuiItem_Widget* item = boundItem();
    constexpr int lines = 200000;
    constexpr int linesPerValue = 1000;
    for (int first = 0; first < lines; first += linesPerValue) {
        QByteArray value;
        for (int line = first; line < first + linesPerValue; ++line)
            value += "line " + QByteArray::number(line) + '\n';
        writeBytes("console", value);
    }
    ASSERT_TRUE(waitFor([&] { return area(item)->document()->lastBlock().previous().text() == "line 199999"; }));
    // The empty line after the last line feed counts as one.
    EXPECT_EQ(area(item)->document()->blockCount(), 100000);
    EXPECT_EQ(area(item)->document()->firstBlock().text(), "line 100001");
    EXPECT_TRUE(area(item)->textCursor().atEnd());
    // Printed text keeps no undo history.
    EXPECT_FALSE(area(item)->document()->isUndoAvailable());
}

// What a broken or hostile target may send: the view takes it and goes on.
TEST_F(PlainTextEditItem, HugeValuesAndLongLinesDoNotHang)
{
    Plugin_GuiItem_Widget* item = boundItem();
    showInWindow({item});

    // 16 MiB in one value, in lines of 80 characters.
    const QByteArray line = QByteArray(79, 'x') + '\n';
    QByteArray huge;
    huge.reserve(16 << 20);
    while (huge.size() < (16 << 20))
        huge += line;
    writeBytes("console", huge);
    ASSERT_TRUE(waitFor([&] { return area(item)->document()->blockCount() == 100000; }));
    EXPECT_TRUE(area(item)->textCursor().atEnd());

    // 1 MiB without a line feed, then a backspace and a character.
    signal("console")->reset();
    writeBytes("console", QByteArray(1 << 20, 'y'));
    writeBytes("console", "\bz");
    ASSERT_TRUE(waitFor([&] { return area(item)->document()->lastBlock().text().endsWith("yz"); }));
    EXPECT_EQ(area(item)->document()->characterCount(), (1 << 20) + 1);
    EXPECT_EQ(area(item)->document()->blockCount(), 1);
}

TEST_F(PlainTextEditItem, TitleUnitAndArea)
{
    Plugin_GuiItem_Widget* item = create("plainTextEdit");
    auto* title = item->findChild<QLabel*>("__title");
    auto* unit = item->findChild<QLabel*>("__unit");
    ASSERT_NE(title, nullptr);
    ASSERT_NE(unit, nullptr);
    showInWindow({item});
    EXPECT_FALSE(title->isVisible());
    EXPECT_FALSE(unit->isVisible());

    bind(item, "console", QString());
    EXPECT_EQ(title->text(), "Console");
    EXPECT_EQ(unit->text(), "(V)");
    EXPECT_TRUE(unit->isVisible());
    // Title, unit, then the area from left to right.
    EXPECT_LT(title->x(), unit->x());
    EXPECT_LT(unit->x(), area(item)->x());
    // Only showing a signal: greyed out.
    EXPECT_FALSE(area(item)->isEnabled());
    EXPECT_EQ(item->getValue(), ".");
}

// A project that names no update rule gets every value with all its bytes.
TEST_F(PlainTextEditItem, UpdateRuleDefaultsToAllOnNewData)
{
    Plugin_GuiItem_Widget* item = create("plainTextEdit");
    EXPECT_EQ(item->kavrioProperty("update-method")->getDefaultValue(), "all-on-new-data");
    QDomDocument document;
    ASSERT_TRUE(document.setContent(QStringLiteral("<plainTextEdit/>")));
    item->importProperties(document.documentElement(), Version(2, 38, 0));
    EXPECT_EQ(item->getKavrioProperty("update-method"), "all-on-new-data");
    EXPECT_EQ(item->updateRule, Plugin_GuiItem_Widget::UpdateRule_allOnNewData);
}
