// Whole panels loaded into and closed out of a shown workbench window: a load
// of a few hundred bound labels paints the panel when the load is over,
// never between its items; a close and the load of another project
// after it leave no item, widget or pending event of the old one behind.
#include "LiveItems.h"
#include "PaintCounter.h"
#include "RunningProject.h"

#include <QLayout>
#include <QPointer>
#include <QTest>

namespace {

// A group of labels, a tab with two pages and a graph with a channel.
const QByteArray mixedSections = R"(
  <signals>
    <var name="a" type="uint16"/>
    <var name="b" type="float"/>
  </signals>
  <layout>
    <group id="box" title="Box"><label id="inBox" data-in="a"/><label data-in="b"/></group>
    <tab id="tabs">
      <tabPage id="first" title="First"><label id="onPage" data-in="a"/></tabPage>
      <tabPage id="second" title="Second"><label data-in="b"/></tabPage>
    </tab>
    <graph id="trend"><channel id="line" data-in="b"/></graph>
  </layout>
  <config/>)";

// Counts the paint events that the panel (whichever the open project has)
// receives; installed on the application, it sees the panel of a load from
// its first moment.
class PanelPaintCounter : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && qobject_cast<GuiItemPool*>(watched))
            ++paints;
        return false;
    }
    int paints = 0;
};

class ProjectPanelLoad : public RunningProject
{
public:
    // Lets the window settle: layouts, shows and paints, and the deletions
    // put off.
    static void settle()
    {
        for (int pass = 0; pass < 3; ++pass) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            run(20);
        }
    }

    // The panels placed in the window's central widget.
    int panelsShown() const { return userWidget->findChildren<GuiItemPool*>().size(); }

    // The items of that kind (all kinds for an empty one, the panel
    // included) placed in the window; the panels' templates are not.
    int itemsPlaced(const QString& kind = QString()) const
    {
        int count = 0;
        for (Plugin_GuiItem_Widget* placed : userWidget->findChildren<Plugin_GuiItem_Widget*>())
            count += kind.isEmpty() || placed->getObjectType() == kind ? 1 : 0;
        return count;
    }
};

} // namespace

TEST_F(ProjectPanelLoad, LoadPaintsThePanelWhenItEndsNotPerItem)
{
    constexpr int labels = 300;
    ASSERT_TRUE(openShown(mixedSections)) << errors().toStdString();
    ASSERT_TRUE(writeFile(path("labels.Kavrio"), projectText(labelSections(labels))));

    PanelPaintCounter panelPaints;
    PaintCounter anyPaints;
    qApp->installEventFilter(&panelPaints);
    qApp->installEventFilter(&anyPaints);
    ASSERT_TRUE(reopen(path("labels.Kavrio"))) << errors().toStdString();
    const int panelPaintsInLoad = panelPaints.paints;
    const int paintsInLoad = anyPaints.paints;
    ASSERT_TRUE(QTest::qWaitFor([&] { return panelPaints.paints >= 1; }, waitLimitMs));
    settle();
    qApp->removeEventFilter(&anyPaints);
    qApp->removeEventFilter(&panelPaints);

    EXPECT_EQ(paintsInLoad, 0);
    EXPECT_EQ(panelPaintsInLoad, 0);
    // The whole panel as it shows with every label in it, and once more at
    // most as the labels show their signals' first values together: not a
    // paint per label.
    EXPECT_GE(panelPaints.paints, 1);
    EXPECT_LE(panelPaints.paints, 2);
    EXPECT_EQ(itemsPlaced(QStringLiteral("label")), labels);
    Plugin_GuiItem_Widget* last = item("l299");
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->isVisible());
    EXPECT_EQ(panelsShown(), 1);
    EXPECT_TRUE(errors().isEmpty()) << errors().toStdString();
}

// The old project goes whole, whether the window had settled after its load
// or its shows, layouts and paints were still pending; the next one takes
// its place alone.
TEST_F(ProjectPanelLoad, CloseThenLoadLeavesNothingOfTheOldProject)
{
    ASSERT_TRUE(writeFile(path("labels.Kavrio"), projectText(labelSections(50))));
    ASSERT_TRUE(writeFile(path("mixed.Kavrio"), projectText(mixedSections)));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, waitLimitMs));
    messages.clear();
    log.clear();
    // The items alive with no project open: the templates.
    const int templates = liveItems(QString());

    for (const bool settledFirst : {true, false}) {
        SCOPED_TRACE(settledFirst ? "settled" : "still pending");
        ASSERT_TRUE(reopen(path("labels.Kavrio"))) << errors().toStdString();
        if (settledFirst)
            settle();
        const QPointer<Plugin_GuiItem_Widget> oldLabel = item("l49");
        const QPointer<GuiItemPool> oldPanel = root()->layout;
        ASSERT_FALSE(oldLabel.isNull());
        EXPECT_EQ(itemsPlaced(), 1 + 50);

        map->close();
        EXPECT_TRUE(oldLabel.isNull());
        EXPECT_TRUE(oldPanel.isNull());
        EXPECT_EQ(liveItems(QString()), templates);
        EXPECT_EQ(itemsPlaced(), 0);
        EXPECT_EQ(userWidget->layout()->count(), 0);

        ASSERT_TRUE(reopen(path("mixed.Kavrio"))) << errors().toStdString();
        settle();
        EXPECT_EQ(panelsShown(), 1);
        EXPECT_EQ(userWidget->layout()->count(), 1);
        // The panel, a group of two labels, a tab with two pages of a label
        // each, a graph with its channel.
        EXPECT_EQ(itemsPlaced(), 11);
        EXPECT_EQ(itemsPlaced(QStringLiteral("label")), 4);
        ASSERT_NE(item("inBox"), nullptr);
        EXPECT_TRUE(item("inBox")->isVisible());
        EXPECT_TRUE(item("trend")->isVisible());

        map->close();
        settle();
        EXPECT_EQ(liveItems(QString()), templates);
        EXPECT_EQ(panelsShown(), 0);
        EXPECT_TRUE(errors().isEmpty()) << errors().toStdString();
    }
}
