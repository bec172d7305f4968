// Signal generators of the real widget plug-in in loaded projects: one saved
// on generates from the moment the project opens and its values reach the
// items bound to its signals; what a channel's write sets off (a match
// event's script, a consumer) may switch the generator off, delete it or
// one of its channels, or add a channel, in the middle of a tick; the
// generator and its channels come back from a saved file as they were; and
// closing the project while it runs stops everything cleanly.
//
// The plug-in is a loaded module here, so its clock cannot be pinned: the
// channels run at frequency 0, where every wave is a constant (sine: the
// offset, square: offset - amplitude, triangle: offset + amplitude).
#include "RunningProject.h"

#include "SignalFixtures.h"
#include "Version.h"

#include <QCheckBox>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QLabel>
#include <QMap>
#include <QPointer>

#include <climits>
#include <functional>
#include <ostream>

namespace {

const QByteArray generatorProject = R"(
  <signals>
    <var name="wave" type="float"/>
    <var name="level" type="sint16"/>
    <var name="peak" type="float"/>
  </signals>
  <layout>
    <label id="waveShown" data-in="wave"/>
    <signalGenerator id="gen" update-interval="10" on="true">
      <signalGeneratorChannelSine id="sine" data-out="wave" frequency="0" amplitude="3" offset="1.5"/>
      <signalGeneratorChannelSquare id="square" data-out="level" frequency="0" amplitude="2.7" offset="-100"/>
      <signalGeneratorChannelTriangle id="triangle" data-out="peak" frequency="0" amplitude="2" offset="0.25"/>
    </signalGenerator>
  </layout>
  <config/>)";

class GeneratorProject : public RunningProject
{
public:
    Plugin_GuiItem_Widget* generator() const { return item("gen"); }
};

} // namespace

// A generator saved on starts when the project opens: its values reach the
// label bound to the sine's signal, and every channel writes its own signal
// in that signal's type (-102.7 truncated into the sint16).
TEST_F(GeneratorProject, SavedOnGeneratesFromTheLoad)
{
    Watchdog watchdog("generator on load");
    ASSERT_TRUE(openShown(generatorProject)) << messages.texts().join('\n').toStdString();
    EXPECT_FALSE(root()->loadHadErrors);
    ASSERT_NE(generator(), nullptr);
    EXPECT_EQ(generator()->getKavrioProperty("on"), QVariant(true));
    EXPECT_EQ(generator()->getKavrioProperty("update-interval"), QVariant(10));
    auto* box = widgetOf<QCheckBox>("gen", "__enable");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isChecked());

    RecordingOwner waves(QStringLiteral("waves"));
    ASSERT_TRUE(waves.attach(signal("wave")));
    auto* shown = widgetOf<QLabel>("waveShown", "__label");
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown->text() == "1.5"; }, waitLimitMs)) << shown->text().toStdString();
    EXPECT_EQ(signal("level")->getValue().toLongLong(), -102);
    EXPECT_FLOAT_EQ(signal("peak")->getValue().toFloat(), 2.25f);
    // It goes on ticking.
    ASSERT_TRUE(QTest::qWaitFor([&] { return waves.floats.size() >= 3; }, waitLimitMs));
    EXPECT_EQ(waves.floats.count(1.5f), waves.floats.size());
    EXPECT_TRUE(errors().isEmpty()) << errors().toStdString();
}

// A channel's write fires a match event whose script switches the generator
// off: the box unticks, the tick it happened in still reaches the channels
// after the writer, and no further tick comes.
TEST_F(GeneratorProject, MatchEventScriptSwitchesItOffMidTick)
{
    Watchdog watchdog("generator switched off by a match event");
    ASSERT_TRUE(writeFile(path("stop.script"), "{guiById:gen:on=false}\n"));
    ASSERT_TRUE(open(R"(
      <signals>
        <var name="trigger" type="uint8" enum="true">
          <option data="0" value="idle"/>
          <option data="5" value="stop" matchEvent="{script:stop.script}"/>
        </var>
        <var name="after" type="float"/>
      </signals>
      <layout>
        <signalGenerator id="gen" update-interval="10">
          <signalGeneratorChannelSine data-out="trigger" frequency="0" amplitude="0" offset="5"/>
          <signalGeneratorChannelSine data-out="after" frequency="0" amplitude="0" offset="7"/>
        </signalGenerator>
      </layout>
      <config/>)"))
        << messages.texts().join('\n').toStdString();
    RecordingOwner triggers(QStringLiteral("triggers"));
    ASSERT_TRUE(triggers.attach(signal("trigger")));
    RecordingOwner afters(QStringLiteral("afters"));
    ASSERT_TRUE(afters.attach(signal("after")));
    // Switched on once the recorders listen: the first tick is the one that
    // switches it off.
    generator()->setKavrioProperty("on", true);

    ASSERT_TRUE(QTest::qWaitFor([&] { return !triggers.values.isEmpty(); }, waitLimitMs));
    EXPECT_EQ(generator()->getKavrioProperty("on"), QVariant(false));
    EXPECT_FALSE(widgetOf<QCheckBox>("gen", "__enable")->isChecked());
    // Ten turns of a timer of the generator's interval: a tick still due
    // would have come in them.
    ASSERT_TRUE(runTimerTurns(10, 10));
    EXPECT_EQ(triggers.values, QVector<quint64>({5}));
    EXPECT_EQ(afters.floats, QVector<float>({7.0f}));
    EXPECT_TRUE(errors().isEmpty()) << errors().toStdString();
}

// --- Changes from inside a tick --------------------------------------------------

// Four signals a..d; channels first, second and third write a, b and c; the
// fourth, when added, writes d. A recorder on each signal notes its letter
// in one journal, so the journal reads the channels' order tick by tick.
const QByteArray chainProject = R"(
  <signals>
    <var name="a" type="float"/>
    <var name="b" type="float"/>
    <var name="c" type="float"/>
    <var name="d" type="float"/>
  </signals>
  <layout>
    <signalGenerator id="gen" update-interval="10" on="true">
      <signalGeneratorChannelSine id="first" data-out="a" frequency="0" offset="1"/>
      <signalGeneratorChannelSine id="second" data-out="b" frequency="0" offset="2"/>
      <signalGeneratorChannelSine id="third" data-out="c" frequency="0" offset="3"/>
    </signalGenerator>
  </layout>
  <config/>)";

struct TickChange
{
    const char* name;
    // Done once, inside the first value written into a.
    std::function<void(GeneratorProject&)> change;
    // The channels' letters in the tick of the change, and in each tick
    // after it (empty: no tick comes any more).
    QString changedTick;
    QString laterTicks;
};

void PrintTo(const TickChange& c, std::ostream* out)
{
    *out << c.name;
}

class TickChanges : public GeneratorProject, public ::testing::WithParamInterface<TickChange>
{
};

// Any use of a freed channel or generator ends the run under the sanitizers.
TEST_P(TickChanges, TheTickCallsOnlyWhatStillExists)
{
    Watchdog watchdog(GetParam().name);
    ASSERT_TRUE(open(chainProject)) << messages.texts().join('\n').toStdString();
    QString journal;
    std::vector<std::unique_ptr<RecordingOwner>> recorders;
    for (const char* name : {"a", "b", "c", "d"}) {
        recorders.push_back(std::make_unique<RecordingOwner>(QString::fromLatin1(name)));
        ASSERT_TRUE(recorders.back()->attach(signal(name)));
        recorders.back()->whenReceived = [&journal, name] { journal += QLatin1String(name); };
    }
    bool changed = false;
    recorders.front()->whenReceived = [&] {
        journal += QLatin1Char('a');
        if (!changed) {
            changed = true;
            GetParam().change(*this);
        }
    };

    const QString& changedTick = GetParam().changedTick;
    const QString& later = GetParam().laterTicks;
    if (later.isEmpty()) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return changed; }, waitLimitMs));
        ASSERT_TRUE(runTimerTurns(10, 10));
        EXPECT_EQ(journal, changedTick);
    } else {
        // The tick of the change, then at least three whole ticks; the
        // journal is read between ticks, so it ends on a whole one.
        ASSERT_TRUE(QTest::qWaitFor([&] { return journal.size() >= changedTick.size() + 3 * later.size(); },
                                    waitLimitMs))
            << journal.toStdString();
        const int ticks = (journal.size() - changedTick.size()) / later.size();
        EXPECT_EQ(journal, changedTick + later.repeated(ticks));
    }
    EXPECT_TRUE(errors().isEmpty()) << errors().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Table, TickChanges,
    ::testing::Values(
        // The channel after the writer goes: the tick goes on past it.
        TickChange{"laterChannelDeleted", [](GeneratorProject& p) { p.root()->onRemoveMe(p.item("second")); }, "ac",
                   "ac"},
        // The writing channel itself goes, inside its own write.
        TickChange{"writingChannelDeleted", [](GeneratorProject& p) { p.root()->onRemoveMe(p.item("first")); },
                   "abc", "bc"},
        // The generator goes with all its channels: the tick ends there.
        TickChange{"generatorDeleted", [](GeneratorProject& p) { p.root()->onRemoveMe(p.generator()); }, "a", ""},
        // A channel added mid-tick writes from the next tick on.
        TickChange{"channelAdded",
                   [](GeneratorProject& p) {
                       QDomDocument document;
                       ASSERT_TRUE(document.setContent(QStringLiteral(
                           R"(<signalGeneratorChannelSine id="fourth" data-out="d" frequency="0" offset="4"/>)")));
                       p.root()->onAddElement(p.generator(), document.documentElement(), Version(2, 38, 0), -1);
                       ASSERT_NE(p.item("fourth"), nullptr);
                   },
                   "abc", "abcd"},
        // Switched off from inside the tick: the tick still ends whole.
        TickChange{"switchedOff",
                   [](GeneratorProject& p) { p.generator()->setKavrioProperty(QStringLiteral("on"), false); }, "abc",
                   ""}),
    [](const ::testing::TestParamInfo<TickChange>& info) { return std::string(info.param.name); });

// --- Files ---------------------------------------------------------------------------

// Every property of two generators and their channels (one running, one
// not; values away from the defaults) reads the same after the project is
// saved, closed and opened from the saved file.
TEST_F(GeneratorProject, PropertiesSurviveSaveAndReload)
{
    Watchdog watchdog("generator save and reload");
    ASSERT_TRUE(open(R"(
      <signals>
        <var name="wave" type="float"/>
        <var name="level" type="sint16"/>
      </signals>
      <layout>
        <signalGenerator id="gen" title="Bench" layout="horizontal" update-interval="250" on="true">
          <signalGeneratorChannelSquare id="square" data-out="level" frequency="0.5" amplitude="300" phase="-1.25" offset="20"/>
          <signalGeneratorChannelSine id="sine" title="Wave" enabled="enabled" data-out="wave" frequency="2.5" amplitude="0.75" phase="3.5" offset="-4"/>
          <signalGeneratorChannelTriangle id="triangle"/>
        </signalGenerator>
        <signalGenerator id="idle" update-interval="40">
          <signalGeneratorChannelSine id="idleSine" frequency="0" amplitude="1e+06"/>
        </signalGenerator>
      </layout>
      <config/>)"))
        << messages.texts().join('\n').toStdString();
    const char* const ids[] = {"gen", "square", "sine", "triangle", "idle", "idleSine"};
    auto snapshot = [this, &ids] {
        QMap<QString, QVariant> values;
        for (const char* id : ids) {
            Plugin_GuiItem_Widget* found = item(id);
            if (!found) {
                ADD_FAILURE() << "no item " << id;
                continue;
            }
            for (const KavrioProperty* property : found->getKavrioProperties())
                if (property->isEnabled())
                    values.insert(QString::fromLatin1(id) + '.' + property->getName(),
                                  found->getKavrioProperty(property->getName()));
        }
        return values;
    };
    const QMap<QString, QVariant> before = snapshot();
    // Spot checks that the file's values took, so that a round trip of
    // defaults cannot pass for one of the file's values.
    EXPECT_EQ(before.value("gen.update-interval"), QVariant(250));
    EXPECT_EQ(before.value("gen.on"), QVariant(true));
    EXPECT_EQ(before.value("idle.on"), QVariant(false));
    EXPECT_EQ(before.value("sine.phase"), QVariant(3.5f));
    EXPECT_EQ(before.value("idleSine.amplitude"), QVariant(1e6f));

    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    const QString saved = other.filePath("saved.Kavrio");
    ASSERT_TRUE(map->saveAs(saved));
    map->close();
    ASSERT_EQ(generator(), nullptr);
    ASSERT_TRUE(reopen(saved)) << messages.texts().join('\n').toStdString();
    const QMap<QString, QVariant> after = snapshot();
    EXPECT_EQ(after.keys(), before.keys());
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
    // The order of the channels is kept.
    ASSERT_EQ(generator()->getTreeItemChildCount(), 3);
    EXPECT_EQ(generator()->getTreeItemChildAt(0), item("square"));
    EXPECT_EQ(generator()->getTreeItemChildAt(2), item("triangle"));
    EXPECT_TRUE(errors().isEmpty()) << errors().toStdString();
}

// Values a hand-edited file may hold, as the items read them back, with the
// ticks they give: no interval below 1 ms, none that spins, none that wraps
// around (text that is no whole number of milliseconds keeps the default);
// a generator switched on ticks, one switched off does not.
struct FileValues
{
    const char* interval;
    const char* on;
    QVariant intervalRead;
    bool onRead;
};

void PrintTo(const FileValues& c, std::ostream* out)
{
    *out << "update-interval=\"" << c.interval << "\" on=\"" << c.on << '"';
}

class FileValuesRead : public GeneratorProject, public ::testing::WithParamInterface<FileValues>
{
};

TEST_P(FileValuesRead, AsTheItemTakesThem)
{
    const FileValues& c = GetParam();
    Watchdog watchdog("generator file values");
    ASSERT_TRUE(open(QStringLiteral(R"(
      <signals><var name="wave" type="float"/></signals>
      <layout>
        <signalGenerator id="gen" update-interval="%1" on="%2">
          <signalGeneratorChannelSine data-out="wave" frequency="0"/>
        </signalGenerator>
      </layout>
      <config/>)")
                         .arg(QLatin1String(c.interval), QLatin1String(c.on))
                         .toUtf8()))
        << messages.texts().join('\n').toStdString();
    EXPECT_EQ(generator()->getKavrioProperty("update-interval"), c.intervalRead);
    EXPECT_EQ(generator()->getKavrioProperty("on"), QVariant(c.onRead));
    EXPECT_EQ(widgetOf<QCheckBox>("gen", "__enable")->isChecked(), c.onRead);

    // The ticks are delivered by the event loop, which runs only from here
    // on: at most one tick per interval of the time measured, however slow
    // the machine (a late tick is not made up).
    QElapsedTimer clock;
    clock.start();
    RecordingOwner waves(QStringLiteral("waves"));
    ASSERT_TRUE(waves.attach(signal("wave")));
    if (c.onRead && c.intervalRead.toInt() <= 250) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !waves.floats.isEmpty(); }, waitLimitMs));
    }
    // Thirty turns of a 10 ms timer: an interval of 0 would have ticked on
    // every pass of the loop, a stopped generator would have had its chance.
    ASSERT_TRUE(runTimerTurns(10, 30));
    const qint64 elapsed = clock.elapsed();
    const qint64 most = c.onRead ? elapsed / c.intervalRead.toInt() + 2 : 0;
    EXPECT_LE(waves.floats.size(), most) << elapsed << " ms";
}

INSTANTIATE_TEST_SUITE_P(Table, FileValuesRead,
                         ::testing::Values(FileValues{"0", "true", QVariant(1), true},
                                           FileValues{"-5", "true", QVariant(1), true},
                                           FileValues{"abc", "true", QVariant(100), true},
                                           FileValues{"99999999999", "true", QVariant(100), true},
                                           FileValues{"250", "yes", QVariant(250), true},
                                           FileValues{"250", "", QVariant(250), false}));

// Closing the project while the generator runs takes it and its channels
// away between ticks: no value comes after, and the project opens and runs
// again.
TEST_F(GeneratorProject, ClosingWhileOnIsClean)
{
    Watchdog watchdog("generator closed while on");
    ASSERT_TRUE(open(generatorProject)) << messages.texts().join('\n').toStdString();
    QList<QPointer<Plugin_GuiItem_Widget>> items;
    for (const char* id : {"gen", "sine", "square", "triangle"})
        items << item(id);
    ASSERT_FALSE(items.contains(nullptr));
    RecordingOwner waves(QStringLiteral("waves"));
    ASSERT_TRUE(waves.attach(signal("wave")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return waves.floats.size() >= 2; }, waitLimitMs));

    map->close();
    for (const QPointer<Plugin_GuiItem_Widget>& gone : qAsConst(items))
        EXPECT_TRUE(gone.isNull());
    const int received = waves.floats.size();
    ASSERT_TRUE(runTimerTurns(10, 10));
    EXPECT_EQ(waves.floats.size(), received);

    ASSERT_TRUE(reopen(path("project.Kavrio")));
    RecordingOwner again(QStringLiteral("again"));
    ASSERT_TRUE(again.attach(signal("wave")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !again.floats.isEmpty(); }, waitLimitMs));
    EXPECT_TRUE(errors().isEmpty()) << errors().toStdString();
}
