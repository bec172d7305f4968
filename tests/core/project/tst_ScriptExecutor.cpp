// Scripts run against a real project opened from a temporary folder: typed
// signals bound to labels of the widget plug-in, the test protocol core and
// the loopback port. Every run that could go on forever ends with its
// message, under a watchdog.
#include "ScriptProject.h"

#include "ProtocolEngine.h"
#include "Plugin_Protocol_Core.h"

#include <QDir>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <ostream>

namespace {

// The default of u is 3, so a reset (3), a value read as nonsense (0) and a written value can be
// told apart. The two engines run the same protocol, which gives a lookup by protocol name two
// hits. grp and grp.dev are containers inside which inner and reg are plain uint8 signals.
const QByteArray typedProject = R"(
  <signals>
    <var name="u" type="uint32" default="3"/>
    <var name="f" type="float"/>
    <var name="c" type="char"/>
    <var name="grp" type="group">
      <var name="inner" type="uint8"/>
      <var name="dev" type="device"><var name="reg" type="uint8"/></var>
    </var>
  </signals>
  <layout>
    <testContainer>
      <label id="labU" data-in="u"/>
      <label id="labF" data-in="f"/>
      <testContainer><label id="labC" data-in="c"/></testContainer>
    </testContainer>
  </layout>
  <interface><port plugin="PCom_Loopback::loopbackId" connect="true" reply-id-offset="16"/></interface>
  <protocolEngine><protocol plugin="PProtocol_Test::test"/></protocolEngine>
  <protocolEngine><protocol plugin="PProtocol_Test::test"/></protocolEngine>
  <config/>)";

// One row of the table: a script, the messages it must cause and a check of its effect. Every row
// starts from a newly opened typedProject, so rows do not depend on each other or on their order.
struct EdgeCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits and underscores only. It also labels the watchdog.
    const char* name;
    QString script;
    // The critical messages, "%D" standing for the project folder.
    QStringList criticals;
    // The [2] lines, when the row checks them.
    QStringList details;
    // May be null when the messages say it all. It gets the running fixture after the messages
    // were compared, so it can still read them along with signals and widgets.
    std::function<void(ScriptProject&)> check;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EdgeCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const EdgeCase& c, std::ostream* out)
{
    *out << c.name;
}

class ScriptEdgeCases : public ScriptProject, public ::testing::WithParamInterface<EdgeCase>
{
};

// An unknown path gives an invalid QVariant, whose toUInt() is 0, rather than a crash. A row that
// expects a non-zero value therefore also proves that the signal exists.
QVariant valueOf(ScriptProject& test, const char* path)
{
    DataItem* item = test.signal(path);
    return item ? item->getValue() : QVariant();
}

// Runs one row: opens the project, executes the script as one text, then compares critical
// messages, detail lines and effect in that order. The comparisons use EXPECT, so a wrong message
// does not hide what the check finds.
TEST_P(ScriptEdgeCases, EffectAndMessages)
{
    const EdgeCase& c = GetParam();
    ASSERT_TRUE(open(typedProject)) << messages.texts().join('\n').toStdString();
    // A critical message left over from opening the project would be counted as one of the
    // script's below.
    ASSERT_TRUE(messages.texts(QtCriticalMsg).isEmpty());
    QStringList criticals;
    // The temporary folder's name is known only at run time, so the rows write %D for it. Only the
    // critical messages are expanded; a %D in details would be compared literally.
    for (const QString& text : c.criticals)
        criticals << QString(text).replace("%D", folder.path());
    {
        // The braces end the watchdog with the script, so the waits inside a row's check do not
        // count against it.
        Watchdog watchdog(c.name);
        root()->executeScript(c.script);
    }
    // The whole list is compared: an additional message, a missing one or a changed order fails
    // the row.
    EXPECT_EQ(messages.texts(QtCriticalMsg), criticals);
    // An empty list means "not checked", not "no lines expected". A row that wants no detail lines
    // has to test that in its check, as missingScriptFile does.
    if (!c.details.isEmpty()) {
        EXPECT_EQ(detailLines(), c.details);
    }
    if (c.check)
        c.check(*this);
}

// The scripts are C++ literals, so a doubled backslash is a single one in the script: "AT\\r" is
// the four characters A, T, backslash, r. The lambda at the end names each test after its row, in
// place of a bare index.
INSTANTIATE_TEST_SUITE_P(
    Table, ScriptEdgeCases,
    ::testing::Values(
        EdgeCase{"typedValues", "u = 0x10\n  f = 1.5\r\nc = AT\\r", {},
                 {"[2]SCRIPT execute: 'u = 0x10'", "[2]SCRIPT execute: 'f = 1.5'", "[2]SCRIPT execute: 'c = AT\\r'"},
                 [](ScriptProject& t) {
                     // 0x10 is read as hexadecimal, giving 16. The blanks before f and the
                     // carriage return of its CRLF line end are gone from the logged line and do
                     // not disturb the number.
                     EXPECT_EQ(valueOf(t, "u").toUInt(), 16u);
                     EXPECT_DOUBLE_EQ(valueOf(t, "f").toDouble(), 1.5);
                     // The script's backslash and r arrive as one real carriage return, although
                     // the log shows them as typed. The label follows its signal with a delay,
                     // hence the wait instead of a direct comparison.
                     EXPECT_TRUE(QTest::qWaitFor([&] { return t.item("labC")->getValue() == "AT\r"; }, waitLimitMs))
                         << t.item("labC")->getValue().toStdString();
                 }},
        EdgeCase{"binaryAndNonsense", "u = 0b101\nf = 2\nu = abc", {}, {},
                 [](ScriptProject& t) {
                     // The last line wins: abc is written as 0 without any message. It is not
                     // ignored, since u would then not be 0 unless 0b101 had already made it so;
                     // its default is 3.
                     EXPECT_EQ(valueOf(t, "u").toUInt(), 0u);
                     EXPECT_DOUBLE_EQ(valueOf(t, "f").toDouble(), 2.0);
                 }},
        // A bad line between two good ones: both take effect.
        EdgeCase{"badLineBetweenGoodOnes", "u = 7\na=b=c\nf = 0.25", {"SCRIPT:Syntax error at line 'a=b=c'"}, {},
                 [](ScriptProject& t) {
                     // The first line's value survives the syntax error, and f shows that the run
                     // went on past it.
                     EXPECT_EQ(valueOf(t, "u").toUInt(), 7u);
                     EXPECT_DOUBLE_EQ(valueOf(t, "f").toDouble(), 0.25);
                 }},
        EdgeCase{"malformed",
                 "speed=\n=5\nx = \"a=b\"\n{RUN:reset.gui}\n{guiById:labU:title=OK} # r\n{guiById:}\n"
                 "{guiById:labU=OK}\n{getProtByName:Test}",
                 {"SCRIPT:Syntax error at line 'speed='", "SCRIPT:Syntax error at line '=5'",
                  "SCRIPT:Syntax error at line 'x = \"a=b\"'", "SCRIPT:Syntax error at line '{RUN:reset.gui}'",
                  "SCRIPT:Syntax error at line '{guiById:labU:title=OK} # r'",
                  "SCRIPT:Syntax error at line '{guiById:}'", "SCRIPT:Syntax error at line '{guiById:labU=OK}'",
                  "SCRIPT:Syntax error at line '{getProtByName:Test}'"},
                 {}, nullptr},
        EdgeCase{"commandsRefused",
                 "{run:Reset.gui}\n{run: reset.gui}\n{run:open.file}\n{script:sub/x.script}\n{script:a b.script}\n"
                 "{openProject:my file.Kavrio}\n{openProject:D:\\p.Kavrio}\n{loadStyleSheet:a b}",
                 {"SCRIPT command not supported '{run:Reset.gui}'", "SCRIPT command not supported '{run: reset.gui}'",
                  "SCRIPT command not supported '{run:open.file}'", "SCRIPT file not valid '{script:sub/x.script}'",
                  "SCRIPT file not valid '{script:a b.script}'",
                  "Kavrio project file syntax not valid '{openProject:my file.Kavrio}'",
                  "Kavrio project file syntax not valid '{openProject:D:\\p.Kavrio}'",
                  "Stylesheet file syntax not valid '{loadStyleSheet:a b}'"},
                 {}, nullptr},
        // The path, not the line, and no execute line.
        EdgeCase{"missingScriptFile", "{script:missing.script}", {"Can't opent file for read: '%D/missing.script'"},
                 {}, [](ScriptProject& t) { EXPECT_TRUE(t.detailLines().isEmpty()); }},
        EdgeCase{"noSignal", "nosuch = 1\nnosuch:title = x\ngrp.nosuch = 1",
                 {"SCRIPT:No signal found for line 'nosuch = 1'", "SCRIPT:No signal found for line 'nosuch:title = x'",
                  "SCRIPT:No signal found for line 'grp.nosuch = 1'"},
                 {}, nullptr},
        // Containers take no value: the owner's own line, then the executor's.
        EdgeCase{"containers", "grp = 1\ngrp.dev = 1\ngrp.inner = 5",
                 {"SCRIPT: Can't connect to signal for line 'grp = 1'",
                  "SCRIPT: Can't connect to signal for line 'grp.dev = 1'"},
                 {"[2]SCRIPT execute: 'grp.inner = 5'"},
                 [](ScriptProject& t) {
                     // Being inside a group does not matter: inner is a plain signal and takes the
                     // value, while the group and the device around it refuse theirs.
                     EXPECT_EQ(valueOf(t, "grp.inner").toUInt(), 5u);
                     // The owner's lines go to the fixture's other capture, log, and not to
                     // messages. Two are expected, one for grp and one for grp.dev.
                     EXPECT_EQ(t.log.texts().filter("ERROR can't create connection").size(), 2)
                         << t.log.texts().join('\n').toStdString();
                 }},
        // The logged value is the one before escape translation.
        EdgeCase{"signalProperty", "u:title = A\\rB\\nC", {}, {"[2]u.title=A\\rB\\nC"},
                 [](ScriptProject& t) {
                     // A backslash r in a title turns into a line feed, while a backslash n on its
                     // own stays as two characters. So A\rB\nC gives A, a line break, then B\nC as
                     // typed.
                     EXPECT_EQ(t.signal("u")->getKavrioProperty("title").toString(), "A\nB\\nC");
                 }},
        EdgeCase{"guiItemsByPattern",
                 "{guiById:lab[UC]:title=a\\r\\nb}\n{guiById:[:title=x}\n{guiById:nomatch:title=x}",
                 {}, {},
                 [](ScriptProject& t) {
                     // The pattern lab[UC] is a regular expression that takes in labU and labC but
                     // not labF. The typed pair \r\n ends up as one line feed in the title.
                     EXPECT_EQ(t.item("labU")->title(), "a\nb");
                     EXPECT_EQ(t.item("labC")->title(), "a\nb");
                     EXPECT_NE(t.item("labF")->title(), "a\nb");
                     // One line for each renamed label. The broken pattern "[" and the pattern
                     // without a match add no detail line, and the row's empty criticals demand
                     // that they raise no error either.
                     EXPECT_EQ(t.detailLines().size(), 2);
                 }},
        // Every engine whose core has the name is served.
        EdgeCase{"protocolByName", "{getProtByName:Test:value-signal=\"u\"}\n{getProtByName:test:value-signal=f}", {},
                 {"[2]Test.value-signal=u", "[2]Test.value-signal=u"},
                 [](ScriptProject& t) {
                     // With fewer than two engines the loop below would prove nothing about
                     // serving each of them.
                     ASSERT_EQ(t.root()->protocolEngines.size(), 2);
                     for (ProtocolEngine* engine : t.root()->protocolEngines) {
                         ASSERT_NE(engine->getCore(), nullptr);
                         // The quotes around u are dropped before it is stored. Names are matched
                         // with their case: had the second line, with "test", reached a core, its
                         // value-signal would be f here.
                         EXPECT_EQ(engine->getCore()->getKavrioProperty("value-signal").toString(), "u");
                     }
                 }},
        EdgeCase{"resetAndComment", "u = 9\n# note = 1\n{run:reset.gui} # all", {},
                 {"[2]SCRIPT execute: 'u = 9'", "[2]SCRIPT comment: '# note = 1'",
                  "[2]SCRIPT execute: '{run:reset.gui} # all'"},
                 [](ScriptProject& t) { EXPECT_EQ(valueOf(t, "u").toUInt(), 3u); }},
        EdgeCase{"blankText", " \n\t\n\r\n", {}, {},
                 [](ScriptProject& t) { EXPECT_TRUE(t.messages.texts().isEmpty()); }}),
    [](const ::testing::TestParamInfo<EdgeCase>& info) { return std::string(info.param.name); });

using ScriptRun = ScriptProject;

// texts() without a type takes in all captured messages, so the execute line must be the only one:
// no error for the absent interface and no second line.
TEST_F(ScriptRun, ShowingTheSetUpWithoutInterfaceStillLogs)
{
    ASSERT_TRUE(open(R"(<signals/><layout/><config/>)"));
    root()->executeScript("{run:show.connection.ui}");
    EXPECT_EQ(messages.texts(), QStringList({"[2]SCRIPT execute: '{run:show.connection.ui}'"}));
}

TEST_F(ScriptRun, StyleSheetsRelativeToTheProjectOrAsWritten)
{
    ASSERT_TRUE(open(typedProject));
    // The spy stands in for whoever applies the style sheet and has to exist before the script
    // runs, as it records only later emissions. None of the named files is created, so what is
    // tested is the path that is handed on.
    QSignalSpy styles(map.get(), &DataMap::loadStyleSheet);
    root()->executeScript("{loadStyleSheet:default}\n{loadStyleSheet:my.qss}\n{loadStyleSheet:/s/my.qss}\n"
                          "{loadStyleSheet:my.QSS}");
    // Must be an ASSERT: the lines below index into the spy and would read past its end if an
    // emission were missing.
    ASSERT_EQ(styles.size(), 4);
    EXPECT_EQ(styles[0][0].toString(), "default");
    // Only this spelling gets the project folder put before it. The word default, an absolute path
    // and a name ending in QSS in capitals go out as written.
    EXPECT_EQ(styles[1][0].toString(), path("my.qss"));
    EXPECT_EQ(styles[2][0].toString(), "/s/my.qss");
    EXPECT_EQ(styles[3][0].toString(), "my.QSS");
    // A style sheet command leaves no execute line, unlike the other commands, so nothing at all
    // may be captured here.
    EXPECT_TRUE(messages.texts().isEmpty());
}

// --- The bench driven by a script ------------------------------------------------------

const QByteArray benchProject = R"(
  <signals>
    <var name="motor" type="group"><var name="speed" type="uint32"/></var>
    <var name="x" type="uint32"/>
  </signals>
  <layout>
    <testContainer>
      <label id="speedGauge" data-in="motor.speed"/>
      <testContainer><label id="speedText" data-in="motor.speed"/></testContainer>
      <label id="other" data-in="x"/>
    </testContainer>
  </layout>
  <config/>)";

TEST_F(ScriptRun, WorkedExample)
{
    ASSERT_TRUE(open(benchProject));
    ASSERT_TRUE(writeFile(path("gauges.script"), "# gauges\nx = 2\n"));
    // Taken before the run, to show at the end that the pattern speed.* left the third label
    // alone.
    const QString otherTitle = item("other")->title();
    {
        Watchdog watchdog("worked example");
        root()->executeScript("# prepare the bench\n"
                              "{run:reset.gui}\n"
                              "motor.speed = 1500\n"
                              "motor.speed:title = Motor speed\n"
                              "{guiById:speed.*:title=Speed\\r\\nin rpm}\n"
                              "{script:gauges.script}\n");
    }
    // A bound label shows its signal's title.
    const QString gauge = "[2]label(title=Motor speed, data-in=motor.speed, data-out=).title=Speed\nin rpm";
    // The order shows when lines are logged: a script command gets its execute line after the file
    // it runs, so that line comes last. The gauge text appears twice because speedGauge and
    // speedText both match and their descriptions, which hold no id, are equal. The signal's own
    // line uses its short name, speed, without the group.
    EXPECT_EQ(detailLines(), QStringList({"[2]SCRIPT comment: '# prepare the bench'",
                                          "[2]SCRIPT execute: '{run:reset.gui}'",
                                          "[2]SCRIPT execute: 'motor.speed = 1500'", "[2]speed.title=Motor speed",
                                          gauge, gauge, "[2]SCRIPT comment: '# gauges'", "[2]SCRIPT execute: 'x = 2'",
                                          "[2]SCRIPT execute: '{script:gauges.script}'"}))
        << detailLines().join('\n').toStdString();
    EXPECT_TRUE(messages.texts(QtCriticalMsg).isEmpty()) << messages.texts().join('\n').toStdString();
    EXPECT_EQ(signal("motor.speed")->getValue().toUInt(), 1500u);
    EXPECT_EQ(signal("motor.speed")->getKavrioProperty("title").toString(), "Motor speed");
    // The value reaches the label later than the signal, so it is waited for; the titles below are
    // set during the run and can be compared at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return item("speedGauge")->getValue() == "1500"; }, waitLimitMs))
        << item("speedGauge")->getValue().toStdString();
    EXPECT_EQ(item("speedGauge")->title(), "Speed\nin rpm");
    EXPECT_EQ(item("speedText")->title(), "Speed\nin rpm");
    EXPECT_EQ(item("other")->title(), otherTitle);
}

// The script asks for b and then c, and its last line still writes to a, because opening is put
// off until the event loop runs. Then b and c load in that order and c remains.
TEST_F(ScriptRun, OfTwoOpenedProjectsTheSecondStaysAndLaterLinesActOnTheOld)
{
    ASSERT_TRUE(writeFile(path("b.Kavrio"), projectText(benchProject)));
    ASSERT_TRUE(writeFile(path("c.Kavrio"), projectText(benchProject)));
    ASSERT_TRUE(open(benchProject, "a.Kavrio"));
    // A QPointer turns null when its object is destroyed, so it can tell whether the old project's
    // signal outlived the script, where a plain pointer would dangle.
    QPointer<DataItem> oldX = signal("x");
    root()->executeScript("{openProject:b.Kavrio}\n{openProject:" + path("c.Kavrio") + "}\nx = 7");
    // Nothing is opened before the run has returned to the event loop.
    ASSERT_TRUE(oldX);
    EXPECT_EQ(oldX->getValue().toUInt(), 7u);
    EXPECT_EQ(map->path(), path("a.Kavrio"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return map->path() == path("c.Kavrio"); }, waitLimitMs))
        << map->path().toStdString();
    // One more turn of the event loop, to catch a late load that would replace c again.
    QCoreApplication::processEvents();
    EXPECT_EQ(map->path(), path("c.Kavrio"));
    // Both requests are carried out, in the order given; the second neither cancels the first nor
    // is dropped.
    EXPECT_EQ(messages.texts(QtInfoMsg).filter("Loading config file"),
              QStringList({"Loading config file '" + path("b.Kavrio") + "'",
                           "Loading config file '" + path("c.Kavrio") + "'"}));
    // The new project's x still has its initial value: the 7 went to the old project and was not
    // carried over.
    EXPECT_EQ(signal("x")->getValue().toUInt(), 0u);
}

// --- Runs that would not end ------------------------------------------------------------

TEST_F(ScriptRun, FileRunningItselfIsRefused)
{
    ASSERT_TRUE(open(benchProject));
    // The refusal skips only the one line. The file sets x to 1, is refused its second start, then
    // goes on to set x to 2, which is the value checked at the end.
    ASSERT_TRUE(writeFile(path("self.script"), "x = 1\n{script:self.script}\nx = 2\n"));
    Watchdog watchdog("self-running file");
    root()->executeScript("{script:self.script}");
    EXPECT_EQ(messages.texts(QtCriticalMsg),
              QStringList({"SCRIPT: '" + path("self.script") + "' is running already and is not run again"}));
    EXPECT_EQ(signal("x")->getValue().toUInt(), 2u);
}

TEST_F(ScriptRun, RecursionThroughAMatchEventEnds)
{
    // x = 1 runs rec.script, which sets x to 1 again.
    ASSERT_TRUE(open(R"(<signals><var name="x" type="uint32" enum="true">
                          <option data="1" value="one" matchEvent="{script:rec.script}"/>
                        </var><var name="n" type="uint32"/></signals><layout/><config/>)"));
    // The x = 0 makes the next x = 1 a change again. So the outer x = 1 starts the file, its own x
    // = 1 fires the event a second time, and that start is refused as the file is still running.
    // The guard must hold through the signal's event, not just for direct script commands.
    ASSERT_TRUE(writeFile(path("rec.script"), "x = 0\nx = 1\n"));
    Watchdog watchdog("match event recursion");
    root()->executeScript("x = 1");
    EXPECT_EQ(messages.texts(QtCriticalMsg),
              QStringList({"SCRIPT: '" + path("rec.script") + "' is running already and is not run again"}));
    EXPECT_EQ(signal("x")->getValue().toUInt(), 1u);
}

TEST_F(ScriptRun, NestingIsBoundedInDepth)
{
    ASSERT_TRUE(open(benchProject));
    // d0 runs d1, ..., d39 runs nothing: 40 levels.
    for (int level = 0; level < 40; ++level)
        ASSERT_TRUE(writeFile(path(QString("d%1.script").arg(level)),
                              level < 39 ? QString("{script:d%1.script}\n").arg(level + 1).toUtf8() : "x = 39\n"));
    Watchdog watchdog("deep nesting");
    root()->executeScript("{script:d0.script}\nx = 1");
    // Each file holds a single line, so the chain is cut at one place and yields one message. Had
    // it not been cut, the last file would have run x = 39.
    EXPECT_EQ(messages.texts(QtCriticalMsg),
              QStringList({"SCRIPT: runs nested more than 32 levels deep, script not run"}));
    // The levels above the bound ran, and the outer text went on.
    EXPECT_EQ(messages.texts(QtInfoMsg).filter("[2]SCRIPT execute: '{script:d").size(), 32);
    EXPECT_EQ(signal("x")->getValue().toUInt(), 1u);
}

TEST_F(ScriptRun, FanOutStopsAtTheLineBudget)
{
    ASSERT_TRUE(open(benchProject));
    // Each file runs the next ten times: 10^10 lines at the bottom.
    for (int level = 0; level < 10; ++level) {
        // Files f0 to f8 call the next one ten times, and f9 sets x ten times. The nesting is only
        // ten files deep, so the depth limit of 32 cannot end this run; the line count has to.
        QByteArray text;
        for (int i = 0; i < 10; ++i)
            text += level < 9 ? QString("{script:f%1.script}\n").arg(level + 1).toUtf8() : "x = 5\n";
        ASSERT_TRUE(writeFile(path(QString("f%1.script").arg(level)), text));
    }
    // A hundred thousand lines take seconds alone, and a loaded machine
    // stretches them many times over.
    Watchdog watchdog("fan-out", std::chrono::seconds(300));
    // The two lines after the call belong to the outer text and are not cut off by the spent
    // budget. The nested files write 5, so a final 2 proves that the outer lines ran last.
    root()->executeScript("{script:f0.script}\nx = 1\nx = 2");
    EXPECT_EQ(messages.texts(QtCriticalMsg),
              QStringList({"SCRIPT: nested scripts ran more than 100000 lines, the rest is skipped"}));
    // The user's own lines after it still run.
    EXPECT_EQ(signal("x")->getValue().toUInt(), 2u);
    // The next outer run has its budget again.
    messages.clear();
    // f9 holds just ten lines. They would fail at once if the count of the previous run were still
    // in force.
    root()->executeScript("{script:f9.script}");
    EXPECT_TRUE(messages.texts(QtCriticalMsg).isEmpty());
}

TEST_F(ScriptRun, ProjectOpeningItselfLoadsOnce)
{
    // The folder has to exist for the spelling sub/../a.Kavrio to lead anywhere on the file
    // system.
    ASSERT_TRUE(QDir(folder.path()).mkdir("sub"));
    ASSERT_TRUE(writeFile(path("a.Kavrio"),
                          projectText(R"(<signals/><layout/><config after-configuration-load="open.script"/>)")));
    // However the script spells the project's own path.
    for (const QString& spelling : {QString("a.Kavrio"), QString("./a.Kavrio"), QString("sub/../a.Kavrio"),
                                    path("a.Kavrio"), folder.path() + "//a.Kavrio"}) {
        SCOPED_TRACE(spelling.toStdString());
        ASSERT_TRUE(writeFile(path("open.script"), "{openProject:" + spelling.toUtf8() + "}\n"));
        // All spellings share one fixture, so each round must start with an empty capture for its
        // counts of one to hold.
        messages.clear();
        Watchdog watchdog("self-opening project");
        // Loading directly, without the fixture's open(), starts a new chain of opened projects.
        // Otherwise the second spelling would already be refused because of the first.
        map->load(path("a.Kavrio"));
        map->setupAction();
        // A script's request to open is served from the event loop. The fixed number of turns lets
        // an endless reopening come to light in the counts below instead of hanging the test.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(messages.texts(QtCriticalMsg).size(), 1) << messages.texts().join('\n').toStdString();
        // Only the end of the message is compared, which leaves open how the path in it is
        // spelled. value(0) gives an empty string if there is no message, so the check fails
        // without a crash.
        EXPECT_TRUE(messages.texts(QtCriticalMsg).value(0).endsWith(
            "' was opened by the scripts of this load already, not again"));
        EXPECT_EQ(messages.texts(QtInfoMsg).filter("Loading config file").size(), 1);
    }
}

TEST_F(ScriptRun, ProjectsOpeningEachOtherStop)
{
    ASSERT_TRUE(writeFile(path("toB.script"), "{openProject:b.Kavrio}\n"));
    ASSERT_TRUE(writeFile(path("toA.script"), "{openProject:a.Kavrio}\n"));
    ASSERT_TRUE(writeFile(path("a.Kavrio"),
                          projectText(R"(<signals/><layout/><config after-configuration-load="toB.script"/>)")));
    ASSERT_TRUE(writeFile(path("b.Kavrio"),
                          projectText(R"(<signals/><layout/><config after-configuration-load="toA.script"/>)")));
    Watchdog watchdog("projects opening each other");
    // In each round a opens b, b asks for a again, and that request is refused: two loads and one
    // message, with b left open.
    for (int round = 0; round < 2; ++round) {
        // A user's open starts a new chain: the second round goes the same way.
        SCOPED_TRACE(round);
        messages.clear();
        map->load(path("a.Kavrio"));
        map->setupAction();
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        // The message names a, the project asked for again, and not b, whose script asked.
        EXPECT_EQ(messages.texts(QtCriticalMsg),
                  QStringList({"Project '" + path("a.Kavrio")
                               + "' was opened by the scripts of this load already, not again"}));
        EXPECT_EQ(messages.texts(QtInfoMsg).filter("Loading config file").size(), 2);
        EXPECT_EQ(map->path(), path("b.Kavrio"));
    }
}

TEST_F(ScriptRun, FifoOversizedAndUnplacedFilesAreNotRead)
{
    ASSERT_TRUE(open(benchProject));
    // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here.
    // A regular-file check that came too late would hang the run until the watchdog steps in.
    ASSERT_EQ(::mkfifo(path("x.script").toLocal8Bit().constData(), 0600), 0);
    Watchdog watchdog("fifo");
    root()->executeScript("{script:x.script}");
    // The same file by the other entry, once by name and once by full path. All three attempts
    // must end in the same message with the full path.
    map->onRunScript("x.script");
    map->onRunScript(path("x.script"));
    const QString refused = "Can't opent file for read: '" + path("x.script") + "'";
    EXPECT_EQ(messages.texts(QtCriticalMsg), QStringList({refused, refused, refused}));

    // Script files are read up to 16 MiB: one byte more is refused whole.
    for (const qint64 size : {qint64(16) << 20, (qint64(16) << 20) + 1}) {
        QFile file(path("big.script"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The two sizes write different values: the file at the limit sets x to 3, the one a byte
        // larger would set it to 4.
        file.write(size > (qint64(16) << 20) ? "x = 4\n" : "x = 3\n");
        // Grows the file to the exact size with zero bytes after its first line. At the limit,
        // 16777216 bytes, that tail must not cause an error.
        ASSERT_TRUE(file.resize(size));
        file.close();
        messages.clear();
        root()->executeScript("{script:big.script}");
        if (size > (qint64(16) << 20)) {
            EXPECT_EQ(messages.texts(QtCriticalMsg),
                      QStringList({"Can't opent file for read: '" + path("big.script") + "'"}));
        } else {
            EXPECT_TRUE(messages.texts(QtCriticalMsg).isEmpty());
        }
        // Expected in both rounds: first because the file ran, then because the larger one was
        // refused before even its first line took effect.
        EXPECT_EQ(signal("x")->getValue().toUInt(), 3u);
    }

    // Without a project file, a name has no folder; the root of the file
    // system is not looked in.
    map->close();
    // Drops what closing the project may have logged, so that only the two attempts below are
    // compared.
    messages.clear();
    root()->executeScript("{script:x.script}");
    map->onRunScript("x.script");
    // The messages show the bare name, since there is no project folder to put before it.
    EXPECT_EQ(messages.texts(QtCriticalMsg), QStringList({"Can't opent file for read: 'x.script'",
                                                          "Can't opent file for read: 'x.script'"}));
}

// A frame coming back through the loopback fires a match event whose script
// renames and rebinds the signals the interface is writing.
TEST_F(ScriptRun, DataRoadMatchEventRebindingItsSignals)
{
    // The reply offset of 16 turns the sent id 0x100 into 0x110, the id of the rx message. So
    // speed = 5 goes out, comes back into back, and the value 5 fires the match event while the
    // received frame is still being handled.
    ASSERT_TRUE(open(R"(
      <signals>
        <var name="speed" type="uint16"/>
        <var name="back" type="uint16" enum="true">
          <option data="5" value="five" matchEvent="{script:rebind.script}"/>
        </var>
        <var name="spare" type="uint16"/>
      </signals>
      <layout><testContainer><label id="shown" data-in="back"/></testContainer></layout>
      <interface>
        <port plugin="PCom_Loopback::loopbackId" connect="true" reply-id-offset="16"/>
        <messages>
          <message id="0x100" dir="tx" interval="0.005" length="2" send-on-new-data="true">
            <field name="speed" bit-pos="0"/>
          </message>
          <message id="0x110" dir="rx"><field name="back" bit-pos="0"/></message>
        </messages>
      </interface>
      <config/>)"))
        << messages.texts().join('\n').toStdString();
    // The first two lines move the name back from the received signal to the sent one, so the
    // writes that follow hit signals in the middle of their own update. The label is rebound in
    // between, and the reset at the end touches them all.
    ASSERT_TRUE(writeFile(path("rebind.script"), "back:name = renamed\n"
                                                 "speed:name = back\n"
                                                 "{guiById:shown:data-in=spare}\n"
                                                 "renamed = 6\n"
                                                 "back = 5\n"
                                                 "spare = 5\n"
                                                 "{run:reset.gui}\n"));
    Watchdog watchdog("data road");
    root()->executeScript("speed = 5");
    // The reset is the script's last line, so its execute line shows that the script got through
    // to the end.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !messages.texts(QtInfoMsg).filter("[2]SCRIPT execute: '{run:reset.gui}'").isEmpty(); },
        waitLimitMs))
        << messages.texts().join('\n').toStdString();
    // Lets frames and updates still under way run against the renamed and rebound signals. Nothing
    // is compared afterwards: getting through these turns is the test.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

} // namespace
