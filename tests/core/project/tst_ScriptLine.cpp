// The text form of scripts: lines, the form of a line, a command's argument
// and an assignment's pieces, one row per case.
#include "ScriptLine.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// What a line reads as. For commands `target` is the argument (`parsed`
// false: the pattern does not match); for assignments target, property and
// value as taken apart (`parsed` false: malformed).
struct LineCase
{
    // Becomes the last part of the test's name through the lambda at the end of the table, so it
    // has to be unique among the rows and hold only letters, digits and underscores; gtest refuses
    // the table otherwise.
    const char* name;
    // Raw text as a script file would hold it, line ending included. It must split into exactly
    // one non-blank line, or the row fails before its form is looked at.
    QString line;
    ScriptLine::Form form;
    // Not looked at for comment rows, which are checked for their form alone.
    bool parsed;
    QString target;
    QString property;
    QString value;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of LineCase.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const LineCase& c, std::ostream* out)
{
    *out << c.name;
}

class ScriptLineForms : public ::testing::TestWithParam<LineCase>
{
};

// Takes a row through splitter, classifier and then the one parser that belongs to its form. The
// early steps are fatal assertions because each later one builds on their result.
TEST_P(ScriptLineForms, ReadsAsExpected)
{
    const LineCase& c = GetParam();
    // Every line goes through the splitter first, as the executor does.
    const QStringList lines = ScriptLine::lines(c.line);
    // Fatal, since first() must not be called on an empty list.
    ASSERT_EQ(lines.size(), 1) << lines.join('|').toStdString();
    const QString line = lines.first();
    // The switch below branches on the expected form, so a wrongly classified line has to stop
    // here rather than go to a parser meant for another form.
    ASSERT_EQ(ScriptLine::classify(line), c.form);
    switch (c.form) {
    case ScriptLine::Form_run:
    case ScriptLine::Form_script:
    case ScriptLine::Form_openProject:
    case ScriptLine::Form_styleSheet: {
        QString argument;
        ASSERT_EQ(ScriptLine::commandArgument(c.form, line, argument), c.parsed);
        // A refused command has no argument to compare; the empty target in such rows is only a
        // filler.
        if (c.parsed) {
            EXPECT_EQ(argument, c.target);
        }
        break;
    }
    case ScriptLine::Form_guiById:
    case ScriptLine::Form_protocol:
    case ScriptLine::Form_signal: {
        ScriptLine::Assignment assignment;
        ASSERT_EQ(ScriptLine::parseAssignment(c.form, line, assignment), c.parsed);
        if (!c.parsed)
            break;
        EXPECT_EQ(assignment.target, c.target);
        EXPECT_EQ(assignment.property, c.property);
        // A colon with nothing after it counts as no property: "x: = 1" gives target "x", an empty
        // property and hasProperty false, just like "x = 1".
        EXPECT_EQ(assignment.hasProperty, !c.property.isEmpty());
        EXPECT_EQ(assignment.value, c.value);
        break;
    }
    default:
        break;
    }
}

using F = ScriptLine::Form;

// The rows together fix how "=" divides an assignment. Empty pieces are dropped, so "speed==5"
// still has two pieces, while "speed=" has one and is refused. Quotes do not shield an "=": x =
// "a=b" has three pieces and is refused too. An empty value therefore has to be written as a pair
// of quotes.
INSTANTIATE_TEST_SUITE_P(
    Table, ScriptLineForms,
    ::testing::Values(
        // Indentation and a carriage return before the line feed are trimmed.
        LineCase{"indented", " \t speed = 5\r\n", F::Form_signal, true, "speed", "", "5"},
        // Prefixes are case-sensitive: this is an assignment without "=".
        LineCase{"runUpperCase", "{RUN:reset.gui}", F::Form_signal, false, "", "", ""},
        LineCase{"runWithRemark", "{run:reset.gui} # remark", F::Form_run, true, "reset.gui", "", ""},
        LineCase{"runOtherCase", "{run:Reset.gui}", F::Form_run, true, "Reset.gui", "", ""},
        LineCase{"runBlankAfterColon", "{run: reset.gui}", F::Form_run, false, "", "", ""},
        // A command holding "=" is still a command.
        LineCase{"runWithEquals", "{run:reset.gui} a=b", F::Form_run, true, "reset.gui", "", ""},
        LineCase{"scriptFolder", "{script:sub/x.script}", F::Form_script, false, "", "", ""},
        LineCase{"scriptBlank", "{script:x y.script}", F::Form_script, false, "", "", ""},
        LineCase{"scriptPlain", "{script:gauges_2.script}", F::Form_script, true, "gauges_2.script", "", ""},
        LineCase{"openBlank", "{openProject:my file.Kavrio}", F::Form_openProject, false, "", "", ""},
        LineCase{"openBackslash", "{openProject:D:\\w\\p.Kavrio}", F::Form_openProject, false, "", "", ""},
        LineCase{"openAbsolute", "{openProject:D:/x/p.Kavrio}", F::Form_openProject, true, "D:/x/p.Kavrio", "", ""},
        LineCase{"styleDefault", "{loadStyleSheet:default}", F::Form_styleSheet, true, "default", "", ""},
        LineCase{"doubleEquals", "speed==5", F::Form_signal, true, "speed", "", "5"},
        LineCase{"noValue", "speed=", F::Form_signal, false, "", "", ""},
        LineCase{"noTarget", "=5", F::Form_signal, false, "", "", ""},
        LineCase{"threePieces", "a=b=c", F::Form_signal, false, "", "", ""},
        // Trimmed, "speed =   " is "speed =": one piece, as "speed=".
        LineCase{"blankValue", "speed =   ", F::Form_signal, false, "", "", ""},
        LineCase{"emptyQuoted", "speed = \"\"", F::Form_signal, true, "speed", "", ""},
        LineCase{"quotedEquals", "x = \"a=b\"", F::Form_signal, false, "", "", ""},
        LineCase{"quoted", "x:title = \"Motor speed\"", F::Form_signal, true, "x", "title", "Motor speed"},
        LineCase{"quoteAtOneEnd", "x = \"abc", F::Form_signal, true, "x", "", "\"abc"},
        LineCase{"singleQuote", "x = \"", F::Form_signal, true, "x", "", ""},
        LineCase{"lastColonSplits", "grp.sig:a:b = 1", F::Form_signal, true, "grp.sig:a", "b", "1"},
        LineCase{"emptyProperty", "x: = 1", F::Form_signal, true, "x", "", "1"},
        LineCase{"guiByIdRemark", "{guiById:btn1:title=OK} # remark", F::Form_guiById, false, "", "", ""},
        LineCase{"guiByIdEmpty", "{guiById:}", F::Form_guiById, false, "", "", ""},
        LineCase{"guiByIdNoColon", "{guiById:btn1=OK}", F::Form_guiById, false, "", "", ""},
        LineCase{"guiById", "{guiById:speed.*:title=Speed\\r\\nin rpm}", F::Form_guiById, true, "speed.*", "title",
                 "Speed\\r\\nin rpm"},
        LineCase{"protocol", "{getProtByName:test:mode = \"fast\"}", F::Form_protocol, true, "test", "mode", "fast"},
        LineCase{"comment", "# x = 1", F::Form_comment, true, "", "", ""},
        // A carriage return alone ends no line: one line with three pieces.
        LineCase{"carriageReturnsOnly", "a = 1\rb = 2\r", F::Form_signal, false, "", "", ""}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(ScriptLine, EmptyAndBlankTextsHaveNoLines)
{
    EXPECT_TRUE(ScriptLine::lines(QString()).isEmpty());
    EXPECT_TRUE(ScriptLine::lines(" \n\t\n\r\n\n").isEmpty());
    // Blank lines vanish and the remaining ones are trimmed, so an index in the list is not a line
    // number of the text.
    EXPECT_EQ(ScriptLine::lines("a\n\n  b  \n"), QStringList({"a", "b"}));
}

TEST(ScriptLine, EscapesDifferForPropertiesAndSignals)
{
    struct
    {
        // In these literals a doubled backslash is one character of the script: "AT\\r" is four
        // characters long, "AT\r" three.
        QString written;
        QString forProperty;
        QString forSignal;
    } const rows[] = {
        {"AT\\r", "AT\n", "AT\r"},
        {"a\\r\\nb", "a\nb", "a\r\\nb"},
        {"a\\nb\\t\\\\", "a\\nb\\t\\\\", "a\\nb\\t\\\\"},
        {"\\r\\r\\n", "\n\n", "\r\r\\n"},
    };
    for (const auto& row : rows) {
        // Names the row in a failure, as all rows share the same two expectations.
        SCOPED_TRACE(row.written.toStdString());
        EXPECT_EQ(ScriptLine::propertyValue(row.written), row.forProperty);
        EXPECT_EQ(ScriptLine::signalValue(row.written), row.forSignal);
    }
}

} // namespace
