// The text edit: values of a real char signal printed as on a terminal (the
// plain text edit's cases, through the same routine into a rich text area),
// getValue giving the whole text, numbers through the receivers, the reset,
// the line limit, and title, unit and area.
#include "ControlsFixture.h"

#include "DataItem.h"
#include "KavrioProperty.h"
#include "Plugin_GuiItem_Widget.h"
#include "Version.h"

#include <QDomDocument>
#include <QLabel>
#include <QTextBlock>
#include <QTextEdit>

#include <functional>

namespace {

class TextEditItem : public ControlsFixture
{
protected:
    void SetUp() override
    {
        ControlsFixture::SetUp();
        signal(QStringLiteral("text"))->unit = QStringLiteral("V");
    }

    Plugin_GuiItem_Widget* boundItem()
    {
        Plugin_GuiItem_Widget* item = create(QStringLiteral("textEdit"));
        bind(item, QStringLiteral("text"), QString());
        return item;
    }
    static QTextEdit* area(Plugin_GuiItem_Widget* item) { return item->findChild<QTextEdit*>("__textEdit"); }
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

class TextEditTerminal : public TextEditItem, public ::testing::WithParamInterface<TerminalCase>
{
};

std::string caseName(const ::testing::TestParamInfo<TerminalCase>& info)
{
    return info.param.name;
}

} // namespace

TEST_P(TextEditTerminal, PrintsValuesAsATerminal)
{
    const TerminalCase& row = GetParam();
    Plugin_GuiItem_Widget* item = boundItem();
    for (const QByteArray& value : row.values)
        writeBytes("text", value);
    expectShows(item, QString::fromUtf8(row.text), row.cursor);
}

// The plain text edit's table: both views print by one rule.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextEditTerminal,
    ::testing::Values(
        TerminalCase{"LineFeedStartsANewLine", {"Hi\nthere"}, "Hi\nthere", 8},
        TerminalCase{"BackspacesMoveLeftAndCharactersOverwrite", {"abc\b\bX"}, "aXc", 2},
        TerminalCase{"TheNextValueOverwritesOnward", {"abc\b\bX", "Y"}, "aXY", 3},
        TerminalCase{"BackspaceThenOverwrite", {"AB\bC"}, "AC", 2},
        TerminalCase{"OverwritingRunsOnPastTheEnd", {"abc\b\bXYZW"}, "aXYZW", 5},
        TerminalCase{"LineFeedInsideTheTextGoesToTheEnd", {"abc\b\b", "\nZ"}, "abc\nZ", 5},
        TerminalCase{"BackspaceCrossesIntoTheLineAbove", {"ab\ncd\b\b\bX"}, "abXcd", 3},
        TerminalCase{"EscapedReturnAndLineFeedMakeOneBreak", {"a\\r\\nb"}, "a\nb", 3},
        TerminalCase{"EscapedReturnMakesABreak", {"a\\rb"}, "a\nb", 3},
        TerminalCase{"EscapedLineFeedAloneStays", {"a\\nb"}, "a\\nb", 4},
        TerminalCase{"CarriageReturnAndLineFeedEndOneLine", {"a\r\nb\r\n"}, "a\nb\n", 4},
        TerminalCase{"ALineEndSplitBetweenValues", {"a\r", "\nb"}, "a\nb", 3},
        TerminalCase{"EscapesDoNotPairAcrossValues", {"a\\r", "\\nb"}, "a\n\\nb", 5},
        TerminalCase{"TextEndsAtTheFirstZeroByte", {QByteArray("ABC\0DEF", 7)}, "ABC", 3},
        TerminalCase{"AnEmptyValueChangesNothing", {"ab", "", QByteArray("\0x", 2)}, "ab", 2},
        TerminalCase{"BackspacesAtTheStartStayThere", {"\b\b\bab"}, "ab", 2},
        TerminalCase{"InvalidUtf8ShowsReplacementCharacters", {"\xff" "A\xc3"}, "\xef\xbf\xbd" "A\xef\xbf\xbd", 3},
        TerminalCase{"ACharacterOutsideTheBasicPlaneOverwritesOne", {"ab\b\b\xf0\x9f\x98\x80"}, "\xf0\x9f\x98\x80" "b",
                     2}),
    caseName);

// The value is the whole text, also right after a value came, before the
// view refreshed; a carriage return that ends it still waits for a line feed.
TEST_F(TextEditItem, GetValueGivesTheWholeText)
{
    Plugin_GuiItem_Widget* item = boundItem();
    EXPECT_EQ(item->getValue(), "");
    writeBytes("text", "first\nsecond");
    EXPECT_EQ(item->getValue(), "first\nsecond");
    writeBytes("text", "\b\b\b\b\b\bSECOND\r");
    EXPECT_EQ(item->getValue(), "first\nSECOND");
    writeBytes("text", "\nthird");
    EXPECT_EQ(item->getValue(), "first\nSECOND\nthird");
    // The user's typing counts: it is the text shown.
    area(item)->moveCursor(QTextCursor::End);
    area(item)->insertPlainText("!");
    EXPECT_EQ(item->getValue(), "first\nSECOND\nthird!");
}

TEST_F(TextEditItem, NumbersAreWrittenWithoutSeparator)
{
    const QList<QPair<std::function<void(Plugin_GuiItem_Widget*)>, const char*>> cases{
        {[](Plugin_GuiItem_Widget* item) {
             item->receiveValue(nullptr, quint64(12), true);
             item->receiveValue(nullptr, quint64(34), true);
         },
         "1234"},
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
        Plugin_GuiItem_Widget* item = create("textEdit");
        c.first(item);
        expectShows(item, QString::fromLatin1(c.second), int(qstrlen(c.second)));
    }
}

TEST_F(TextEditItem, ResetClearsTheAreaAndWhatWaits)
{
    Plugin_GuiItem_Widget* item = boundItem();
    writeBytes("text", "abc\nde");
    expectShows(item, "abc\nde", 6);
    // Reloading keeps the text.
    item->reload();
    EXPECT_EQ(item->getValue(), "abc\nde");
    signal("text")->reset();
    expectShows(item, "", 0);

    // A value that came before the reset never shows.
    writeBytes("text", "waiting");
    signal("text")->reset();
    writeBytes("text", "g");
    expectShows(item, "g", 1);
}

// A chatty target: the area keeps the newest 100,000 lines.
TEST_F(TextEditItem, KeepsTheLastHundredThousandLines)
{
    Plugin_GuiItem_Widget* item = boundItem();
    constexpr int lines = 200000;
    constexpr int linesPerValue = 1000;
    for (int first = 0; first < lines; first += linesPerValue) {
        QByteArray value;
        for (int line = first; line < first + linesPerValue; ++line)
            value += "line " + QByteArray::number(line) + '\n';
        writeBytes("text", value);
    }
    ASSERT_TRUE(waitFor([&] { return area(item)->document()->lastBlock().previous().text() == "line 199999"; }));
    // The empty line after the last line feed counts as one.
    EXPECT_EQ(area(item)->document()->blockCount(), 100000);
    EXPECT_EQ(area(item)->document()->firstBlock().text(), "line 100001");
    EXPECT_TRUE(area(item)->textCursor().atEnd());
    EXPECT_FALSE(area(item)->document()->isUndoAvailable());
}

TEST_F(TextEditItem, TitleUnitAndArea)
{
    Plugin_GuiItem_Widget* item = create("textEdit");
    auto* title = item->findChild<QLabel*>("__title");
    auto* unit = item->findChild<QLabel*>("__unit");
    ASSERT_NE(title, nullptr);
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(area(item), nullptr);
    EXPECT_FALSE(area(item)->isReadOnly());
    EXPECT_EQ(item->getInputWidget(), area(item));
    showInWindow({item});
    EXPECT_FALSE(title->isVisible());
    EXPECT_FALSE(unit->isVisible());

    item->setKavrioProperty("title", "Console");
    bind(item, "text", QString());
    EXPECT_EQ(title->text(), "Console");
    EXPECT_EQ(unit->text(), "(V)");
    EXPECT_TRUE(unit->isVisible());
    // Title, unit, then the area from left to right.
    EXPECT_LT(title->x(), unit->x());
    EXPECT_LT(unit->x(), area(item)->x());
    // Only showing a signal: greyed out.
    EXPECT_FALSE(area(item)->isEnabled());
}

// A project that names no update rule gets every value with all its bytes.
TEST_F(TextEditItem, UpdateRuleDefaultsToAllOnNewData)
{
    Plugin_GuiItem_Widget* item = create("textEdit");
    EXPECT_EQ(item->kavrioProperty("update-method")->getDefaultValue(), "all-on-new-data");
    QDomDocument document;
    ASSERT_TRUE(document.setContent(QStringLiteral("<textEdit/>")));
    item->importProperties(document.documentElement(), Version(2, 38, 0));
    EXPECT_EQ(item->getKavrioProperty("update-method"), "all-on-new-data");
    EXPECT_EQ(item->updateRule, Plugin_GuiItem_Widget::UpdateRule_allOnNewData);
}
