// The text edit: values of a real char signal printed as on a terminal (the
// cases shared with the plain text edit, in TerminalCases.h),
// getValue giving the whole text, numbers through the receivers, the reset,
// the line limit, and title, unit and area.
#include "ControlsFixture.h"
#include "TerminalCases.h"

#include "DataItem.h"
#include "Plugin_GuiItem_Widget.h"

#include <QLabel>
#include <QTextEdit>

namespace {

class TextEditItem : public TerminalItemFixture<QTextEdit>
{
protected:
    TextEditItem()
        : TerminalItemFixture("textEdit", "__textEdit", "text")
    {
    }

    void SetUp() override
    {
        TerminalItemFixture::SetUp();
        signal(QStringLiteral("text"))->unit = QStringLiteral("V");
    }
};

class TextEditTerminal : public TextEditItem, public ::testing::WithParamInterface<TerminalCase>
{
};

} // namespace

TEST_P(TextEditTerminal, PrintsValuesAsATerminal)
{
    expectPrints(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, TextEditTerminal, ::testing::ValuesIn(terminalCases()), terminalCaseName);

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
    expectPrintsNumbers();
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

TEST_F(TextEditItem, KeepsTheLastHundredThousandLines)
{
    expectKeepsTheLastHundredThousandLines();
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

TEST_F(TextEditItem, UpdateRuleDefaultsToAllOnNewData)
{
    expectUpdateRuleDefaultsToAllOnNewData();
}
