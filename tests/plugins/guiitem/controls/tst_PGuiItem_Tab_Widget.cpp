// The tab and its pages: pages placed at any index in the child list and
// the tab bar alike, anything else refused, a tab change running the shown
// page's on-focus script (relative, "\"-separated, absolute, missing), no
// script while the tab is deleted, tab texts from the pages' titles, and the
// properties each shows.
#include "ControlsFixture.h"

#include "KavrioProperty.h"
#include "LogCapture.h"
#include "Plugin_GuiItem_Widget.h"
#include "PluginInterface_GuiItem.h"
#include "Version.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QValidator>

#include <memory>

namespace {

const QString refusal = QStringLiteral("PGuiItem_Tab_Widget::insertTreeItemChild(): tab element can only accept tabPage");

class TabItem : public ControlsFixture
{
protected:
    // A tab that takes pages, as the project's layout makes it know them.
    Plugin_GuiItem_Widget* createTab()
    {
        Plugin_GuiItem_Widget* tab = create(QStringLiteral("tab"));
        tab->registerChilds(templates);
        return tab;
    }

    // A page titled `title` put into the tab at `index`; the tab owns it
    // from then on.
    Plugin_GuiItem_Widget* addPage(Plugin_GuiItem_Widget* tab, const QString& title, int index = -1,
                                   const QString& onFocus = QString())
    {
        Plugin_GuiItem_Widget* page = create(QStringLiteral("tabPage"));
        page->setKavrioProperty(QStringLiteral("title"), title);
        page->setKavrioProperty(QStringLiteral("on-focus"), onFocus);
        EXPECT_TRUE(page->setTreeItemParent(tab, index));
        items.removeOne(page);
        return page;
    }

    static QTabWidget* tabs(Plugin_GuiItem_Widget* tab) { return tab->findChild<QTabWidget*>("__tab"); }

    static QStringList tabTexts(Plugin_GuiItem_Widget* tab)
    {
        QStringList texts;
        for (int i = 0; i < tabs(tab)->count(); ++i)
            texts << tabs(tab)->tabText(i);
        return texts;
    }

    static QStringList childTitles(Plugin_GuiItem_Widget* tab)
    {
        QStringList titles;
        for (Plugin_GuiItem_Widget* child : tab->getChildItems())
            titles << child->title();
        return titles;
    }

    LogCapture log;
};

struct InsertCase
{
    int index;
    QStringList children;
};

class TabInsert : public TabItem, public ::testing::WithParamInterface<InsertCase>
{
};

// An on-focus script in the folder; its path, or empty when it could not be
// written.
QString writeFocusScript(const QTemporaryDir& folder)
{
    QFile script(folder.filePath("focus.script"));
    if (!folder.isValid() || !script.open(QIODevice::WriteOnly) || script.write("x = 1") != 5)
        return QString();
    return script.fileName();
}

} // namespace

// The page and its tab take the index alike (a negative or past-the-end one
// appends): the tab bar shows the pages in the order they are saved in. A
// page put before the current one leaves that one current and runs no
// script.
TEST_P(TabInsert, PageAndItsTabGoToTheIndex)
{
    QTemporaryDir folder;
    const QString script = writeFocusScript(folder);
    ASSERT_FALSE(script.isEmpty());

    Plugin_GuiItem_Widget* tab = createTab();
    addPage(tab, "a", -1, script);
    Plugin_GuiItem_Widget* current = addPage(tab, "b", -1, script);
    tabs(tab)->setCurrentWidget(current);
    QSignalSpy scripts(current, &Plugin_GuiItem_Widget::executeScript);
    QSignalSpy changes(tabs(tab), &QTabWidget::currentChanged);

    Plugin_GuiItem_Widget* page = addPage(tab, "c", GetParam().index, script);
    EXPECT_EQ(childTitles(tab), GetParam().children);
    EXPECT_EQ(tabTexts(tab), GetParam().children);
    EXPECT_EQ(tabs(tab)->widget(GetParam().children.indexOf("c")), page);
    EXPECT_EQ(page->getTreeItemParent(), tab);
    EXPECT_EQ(tabs(tab)->currentWidget(), current);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(scripts.count(), 0);
    EXPECT_TRUE(log.texts(QvLog_Interface::Type_error).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Indexes, TabInsert,
                         ::testing::Values(InsertCase{-1, {"a", "b", "c"}}, InsertCase{0, {"c", "a", "b"}},
                                           InsertCase{1, {"a", "c", "b"}}, InsertCase{2, {"a", "b", "c"}},
                                           InsertCase{99, {"a", "b", "c"}}));

// Only pages go into a tab, and pages only into a tab.
TEST_F(TabItem, OnlyPagesAndOnlyIntoATab)
{
    Plugin_GuiItem_Widget* tab = createTab();
    addPage(tab, "a");
    Plugin_GuiItem_Widget* label = create("label");
    EXPECT_FALSE(label->setTreeItemParent(tab, -1));
    EXPECT_EQ(log.texts(QvLog_Interface::Type_error), QStringList{refusal});
    EXPECT_EQ(label->getTreeItemParent(), nullptr);
    EXPECT_EQ(tab->getChildItems().size(), 1);
    EXPECT_EQ(tabs(tab)->count(), 1);

    Plugin_GuiItem_Widget* group = create("group");
    Plugin_GuiItem_Widget* page = create("tabPage");
    EXPECT_FALSE(page->acceptTreeItemParent(group));
    EXPECT_FALSE(page->setTreeItemParent(group, -1));
    EXPECT_TRUE(group->getChildItems().isEmpty());
    EXPECT_TRUE(page->acceptTreeItemParent(tab));
}

TEST_F(TabItem, TabChangeRunsTheShownPagesScript)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QDir(folder.path()).mkdir("sub"));
    const QList<QPair<QString, QByteArray>> files{{"first.script", "x = 1"},
                                                  {"sub/second.script", "x = 2"},
                                                  {"third.script", "x = 3"}};
    for (const auto& file : files) {
        QFile out(folder.filePath(file.first));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(file.second);
    }

    Plugin_GuiItem_Widget* tab = createTab();
    const QStringList onFocus{"first.script", "sub\\second.script", folder.filePath("third.script"),
                              "missing.script", ""};
    QList<Plugin_GuiItem_Widget*> pages;
    QList<std::shared_ptr<QSignalSpy>> spies;
    for (int i = 0; i < onFocus.size(); ++i) {
        pages << addPage(tab, QString::number(i), -1, onFocus[i]);
        spies << std::make_shared<QSignalSpy>(pages.last(), &Plugin_GuiItem_Widget::executeScript);
    }
    // The project hands its folder down the tree.
    QString base = folder.path();
    tab->updateBasePathRecursive(base, false);
    // The first page became current before it was in the child list.
    EXPECT_EQ(tabs(tab)->currentIndex(), 0);
    EXPECT_EQ(spies[0]->count(), 0);

    const QList<QPair<int, QString>> changes{{1, "x = 2"}, {2, "x = 3"}, {0, "x = 1"}, {3, ""}, {4, ""}};
    for (const auto& change : changes) {
        SCOPED_TRACE(change.first);
        for (auto& spy : spies)
            spy->clear();
        messages.clear();
        tabs(tab)->setCurrentIndex(change.first);
        // The missing file is reported by the loader; the tab changes anyway.
        EXPECT_EQ(messages.contains(QtCriticalMsg, QStringLiteral("Can't open file for read: '%1'")
                                                       .arg(folder.filePath("missing.script"))),
                  change.first == 3);
        EXPECT_EQ(tabs(tab)->currentIndex(), change.first);
        for (int i = 0; i < spies.size(); ++i) {
            const bool runs = i == change.first && !change.second.isEmpty();
            ASSERT_EQ(spies[i]->count(), runs ? 1 : 0);
            if (runs) {
                EXPECT_EQ(spies[i]->first().first().toString(), change.second);
            }
        }
    }
    EXPECT_EQ(tabs(tab)->currentIndex(), 4);
}

// Each page taken out or deleted with the tab makes another tab current:
// none of them runs its script for that.
TEST_F(TabItem, DeletingTheTabRunsNoScript)
{
    QTemporaryDir folder;
    const QString script = writeFocusScript(folder);
    ASSERT_FALSE(script.isEmpty());

    Plugin_GuiItem_Widget* tab = createTab();
    int runs = 0;
    QObject receiver;
    for (const char* title : {"a", "b", "c"}) {
        Plugin_GuiItem_Widget* page = addPage(tab, title, -1, script);
        QObject::connect(page, &Plugin_GuiItem_Widget::executeScript, &receiver, [&runs] { ++runs; });
    }
    tabs(tab)->setCurrentIndex(2);
    ASSERT_EQ(runs, 1);
    messages.clear();

    // Pages taken out, one before the shown one and then the shown one, as
    // an edit takes them: the tab shows another page and runs none.
    for (int index : {0, 1}) {
        Plugin_GuiItem_Widget* page = tab->getChildItems().at(index);
        ASSERT_TRUE(page->setTreeItemParent(nullptr, -1));
        page->getPlugin()->deleteWidget(page);
    }
    EXPECT_EQ(runs, 1);

    items.removeOne(tab);
    tab->getPlugin()->deleteWidget(tab);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(messages.texts(QtInfoMsg).filter("focus.script").isEmpty()) << messages.texts().join('\n').toStdString();
}

TEST_F(TabItem, PageTitlesAreTheTabTexts)
{
    Plugin_GuiItem_Widget* tab = createTab();
    Plugin_GuiItem_Widget* first = addPage(tab, "First");
    Plugin_GuiItem_Widget* untitled = addPage(tab, "");
    EXPECT_EQ(tabTexts(tab), QStringList({"First", ""}));
    first->setKavrioProperty("title", "Renamed");
    EXPECT_EQ(tabTexts(tab), QStringList({"Renamed", ""}));
    EXPECT_EQ(first->windowTitle(), "Renamed");

    // A page taken out of the tab takes its tab with it.
    ASSERT_TRUE(untitled->setTreeItemParent(nullptr, -1));
    EXPECT_EQ(tab->getChildItems().size(), 1);
    EXPECT_EQ(tabTexts(tab), QStringList({"Renamed"}));
    untitled->getPlugin()->deleteWidget(untitled);
    EXPECT_EQ(tabTexts(tab), QStringList({"Renamed"}));
}

TEST_F(TabItem, PropertiesEachShows)
{
    const QList<QPair<const char*, QList<QPair<const char*, bool>>>> shown{
        {"tab",
         {{"data-in", false}, {"data-out", false}, {"auto-connect", false}, {"title", false},
          {"update-method", false}, {"visible", true}, {"style-sheet", true}}},
        {"tabPage",
         {{"layout", true}, {"title", true}, {"on-focus", true}, {"visible", false}, {"data-in", false},
          {"data-out", false}, {"auto-connect", false}, {"update-method", false}, {"pos-x", false},
          {"pos-y", false}, {"pos-width", false}, {"pos-hight", false}}},
    };
    for (const auto& kind : shown) {
        Plugin_GuiItem_Widget* item = create(QString::fromLatin1(kind.first));
        EXPECT_FALSE(item->acceptsDataItem(signal("text")));
        EXPECT_FALSE(item->acceptsDataItem(signal("u8")));
        for (const auto& row : kind.second) {
            SCOPED_TRACE(std::string(kind.first) + " " + row.first);
            ASSERT_NE(item->kavrioProperty(row.first), nullptr);
            EXPECT_EQ(item->kavrioProperty(row.first)->isEnabled(), row.second);
        }
    }

    Plugin_GuiItem_Widget* page = create("tabPage");
    KavrioProperty* onFocus = page->kavrioProperty("on-focus");
    EXPECT_EQ(onFocus->getDefaultValue().toString(), "");
    ASSERT_NE(onFocus->getValidator(), nullptr);
    for (const auto& value : QList<QPair<QString, bool>>{
             {"a.script", true}, {"dir\\a.script", true}, {"C:\\dir\\a.script", true}, {"", true}, {"a.txt", false}}) {
        QString text = value.first;
        int position = 0;
        EXPECT_EQ(onFocus->getValidator()->validate(text, position) == QValidator::Acceptable, value.second)
            << value.first.toStdString();
    }
    EXPECT_FALSE(onFocus->isValidForVersion(Version(2, 36, 0)));
    EXPECT_TRUE(onFocus->isValidForVersion(Version(2, 37, 0)));
}

// However little room the panel gives them, an empty tab and the empty page
// of a tab stay as tall as an empty group box beside them, so that a widget
// can be dropped into them; a page with a widget takes what the widget
// needs.
TEST_F(TabItem, EmptyTabAndPageKeepRoomToDropInto)
{
    Plugin_GuiItem_Widget* group = create("group");
    Plugin_GuiItem_Widget* emptyTab = createTab();
    Plugin_GuiItem_Widget* tab = createTab();
    Plugin_GuiItem_Widget* page = addPage(tab, "Page");
    Plugin_GuiItem_Widget* filledTab = createTab();
    Plugin_GuiItem_Widget* filled = addPage(filledTab, "Filled");
    Plugin_GuiItem_Widget* label = create("label");
    ASSERT_TRUE(label->setTreeItemParent(filled, -1));
    items.removeOne(label);
    // Taller than the window: every item gets no more than its minimum.
    auto* tall = new QWidget;
    tall->setMinimumHeight(2000);
    showInWindow({group, emptyTab, tab, filledTab, tall});
    window->resize(320, 100);
    QApplication::processEvents();
    ASSERT_EQ(window->height(), window->minimumHeight());

    const int room = group->height();
    ASSERT_GT(room, 20);
    EXPECT_GE(emptyTab->height(), room);
    EXPECT_GE(page->height(), room);
    EXPECT_LT(filled->height(), room);
    EXPECT_GE(filled->height(), label->height());

    // The first page dropped into the empty tab has that room too.
    Plugin_GuiItem_Widget* first = addPage(emptyTab, "First");
    EXPECT_TRUE(waitFor([&] { return first->height() >= room; })) << first->height();
}
