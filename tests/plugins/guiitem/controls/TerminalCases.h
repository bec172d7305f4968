#ifndef TERMINALCASES_H
#define TERMINALCASES_H

// The cases both terminal text items (text edit and plain text edit) are
// tested with, and the fixture they run on: the items print by one rule, so
// each runs every row.
#include "ControlsFixture.h"
#include "KavrioProperty.h"
#include "Plugin_GuiItem_Widget.h"
#include "Version.h"

#include <QByteArray>
#include <QDomDocument>
#include <QList>
#include <QString>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// Values written in turn to the bound char signal, and the text and cursor
// position the area then shows.
struct TerminalCase
{
    const char* name;
    QList<QByteArray> values;
    const char* text;
    int cursor;
};

inline const std::vector<TerminalCase>& terminalCases()
{
    static const std::vector<TerminalCase> cases{
        {"LineFeedStartsANewLine", {"Hi\nthere"}, "Hi\nthere", 8},
        {"BackspacesMoveLeftAndCharactersOverwrite", {"abc\b\bX"}, "aXc", 2},
        {"TheNextValueOverwritesOnward", {"abc\b\bX", "Y"}, "aXY", 3},
        {"BackspaceThenOverwrite", {"AB\bC"}, "AC", 2},
        {"OverwritingRunsOnPastTheEnd", {"abc\b\bXYZW"}, "aXYZW", 5},
        {"LineFeedInsideTheTextGoesToTheEnd", {"abc\b\b", "\nZ"}, "abc\nZ", 5},
        // The line break is the character after the cursor at a line's end.
        {"BackspaceCrossesIntoTheLineAbove", {"ab\ncd\b\b\bX"}, "abXcd", 3},
        {"EscapedReturnAndLineFeedMakeOneBreak", {"a\\r\\nb"}, "a\nb", 3},
        {"EscapedReturnMakesABreak", {"a\\rb"}, "a\nb", 3},
        {"EscapedLineFeedAloneStays", {"a\\nb"}, "a\\nb", 4},
        // A target's line end is one line break, not a break and an empty line.
        {"CarriageReturnAndLineFeedEndOneLine", {"a\r\nb\r\n"}, "a\nb\n", 4},
        {"ALineEndSplitBetweenValues", {"a\r", "\nb"}, "a\nb", 3},
        // Escapes are replaced value by value.
        {"EscapesDoNotPairAcrossValues", {"a\\r", "\\nb"}, "a\n\\nb", 5},
        {"TextEndsAtTheFirstZeroByte", {QByteArray("ABC\0DEF", 7)}, "ABC", 3},
        {"TheLastCharacterAfterAZeroByteIsLeftOut", {QByteArray("AB\0C", 4)}, "AB", 2},
        {"AnEmptyValueChangesNothing", {"ab", "", QByteArray("\0x", 2)}, "ab", 2},
        {"BackspacesAtTheStartStayThere", {"\b\b\bab"}, "ab", 2},
        {"InvalidUtf8ShowsReplacementCharacters", {"\xff" "A\xc3"}, "\xef\xbf\xbd" "A\xef\xbf\xbd", 3},
        {"ACharacterOutsideTheBasicPlaneOverwritesOne", {"ab\b\b\xf0\x9f\x98\x80"}, "\xf0\x9f\x98\x80" "b", 2},
    };
    return cases;
}

inline std::string terminalCaseName(const ::testing::TestParamInfo<TerminalCase>& info)
{
    return info.param.name;
}

// Numbers given to a new item's receivers directly, and the text they print:
// without a separator between values.
struct NumberCase
{
    std::function<void(Plugin_GuiItem_Widget*)> write;
    const char* text;
};

inline const std::vector<NumberCase>& numberCases()
{
    static const std::vector<NumberCase> cases{
        {[](Plugin_GuiItem_Widget* item) {
             item->receiveValue(nullptr, quint64(1), true);
             item->receiveValue(nullptr, quint64(2), true);
         },
         "12"},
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
    return cases;
}

// A terminal text item of kind `kind`, its area (of class Area) named
// `areaName`, bound to the char signal `signalPath` of the fixture's pool.
template <typename Area>
class TerminalItemFixture : public ControlsFixture
{
protected:
    TerminalItemFixture(const char* kind, const char* areaName, const char* signalPath)
        : kind(QString::fromLatin1(kind))
        , areaName(QString::fromLatin1(areaName))
        , signalPath(QString::fromLatin1(signalPath))
    {
    }

    Plugin_GuiItem_Widget* boundItem()
    {
        Plugin_GuiItem_Widget* item = create(kind);
        bind(item, signalPath, QString());
        return item;
    }
    Area* area(Plugin_GuiItem_Widget* item) const { return item->findChild<Area*>(areaName); }
    int cursorAt(Plugin_GuiItem_Widget* item) const { return area(item)->textCursor().position(); }
    // Values reach the area with the next refresh.
    void expectShows(Plugin_GuiItem_Widget* item, const QString& text, int cursor) const
    {
        EXPECT_TRUE(waitFor([&] { return area(item)->toPlainText() == text; }))
            << "shown: " << area(item)->toPlainText().toStdString() << ", expected: " << text.toStdString();
        EXPECT_EQ(cursorAt(item), cursor);
    }

    // A bound item after the row's values, showing what the row says.
    Plugin_GuiItem_Widget* expectPrints(const TerminalCase& row)
    {
        Plugin_GuiItem_Widget* item = boundItem();
        for (const QByteArray& value : row.values)
            writeBytes(signalPath, value);
        expectShows(item, QString::fromUtf8(row.text), row.cursor);
        return item;
    }

    // Numbers given to a new item's receivers.
    void expectPrintsNumbers()
    {
        for (const NumberCase& row : numberCases()) {
            SCOPED_TRACE(row.text);
            Plugin_GuiItem_Widget* item = create(kind);
            row.write(item);
            expectShows(item, QString::fromLatin1(row.text), int(qstrlen(row.text)));
        }
    }

    // A chatty target: the area keeps the newest 100,000 lines.
    void expectKeepsTheLastHundredThousandLines()
    {
        Plugin_GuiItem_Widget* item = boundItem();
        constexpr int lines = 200000;
        constexpr int linesPerValue = 1000;
        for (int first = 0; first < lines; first += linesPerValue) {
            QByteArray value;
            for (int line = first; line < first + linesPerValue; ++line)
                value += "line " + QByteArray::number(line) + '\n';
            writeBytes(signalPath, value);
        }
        ASSERT_TRUE(waitFor([&] { return area(item)->document()->lastBlock().previous().text() == "line 199999"; }));
        // The empty line after the last line feed counts as one.
        EXPECT_EQ(area(item)->document()->blockCount(), 100000);
        EXPECT_EQ(area(item)->document()->firstBlock().text(), "line 100001");
        EXPECT_TRUE(area(item)->textCursor().atEnd());
        // Printed text keeps no undo history.
        EXPECT_FALSE(area(item)->document()->isUndoAvailable());
    }

    // A project that names no update rule gets every value with all its
    // bytes.
    void expectUpdateRuleDefaultsToAllOnNewData()
    {
        Plugin_GuiItem_Widget* item = create(kind);
        EXPECT_EQ(item->kavrioProperty("update-method")->getDefaultValue(), "all-on-new-data");
        QDomDocument document;
        ASSERT_TRUE(document.setContent(QStringLiteral("<%1/>").arg(kind)));
        item->importProperties(document.documentElement(), Version(2, 38, 0));
        EXPECT_EQ(item->getKavrioProperty("update-method"), "all-on-new-data");
        EXPECT_EQ(item->updateRule, Plugin_GuiItem_Widget::UpdateRule_allOnNewData);
    }

    const QString kind;
    const QString areaName;
    const QString signalPath;
};

#endif // TERMINALCASES_H
