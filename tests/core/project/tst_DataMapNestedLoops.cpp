// Projects asked for, or closed, while a menu or message box of the open
// project runs its event loop: the request waits until the loop has ended
// and its caller has returned, and is then carried out.
#include "ScriptProject.h"

#include "NestedLoopGuard.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>
#include <ostream>

namespace {

// The test protocol core offers get requests for "x", so the label's menu
// shows.
const QByteArray menuProject = R"(
  <signals><var name="x" type="uint16"/></signals>
  <layout><testContainer><label id="lab" data-in="x"/></testContainer></layout>
  <protocolEngine><protocol plugin="PProtocol_Test::test"/></protocolEngine>
  <config/>)";

const QByteArray otherProject = R"(<signals><var name="y" type="uint8"/></signals><layout/><config/>)";

// Refused as too old: the load shows the compatibility box.
const QByteArray oldProject = R"(<root version="1.5"><signals/><layout/><config/></root>)";

struct RequestCase
{
    const char* name;
    // Asks for the change from inside the loop, as the open project's
    // scripts or the window would.
    std::function<void(ScriptProject&)> request;
    // The project file open in the end ("" for none).
    const char* finalFile;
    // The state texts that follow the refused load, in order.
    QStringList afterRefusal;
};

void PrintTo(const RequestCase& c, std::ostream* out)
{
    *out << c.name;
}

const RequestCase requestCases[] = {
    {"queuedLoad",
     [](ScriptProject& project) {
         // Absolute, whichever project is open.
         project.root()->executeScript("{openProject:" + project.path("b.Kavrio") + "}");
     },
     "b.Kavrio",
     {"Configuration not loaded.", "Configuration loaded."}},
    {"queuedClose",
     [](ScriptProject& project) {
         DataMap* map = project.map.get();
         QMetaObject::invokeMethod(map, [map] { map->close(); }, Qt::QueuedConnection);
     },
     "",
     {"Configuration not loaded.", "Configuration closed."}},
};

class NestedLoops : public ScriptProject, public ::testing::WithParamInterface<RequestCase>
{
public:
    void SetUp() override
    {
        ScriptProject::SetUp();
        window.show();
        ASSERT_TRUE(writeFile(path("b.Kavrio"), projectText(otherProject)));
        ASSERT_TRUE(writeFile(path("old.Kavrio"), oldProject));
        ASSERT_TRUE(open(menuProject, "a.Kavrio")) << messages.texts().join('\n').toStdString();
        ASSERT_NE(item("lab"), nullptr);
    }

    QString finalPath() const
    {
        const QString file = QString::fromLatin1(GetParam().finalFile);
        return file.isEmpty() ? QString() : path(file);
    }

    // Queues the row's request and, behind it, a look at the open project
    // and the end of the loop.
    void requestAndEnd(QObject* loopOwner, const std::function<void()>& endLoop)
    {
        GetParam().request(*this);
        QMetaObject::invokeMethod(
            loopOwner,
            [this, endLoop] {
                pathInLoop = map->path();
                endLoop();
            },
            Qt::QueuedConnection);
    }

    QString pathInLoop = QStringLiteral("<loop never ran>");
};

// The get-request menu of a label is open when data fires a script that
// opens another project, or the project is closed: the label and its menu
// stay until the menu is done.
TEST_P(NestedLoops, ContextMenuOutlivesTheRequest)
{
    Watchdog watchdog("context menu");
    QPointer<Plugin_GuiItem_Widget> label = item("lab");
    bool menuShown = false;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        menuShown = menu != nullptr;
        if (menu)
            requestAndEnd(menu, [menu] { menu->close(); });
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), label->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(label, &event);

    ASSERT_TRUE(menuShown);
    EXPECT_EQ(pathInLoop, path("a.Kavrio"));
    // The menu's caller has returned only now.
    EXPECT_TRUE(label);
    EXPECT_TRUE(QTest::qWaitFor([&] { return map->path() == finalPath(); }, waitLimitMs)) << map->path().toStdString();
    EXPECT_FALSE(label);
}

// The compatibility box of a refused file is open when the request comes:
// the load ends, with its own outcome, before the request is carried out.
TEST_P(NestedLoops, CompatibilityBoxOutlivesTheRequest)
{
    Watchdog watchdog("compatibility box");
    QSignalSpy states(map.get(), &DataMap::sigStateChanged);
    bool boxShown = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        boxShown = box != nullptr;
        if (box)
            requestAndEnd(box, [box] { box->done(QMessageBox::Ok); });
    });
    EXPECT_FALSE(map->load(path("old.Kavrio")));

    ASSERT_TRUE(boxShown);
    // The refused load leaves the open project as it was, during the box
    // too.
    EXPECT_EQ(pathInLoop, path("a.Kavrio"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return states.size() == GetParam().afterRefusal.size(); }, waitLimitMs));
    QCoreApplication::processEvents();
    QStringList texts;
    for (const QList<QVariant>& state : qAsConst(states))
        texts << state.at(0).toString();
    EXPECT_EQ(texts, GetParam().afterRefusal);
    EXPECT_EQ(map->path(), finalPath());
}

INSTANTIATE_TEST_SUITE_P(Requests, NestedLoops, ::testing::ValuesIn(requestCases),
                         [](const ::testing::TestParamInfo<RequestCase>& info) { return info.param.name; });

class LoopOrder : public ScriptProject
{
};

// Requests made in a loop inside another wait for the outer one as well, and
// are then carried out in the order they were made: the last one stays.
TEST_F(LoopOrder, RequestsWaitForTheOutermostLoopAndKeepTheirOrder)
{
    Watchdog watchdog("nested loops");
    ASSERT_TRUE(writeFile(path("b.Kavrio"), projectText(otherProject)));
    ASSERT_TRUE(writeFile(path("c.Kavrio"), projectText(otherProject)));
    ASSERT_TRUE(open(otherProject, "a.Kavrio"));
    QStringList seen;
    const auto look = [&] { seen << QFileInfo(map->path()).fileName(); };

    QEventLoop outer;
    QEventLoop inner;
    QMetaObject::invokeMethod(
        &outer,
        [&] {
            NestedLoopGuard innerGuard;
            QMetaObject::invokeMethod(
                &inner,
                [&] {
                    root()->executeScript("{openProject:b.Kavrio}\n{openProject:c.Kavrio}");
                    QMetaObject::invokeMethod(&inner, &QEventLoop::quit, Qt::QueuedConnection);
                },
                Qt::QueuedConnection);
            inner.exec();
            look();
            QMetaObject::invokeMethod(&outer, look, Qt::QueuedConnection);
            QMetaObject::invokeMethod(&outer, &QEventLoop::quit, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    {
        NestedLoopGuard outerGuard;
        outer.exec();
    }
    look();
    EXPECT_TRUE(QTest::qWaitFor([&] { return map->path() == path("c.Kavrio"); }, waitLimitMs))
        << map->path().toStdString();
    EXPECT_EQ(seen, QStringList({"a.Kavrio", "a.Kavrio", "a.Kavrio"}));
    EXPECT_EQ(messages.texts(QtInfoMsg).filter("Loading config file"),
              QStringList({"Loading config file '" + path("b.Kavrio") + "'",
                           "Loading config file '" + path("c.Kavrio") + "'"}));
}

} // namespace
