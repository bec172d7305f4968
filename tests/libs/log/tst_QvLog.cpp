/*
 * Writes lines of chosen types through a QvLog into a QPlainTextEdit and compares the editor's
 * whole text with what is expected. A table of cases drives one parameterized test, which builds a
 * new editor and sink for each case. Two separate tests cover a sink without an editor and logging
 * through the global qvLog pointer.
 */
#include "QvLog.h"

#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace {

struct LogCase
{
    // Becomes the test's name in GoogleTest, so it must be unique in the table and hold no spaces.
    const char* name;
    // Lines written in order; the editor may already hold a line.
    std::vector<std::pair<unsigned int, QString>> calls;
    bool muted;
    // Null, written {} in the table, leaves the new editor untouched.
    QString initial;
    QString expected;
};

class QvLogRules : public ::testing::TestWithParam<LogCase>
{
};

TEST_P(QvLogRules, ShowsLinesAsTyped)
{
    const LogCase& c = GetParam();
    QPlainTextEdit editor;
    if (!c.initial.isNull())
        editor.setPlainText(c.initial);
    QvLog sink(&editor);
    sink.muted = c.muted;
    // The types are plain numbers cast here, so a case can pass one outside the enum, such as 7.
    for (const auto& call : c.calls)
        sink.log(static_cast<QvLog_Interface::Type>(call.first), call.second);
    EXPECT_EQ(editor.toPlainText(), c.expected);
}

// In the last case type 2 writes "a", type 3 continues that line to "ab", and type 1 starts a new
// one with its prefix: "ab\nWarning: c".
INSTANTIATE_TEST_SUITE_P(
    Types, QvLogRules,
    ::testing::Values(
        LogCase{"error", {{0, "bad"}}, false, {}, "ERROR: bad"},
        LogCase{"warning", {{1, "odd"}}, false, {}, "Warning: odd"},
        LogCase{"info", {{2, "plain"}}, false, {}, "plain"},
        LogCase{"appendContinuesLine", {{2, "first"}, {3, "second"}}, false, {}, "firstsecond"},
        LogCase{"appendOnEmptyEditor", {{3, "only"}}, false, {}, "only"},
        LogCase{"debugDropped", {{2, "a"}, {4, "hidden"}}, false, {}, "a"},
        LogCase{"debugDroppedMuted", {{4, "hidden"}}, true, {}, ""},
        LogCase{"emptyInfoAddsEmptyLine", {{2, "a"}, {2, ""}}, false, {}, "a\n"},
        LogCase{"emptyErrorKeepsPrefix", {{0, ""}}, false, {}, "ERROR: "},
        LogCase{"outsideEnumIsInfo", {{7, "seven"}}, false, {}, "seven"},
        LogCase{"mutedChangesNothing", {{0, "e"}, {1, "w"}, {2, "i"}, {3, "a"}}, true, "kept", "kept"},
        LogCase{"appendAfterExistingText", {{3, " more"}}, false, "line", "line more"},
        LogCase{"newLineAfterAppend", {{2, "a"}, {3, "b"}, {1, "c"}}, false, {}, "ab\nWarning: c"}),
    [](const ::testing::TestParamInfo<LogCase>& info) { return std::string(info.param.name); });

TEST(QvLog, NullEditorAcceptsEveryType)
{
    QvLog sink(nullptr);
    for (unsigned int type = 0; type < 8; ++type)
        sink.log(static_cast<QvLog_Interface::Type>(type), QStringLiteral("text"));
    // Getting here without a crash is the whole check, as there is no text to compare.
    SUCCEED();
}

TEST(QvLog, GlobalSinkIsReachable)
{
    QPlainTextEdit editor;
    QvLog sink(&editor);
    QvLog_Interface* previous = qvLog;
    qvLog = &sink;
    qvLog->log(QvLog_Interface::Type_warning, QStringLiteral("through the global"));
    // Put back before the local sink goes out of scope, or the global would dangle for later
    // tests.
    qvLog = previous;
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("Warning: through the global"));
}

} // namespace
