// Loggers of the real widget plug-in in loaded projects, started and stopped
// by clicks on their boxes: a relative "path" lands in the project's folder
// (one written with backslashes too), an absolute one where it names, and a
// missing folder is reported and never made; a generator's sine comes out
// as the wave at the ticks; and a logger comes back from a saved project
// with its channels and its "path".
//
// The plug-in is a loaded module here, so its clock cannot be pinned: the
// stamps are the real time of day, checked against reads of the same clock
// taken around the ticks and against each other, never against a rate.
#include "RunningProject.h"

#include "SignalFixtures.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTime>

#include <cmath>
#include <ostream>
#include <thread>

namespace {

constexpr int msPerDay = 24 * 60 * 60 * 1000;

// A line of one value: "hh:mm:ss.zzz", TAB, the value, TAB, LF.
const QRegularExpression oneValueLine("^(\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d)\\t([^\\t]*)\\t$");

class LoggerProject : public RunningProject
{
public:
    // Clicks the logger's box on its indicator, as a user does.
    bool clickBox(const char* id)
    {
        auto* box = widgetOf<QCheckBox>(id, "__enable");
        if (!box)
            return false;
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, indicator.center());
        return true;
    }

    bool boxTicked(const char* id) const
    {
        auto* box = widgetOf<QCheckBox>(id, "__enable");
        return box && box->isChecked();
    }

    static QByteArray contents(const QString& file)
    {
        QFile read(file);
        return read.open(QIODevice::ReadOnly) ? read.readAll() : QByteArray("<unreadable>");
    }
};

// Writes a signed number through the owner's output port, converted by the
// port.
void writeSigned(RecordingOwner& writer, qint64 number)
{
    Signal_Data data;
    writer.out->toSignalData(number, data);
    writer.out->setValue(data);
}

// --- Paths -------------------------------------------------------------------------

struct PathCase
{
    const char* name;
    // The "path" as entered; "${other}" stands for a second temporary folder.
    const char* entered;
    // The folder made before the start, below the project's folder; none
    // when empty.
    const char* folderMade;
    // The file written ("${project}" and "${other}" as above), or, when the
    // open fails, the path its message names.
    const char* resolved;
    bool opens;
};

void PrintTo(const PathCase& c, std::ostream* out)
{
    *out << c.name;
}

class LoggerPaths : public LoggerProject, public ::testing::WithParamInterface<PathCase>
{
public:
    QString expand(const char* text) const
    {
        return QString::fromUtf8(text)
            .replace(QLatin1String("${project}"), folder.path())
            .replace(QLatin1String("${other}"), other.path());
    }

    QTemporaryDir other;
};

} // namespace

// A value written between the two clicks lands in the file the path names;
// "path" reads back as entered. A path that cannot be opened gives the open
// message with the resolved path and the reason, makes no folder, and stays
// Idle with the box unticked.
TEST_P(LoggerPaths, FileWhereThePathSays)
{
    const PathCase& c = GetParam();
    Watchdog watchdog(c.name);
    ASSERT_TRUE(other.isValid());
    if (*c.folderMade) {
        ASSERT_TRUE(QDir(folder.path()).mkdir(QString::fromUtf8(c.folderMade)));
    }
    const QString entered = expand(c.entered);
    ASSERT_TRUE(openShown(QStringLiteral(R"(
      <signals><var name="count" type="uint32"/></signals>
      <layout>
        <logger id="log" path="%1">
          <loggerChannel id="column" data-in="count"/>
        </logger>
      </layout>
      <config/>)")
                              .arg(entered)
                              .toUtf8()))
        << messages.texts().join('\n').toStdString();
    ASSERT_NE(item("log"), nullptr);
    EXPECT_EQ(item("log")->getKavrioProperty("path"), QVariant(entered));
    RecordingOwner writer(QStringLiteral("writer"));
    ASSERT_TRUE(writer.attach(signal("count")));
    const QString resolved = expand(c.resolved);

    ASSERT_TRUE(clickBox("log"));
    EXPECT_EQ(boxTicked("log"), c.opens);
    writer.write(7);
    if (c.opens) {
        ASSERT_TRUE(clickBox("log"));
    }
    EXPECT_FALSE(boxTicked("log"));
    EXPECT_EQ(item("log")->getKavrioProperty("path"), QVariant(entered));

    if (c.opens) {
        EXPECT_TRUE(errors().isEmpty()) << errors().toStdString();
        const QList<QByteArray> lines = contents(resolved).split('\n');
        ASSERT_EQ(lines.size(), 3) << contents(resolved).toStdString();
        EXPECT_EQ(lines[0], "time\tcount\t");
        EXPECT_TRUE(oneValueLine.match(QString::fromUtf8(lines[1])).hasMatch()) << lines[1].toStdString();
        EXPECT_TRUE(lines[1].endsWith("\t7\t")) << lines[1].toStdString();
        EXPECT_EQ(lines[2], "");
    } else {
        // Among Qt's own warnings (the offscreen platform's), the refusal
        // once.
        EXPECT_EQ(messages.texts(QtWarningMsg).filter(QStringLiteral("Can't open")),
                  QStringList{
                      QStringLiteral("Can't open file for write: '%1': No such file or directory").arg(resolved)});
        EXPECT_FALSE(QFileInfo::exists(resolved));
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(resolved).path()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, LoggerPaths,
    ::testing::Values(PathCase{"relative", "log.txt", "", "${project}/log.txt", true},
                      // Backslashes are folder separators wherever the file is read.
                      PathCase{"backslashed", "logs\\out.txt", "logs", "${project}/logs/out.txt", true},
                      PathCase{"absolute", "${other}/abs.log", "", "${other}/abs.log", true},
                      PathCase{"missingFolder", "missing\\log.txt", "", "${project}/missing/log.txt", false}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

// --- End to end ----------------------------------------------------------------------

namespace {

// The generator's sine (1 Hz, amplitude 10) at the time of day `ms`, as the
// channel computes it: the argument taken as a float before its sine, the
// value handed on as a float.
float sineAt(int ms)
{
    const double argument = 2.0 * M_PI * 1.0 * (ms / 1000.0);
    return float(10.0 * std::sin(double(float(argument))));
}

// Milliseconds from the time of day `from` to `to`, across midnight too.
int msBetween(int from, int to)
{
    return (to - from + msPerDay) % msPerDay;
}

// True when `value` is the sine at a millisecond from `first` to `last`.
bool sineWithin(double value, int first, int last)
{
    // Eight significant digits of the float written.
    const double tolerance = 1e-6 * std::max(1.0, std::fabs(value));
    for (int k = 0; k <= msBetween(first, last); ++k) {
        if (std::fabs(double(sineAt((first + k) % msPerDay)) - value) <= tolerance)
            return true;
    }
    return false;
}

// One data line of the one-column log: its stamp and its value text.
struct LoggedLine
{
    int stamp = -1;
    QString value;
};

const char* const sineProject = R"(
      <signals><var name="wave" type="float"/></signals>
      <layout>
        <signalGenerator id="gen" update-interval="10">
          <signalGeneratorChannelSine id="sine" data-out="wave" frequency="1" amplitude="10"/>
        </signalGenerator>
        <logger id="log" path="sine.txt">
          <loggerChannel id="column" data-in="wave"/>
        </logger>
      </layout>
      <config/>)";

class LoggedSine : public LoggerProject
{
public:
    // The data lines of the closed log, each checked for its form.
    static QList<LoggedLine> dataLines(const QByteArray& written)
    {
        QList<LoggedLine> result;
        EXPECT_TRUE(written.startsWith("time\twave\t\n")) << written.left(100).toStdString();
        EXPECT_TRUE(written.endsWith("\t\n")) << written.right(100).toStdString();
        QList<QByteArray> lines = written.split('\n');
        if (lines.size() < 2)
            return result;
        lines.removeFirst();
        lines.removeLast();
        for (const QByteArray& line : qAsConst(lines)) {
            const QRegularExpressionMatch match = oneValueLine.match(QString::fromUtf8(line));
            EXPECT_TRUE(match.hasMatch()) << line.toStdString();
            if (!match.hasMatch())
                continue;
            bool isNumber = false;
            match.captured(2).toDouble(&isNumber);
            EXPECT_TRUE(isNumber) << line.toStdString();
            result.append(
                {QTime::fromString(match.captured(1), QStringLiteral("hh:mm:ss.zzz")).msecsSinceStartOfDay(),
                 match.captured(2)});
        }
        return result;
    }

    // The text the logger writes for a float.
    static QString written(float value) { return QString::number(double(value), 'g', 8); }
};

} // namespace

// Every tick of the generator, each in its own millisecond, is one line of
// the log: the value the channel wrote at that tick, which is the sine at
// the tick's time, stamped with the millisecond it arrived in. The test
// fires the ticks through the generator's tick slot (as its timer does) and
// reads the same clock before and after each: the tick's time and the stamp
// lie between the two reads, however long the machine took.
TEST_F(LoggedSine, EveryTickIsALineOfTheSineAtItsTime)
{
    Watchdog watchdog("generator ticks logged");
    ASSERT_TRUE(openShown(sineProject)) << messages.texts().join('\n').toStdString();
    RecordingOwner wave(QStringLiteral("wave"));
    ASSERT_TRUE(wave.attach(signal("wave")));
    Plugin_GuiItem_Widget* generator = item("gen");
    ASSERT_TRUE(clickBox("log"));

    constexpr int ticks = 60;
    QVector<int> before;
    QVector<int> after;
    for (int tick = 0; tick < ticks; ++tick) {
        before.append(Signal_Data::currentTime());
        ASSERT_TRUE(QMetaObject::invokeMethod(generator, "onTimer", Qt::DirectConnection));
        after.append(Signal_Data::currentTime());
        // The next tick comes in a later millisecond than this one's value.
        while (Signal_Data::currentTime() == after.last())
            std::this_thread::yield();
    }
    ASSERT_TRUE(clickBox("log"));
    EXPECT_TRUE(errors().isEmpty()) << errors().toStdString();

    ASSERT_EQ(wave.floats.size(), ticks);
    const QList<LoggedLine> lines = dataLines(contents(path("sine.txt")));
    ASSERT_EQ(lines.size(), ticks);
    for (int tick = 0; tick < ticks; ++tick) {
        const LoggedLine& line = lines[tick];
        const int span = msBetween(before[tick], after[tick]);
        EXPECT_LE(msBetween(before[tick], line.stamp), span) << "tick " << tick;
        EXPECT_EQ(line.value, written(wave.floats[tick])) << "tick " << tick;
        EXPECT_TRUE(sineWithin(line.value.toDouble(), before[tick], after[tick]))
            << "tick " << tick << ": " << line.value.toStdString();
    }
}

// The generator on its own timer (every 10 ms) feeds the logger until a
// hundred values have been written: the log holds them in the order
// written, ending with the last one (the stop writes the pending row), each
// line stamped later than the one before. Ticks that fall into one
// millisecond share a line, so a value may be missing, but none is made up.
// Each logged value is the sine at its tick, which came after the line
// before was started and no later than its own stamp.
TEST_F(LoggedSine, TimerTicksAreLoggedInOrder)
{
    Watchdog watchdog("generator sine logged");
    ASSERT_TRUE(openShown(sineProject)) << messages.texts().join('\n').toStdString();
    RecordingOwner wave(QStringLiteral("wave"));
    ASSERT_TRUE(wave.attach(signal("wave")));
    ASSERT_TRUE(clickBox("log"));
    const int start = Signal_Data::currentTime();
    item("gen")->setKavrioProperty(QStringLiteral("on"), true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return wave.floats.size() >= 100; }, waitLimitMs)) << wave.floats.size();
    item("gen")->setKavrioProperty(QStringLiteral("on"), false);
    ASSERT_TRUE(clickBox("log"));
    EXPECT_TRUE(errors().isEmpty()) << errors().toStdString();

    const QList<LoggedLine> lines = dataLines(contents(path("sine.txt")));
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.last().value, written(wave.floats.last()));
    int next = 0;
    int previous = start;
    for (const LoggedLine& line : lines) {
        while (next < wave.floats.size() && written(wave.floats[next]) != line.value)
            ++next;
        ASSERT_LT(next, wave.floats.size()) << "not written, or out of order: " << line.value.toStdString();
        ++next;
        const int step = msBetween(previous, line.stamp);
        EXPECT_TRUE(step < msPerDay / 2 && (step > 0 || &line == &lines.first())) << line.stamp;
        EXPECT_TRUE(sineWithin(line.value.toDouble(), previous, line.stamp))
            << line.value.toStdString() << " at " << line.stamp;
        previous = line.stamp;
    }
}

// --- Files -------------------------------------------------------------------------

// A logger saved with its channels (one unbound) and a relative "path"
// comes back from the saved file with them, in their order: the reopened
// logger writes into the saved project's folder, under the same titles. The
// logging state is not saved: closing the project while logging writes the
// pending line, and the reopened box is unticked.
TEST_F(LoggerProject, SavedAndReopenedKeepsChannelsAndPath)
{
    Watchdog watchdog("logger save and reload");
    ASSERT_TRUE(QDir(folder.path()).mkdir("logs"));
    ASSERT_TRUE(openShown(R"(
      <signals>
        <var name="a" type="sint16"/>
        <var name="b" type="float"/>
      </signals>
      <layout>
        <logger id="log" title="Bench log" layout="horizontal" path="logs\run.txt">
          <loggerChannel id="first" title="First" data-in="a"/>
          <loggerChannel id="second" data-in="b"/>
          <loggerChannel id="unbound" title="Spare"/>
        </logger>
      </layout>
      <config/>)"))
        << messages.texts().join('\n').toStdString();
    RecordingOwner writer(QStringLiteral("writer"));
    ASSERT_TRUE(writer.attach(signal("a")));
    ASSERT_TRUE(clickBox("log"));
    writeSigned(writer, -5);

    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    ASSERT_TRUE(QDir(other.path()).mkdir("logs"));
    const QString saved = other.filePath("saved.Kavrio");
    ASSERT_TRUE(map->saveAs(saved));
    writer.disconnectInput(nullptr);
    writer.disconnectOutput(nullptr);
    map->close();
    ASSERT_EQ(item("log"), nullptr);
    const QList<QByteArray> closedLines = contents(path("logs/run.txt")).split('\n');
    ASSERT_EQ(closedLines.size(), 3);
    EXPECT_EQ(closedLines[0], "time\ta\tb\t\t");
    EXPECT_TRUE(closedLines[1].endsWith("\t-5\t\t\t")) << closedLines[1].toStdString();

    ASSERT_TRUE(reopen(saved)) << messages.texts().join('\n').toStdString();
    QCoreApplication::processEvents();
    Plugin_GuiItem_Widget* logger = item("log");
    ASSERT_NE(logger, nullptr);
    EXPECT_EQ(logger->getKavrioProperty("path"), QVariant(QStringLiteral("logs\\run.txt")));
    EXPECT_EQ(logger->getKavrioProperty("title"), QVariant(QStringLiteral("Bench log")));
    EXPECT_EQ(logger->getKavrioProperty("layout"), QVariant(QStringLiteral("horizontal")));
    ASSERT_EQ(logger->getTreeItemChildCount(), 3);
    EXPECT_EQ(logger->getTreeItemChildAt(0), item("first"));
    EXPECT_EQ(logger->getTreeItemChildAt(1), item("second"));
    EXPECT_EQ(logger->getTreeItemChildAt(2), item("unbound"));
    EXPECT_FALSE(boxTicked("log"));

    RecordingOwner again(QStringLiteral("again"));
    ASSERT_TRUE(again.attach(signal("b")));
    ASSERT_TRUE(clickBox("log"));
    again.write(0);
    ASSERT_TRUE(clickBox("log"));
    const QList<QByteArray> lines = contents(other.filePath("logs/run.txt")).split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "time\ta\tb\t\t");
    EXPECT_TRUE(lines[1].endsWith("\t\t0\t\t")) << lines[1].toStdString();
    EXPECT_TRUE(errors().isEmpty()) << errors().toStdString();
}
