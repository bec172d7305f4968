// Click events of GUI items and match events of signals wired to the
// workbench's actions, on a real project with the loopback port.
#include "ScriptProject.h"

#include "ComInterface.h"
#include "ComUi.h"

#include <ostream>

namespace {

// Signal m has one option per kind of action, so writing a number to m picks the action to test: 1
// shows the connection window, 2 resets, 3 and 6 run scripts, 4 sets the label's title, and 5
// names an action that does not exist. Signal x, with default 3, shows whether a reset took place.
// The label has no on-click text here, so each click test supplies its own events.
const QByteArray actionProject = R"(
  <signals>
    <var name="m" type="uint8" enum="true">
      <option data="1" value="a" matchEvent="{show.connection.ui}"/>
      <option data="2" value="b" matchEvent="{reset.gui}"/>
      <option data="3" value="c" matchEvent="{script:a.script}"/>
      <option data="4" value="d" matchEvent="{guiById:lab:title=hit}"/>
      <option data="5" value="e" matchEvent="{bogus}"/>
      <option data="6" value="f" matchEvent="{script:b.script}"/>
    </var>
    <var name="x" type="uint32" default="3"/>
  </signals>
  <layout><testContainer><label id="lab" data-in="x"/></testContainer></layout>
  <interface><port plugin="PCom_Loopback::loopbackId"/></interface>
  <config/>)";

// The click events an item holds, which the on-click text alone never makes
// malformed.
struct ClickEventsAccess : Plugin_GuiItem_Widget
{
    // The expression is written through the derived struct, but its type is a pointer to a member
    // of Plugin_GuiItem_Widget, where clickEvents is declared. It therefore applies to a plain
    // widget with ->* and needs no cast.
    static QStringList Plugin_GuiItem_Widget::*member() { return &ClickEventsAccess::clickEvents; }
};

class Actions : public ScriptProject
{
public:
    void SetUp() override
    {
        ScriptProject::SetUp();
        ASSERT_TRUE(writeFile(path("a.script"), "# a ran\n"));
        ASSERT_TRUE(writeFile(path("b.script"), "# b ran\n"));
        ASSERT_TRUE(open(actionProject)) << messages.texts().join('\n').toStdString();
        // click() and the match event test use commUi() without a null check, so a missing window
        // has to end the test here.
        ASSERT_NE(commUi(), nullptr);
    }

    QWidget* commUi() const
    {
        return root()->comInterface ? root()->comInterface->getComUi() : nullptr;
    }

    quint64 x() { return signal("x")->getValue().toULongLong(); }

    // Sets x away from its default, clicks, and tells what the click did.
    void click(bool& reset, bool& shown)
    {
        // Hidden first, so that a visible window afterwards can only come from the click.
        commUi()->hide();
        root()->executeScript("x = 9");
        emit item("lab")->clicked();
        // x was 9 just before the click: 3 means the reset ran, 9 that it did not. Both results
        // are read straight after the emit, with no event loop run in between, so the actions have
        // to take effect within the signal call.
        reset = x() == 3;
        shown = commUi()->isVisible();
    }

    void setOnClick(const QString& text)
    {
        Plugin_GuiItem_Widget* label = item("lab");
        label->setKavrioPropertyEnable(QStringLiteral("on-click"), true);
        label->setKavrioProperty(QStringLiteral("on-click"), text);
    }
};

// One row of the table: the "event:action" entries given to the label, the exact messages expected
// in order, and what a click then does.
struct ClickCase
{
    const char* name;
    QStringList events;
    QStringList criticals; // "%T" stands for the item's title
    QStringList infos;
    bool resets;
    bool shows;
};

void PrintTo(const ClickCase& c, std::ostream* out)
{
    *out << c.name;
}

class ClickWiring : public Actions, public ::testing::WithParamInterface<ClickCase>
{
};

TEST_P(ClickWiring, ConnectsOrRefuses)
{
    const ClickCase& c = GetParam();
    Plugin_GuiItem_Widget* label = item("lab");
    // Replaces the list directly, which lets malformed entries reach setupAction().
    label->*ClickEventsAccess::member() = c.events;
    // The project gives the label no click action, so the test enters it in the list by hand
    // before the set-up.
    root()->guiItemsWithActions.append(label);
    map->setupAction();
    QStringList criticals;
    for (const QString& text : c.criticals)
        criticals << QString(text).replace("%T", label->title());
    // The filter is needed because the same set-up also reports m's {bogus} option, as a "data
    // item" message.
    EXPECT_EQ(messages.texts(QtCriticalMsg).filter("gui element"), criticals);
    EXPECT_EQ(messages.texts(QtInfoMsg).filter("gui element"), c.infos);
    bool reset = false;
    bool shown = false;
    click(reset, shown);
    EXPECT_EQ(reset, c.resets);
    EXPECT_EQ(shown, c.shows);
}

// In threeParts, an entry with three parts and one with a single part are both refused, while the
// two-part entry after them is still wired: a bad entry does not stop the rest.
INSTANTIATE_TEST_SUITE_P(
    Table, ClickWiring,
    ::testing::Values(
        // One click shows the set-up and resets the signals.
        ClickCase{"twoActions",
                  {"clickEvent:show.connection.ui", "clickEvent:reset.gui"},
                  {},
                  {"[1]Connecting gui element click event: x,-> show.connection.ui",
                   "[1]Connecting gui element click event: x,-> reset.gui"},
                  true,
                  true},
        ClickCase{"unknownAction",
                  {"clickEvent:open.file"},
                  {"Can't connect gui element click event: x,:%T-> open.file. Unknown action"},
                  {},
                  false,
                  false},
        ClickCase{"unknownEvent",
                  {"tapEvent:reset.gui"},
                  {"Can't connect gui element event: x,:%T-> tapEvent. Unknown event"},
                  {},
                  false,
                  false},
        ClickCase{"threeParts",
                  {"clickEvent:reset.gui:now", "clickEvent", "clickEvent:reset.gui"},
                  {"Can't connect gui element event: x,:%T-> clickEvent. Invalid syntax",
                   "Can't connect gui element event: x,:%T-> clickEvent. Invalid syntax"},
                  {"[1]Connecting gui element click event: x,-> reset.gui"},
                  true,
                  false}),
    [](const ::testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

TEST_F(Actions, MatchEventsOfEveryCodeAndTheUnknownOne)
{
    // Wired twice: still one connection per signal and action code.
    map->setupAction();
    map->setupAction();
    const QStringList infos = {"[1]Connecting data item match event: m-> {show.connection.ui}",
                               "[1]Connecting data item match event: m-> {reset.gui}",
                               "[1]Connecting data item match event: m-> {script:a.script}",
                               "[1]Connecting data item match event: m-> {guiById:lab:title=hit}",
                               "[1]Connecting data item match event: m-> {script:b.script}"};
    // Each set-up logs all five connections again, so the messages alone cannot show whether the
    // wiring was doubled; the script runs counted below do.
    EXPECT_EQ(messages.texts(QtInfoMsg).filter("match event"), infos + infos);
    EXPECT_EQ(messages.texts(QtCriticalMsg),
              QStringList({"Can't connect data item match event: m-> {bogus}. Unknown action",
                           "Can't connect data item match event: m-> {bogus}. Unknown action"}));

    // Drops the two {bogus} refusals, so that the last check sees only what the writes to m cause.
    messages.clear();
    commUi()->hide();
    root()->executeScript("m = 1");
    EXPECT_TRUE(commUi()->isVisible());

    root()->executeScript("x = 9\nm = 2");
    EXPECT_EQ(x(), 3u);

    // Two script entries on one signal: each value runs its own script once.
    root()->executeScript("m = 3\nm = 6");
    // A doubled connection would list each script's comment twice.
    EXPECT_EQ(messages.texts(QtInfoMsg).filter(QRegularExpression("ran'$")),
              QStringList({"[2]SCRIPT comment: '# a ran'", "[2]SCRIPT comment: '# b ran'"}));

    root()->executeScript("m = 4");
    EXPECT_EQ(item("lab")->title(), "hit");
    // The option for 5 was refused at set-up, so writing its value must pass without an error.
    root()->executeScript("m = 5");
    EXPECT_TRUE(messages.texts(QtCriticalMsg).isEmpty()) << messages.texts().join('\n').toStdString();
}

TEST_F(Actions, ClickActionsFollowTheOnClickText)
{
    bool reset = false;
    bool shown = false;
    // No setupAction() follows the change of text, here or below: setting the property has to
    // renew the wiring by itself.
    setOnClick("{reset.gui}");
    click(reset, shown);
    EXPECT_TRUE(reset);
    EXPECT_FALSE(shown);

    // Taken out of the text, the reset stops; the new action is wired.
    setOnClick("{show.connection.ui}");
    click(reset, shown);
    EXPECT_FALSE(reset);
    EXPECT_TRUE(shown);

    // An empty text removes the last action and is no syntax error, as the check for critical
    // messages confirms.
    setOnClick("");
    click(reset, shown);
    EXPECT_FALSE(reset);
    EXPECT_FALSE(shown);
    EXPECT_TRUE(messages.texts(QtCriticalMsg).isEmpty()) << messages.texts().join('\n').toStdString();
}

TEST_F(Actions, ProjectWithoutActionsWiresNothingSilently)
{
    ASSERT_TRUE(open(R"(<signals><var name="x" type="uint8"/></signals>
                        <layout><testContainer><label id="lab" data-in="x"/></testContainer></layout><config/>)",
                     "plain.Kavrio"));
    map->setupAction();
    // The filter is case-sensitive, so "onnect" catches both "Connecting" and "Can't connect", at
    // every severity.
    EXPECT_TRUE(messages.texts().filter("onnect").isEmpty()) << messages.texts().join('\n').toStdString();
}

} // namespace
