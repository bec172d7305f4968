// The plain text edit: values of a real char signal printed as on a
// terminal (text and cursor; the cases shared with the text edit, in
// TerminalCases.h), numbers through the receivers, the reset, the line
// limit, title and unit, and input that must not hang the view.
#include "ControlsFixture.h"
#include "TerminalCases.h"

#include "DataItem.h"
#include "Plugin_GuiItem_Widget.h"
#include "Signal_PortIn.h"
#include "Version.h"

#include <QDomDocument>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>

namespace {

class PlainTextEditItem : public TerminalItemFixture<QPlainTextEdit>
{
protected:
    PlainTextEditItem()
        : TerminalItemFixture("plainTextEdit", "__plainTextEdit", "console")
    {
    }

    void SetUp() override
    {
        TerminalItemFixture::SetUp();
        // A char signal with a title. Project files give char signals no
        // unit; one set on the signal still shows.
        QDomDocument document;
        ASSERT_TRUE(document.setContent(
            QStringLiteral(R"(<var name="console" type="char" title="Console" access="read-write"/>)")));
        ASSERT_NE(pool.importChildFromXmlX(document.documentElement(), Version(2, 38, 0), -1), nullptr);
        signal(QStringLiteral("console"))->unit = QStringLiteral("V");
    }
};

class PlainTextEditTerminal : public PlainTextEditItem, public ::testing::WithParamInterface<TerminalCase>
{
};

} // namespace

TEST_P(PlainTextEditTerminal, PrintsValuesAsATerminal)
{
    Plugin_GuiItem_Widget* item = expectPrints(GetParam());
    EXPECT_EQ(item->getValue(), ".");
}

INSTANTIATE_TEST_SUITE_P(Cases, PlainTextEditTerminal, ::testing::ValuesIn(terminalCases()), terminalCaseName);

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
    expectPrintsNumbers();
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

TEST_F(PlainTextEditItem, KeepsTheLastHundredThousandLines)
{
    expectKeepsTheLastHundredThousandLines();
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

TEST_F(PlainTextEditItem, UpdateRuleDefaultsToAllOnNewData)
{
    expectUpdateRuleDefaultsToAllOnNewData();
}
