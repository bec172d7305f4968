/*
 * Runs clones of the plug-in's item templates against a signal pool that is built afresh for each
 * test. A test calls create() for an item, then bind() to name its signals; the handler that
 * create() attaches turns those names into port connections. write() and writeBytes() then feed a
 * signal through a short-lived port of their own. Items repaint later from the event loop, so
 * results on screen are checked after waitFor() or settle(). TearDown() deletes the clones first
 * and the window after them, while the templates stay until the suite ends.
 */
#include "ControlsFixture.h"

#include "GuiItemTemplates.h"
#include "WaitLimits.h"
#include "PluginInterface_GuiItem.h"
#include "PluginManager.h"
#include "Plugin_GuiItem_Widget.h"
#include "Signal_PortOwnerDummy.h"
#include "Signal_PortOut.h"

#include <QApplication>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QTest>
#include <QVBoxLayout>

namespace {

// One signal of every type, with titles, units, a default and enumerations.
const char* const signalsText = R"(<signals>
    <var name="u8" type="uint8" access="read-write"/>
    <var name="u16" type="uint16" title="Temperature" unit="V" default="7" access="read-write"/>
    <var name="u32" type="uint32" access="read-write"/>
    <var name="u64" type="uint64" access="read-write"/>
    <var name="hex32" type="uint32" format="hex" access="read-write"/>
    <var name="s8" type="sint8" access="read-write"/>
    <var name="s16" type="sint16" access="read-write"/>
    <var name="s32" type="sint32" access="read-write"/>
    <var name="s64" type="sint64" access="read-write"/>
    <var name="f" type="float" access="read-write"/>
    <var name="text" type="char" access="read-write"/>
    <var name="flag" type="bit" title="Flag" access="read-write"/>
    <var name="mode" type="uint8" title="Mode" enum="true" access="read-write">
      <option data="0" value="Off"/>
      <option data="1" value="On"/>
    </var>
    <var name="plain" type="uint8" enum="false" access="read-write">
      <option data="0" value="Off"/>
      <option data="1" value="On"/>
    </var>
    <var name="grp" type="group">
      <var name="dev" type="device">
        <var name="reg" type="register" data-size="16">
          <var name="field" type="bitfield" data-size="4" offset="4"/>
        </var>
      </var>
    </var>
</signals>)";

} // namespace

QList<AbstractTreeItem*> ControlsFixture::templates;

void ControlsFixture::SetUpTestSuite()
{
    GuiItemTemplates::getGuiItemTemplates(templates);
}

void ControlsFixture::TearDownTestSuite()
{
    // The templates go back to their plug-in before unloadAll(), because deleteWidget() is called
    // on the plug-in itself.
    for (AbstractTreeItem* item : qAsConst(templates)) {
        auto* widget = dynamic_cast<Plugin_GuiItem_Widget*>(item);
        widget->getPlugin()->deleteWidget(widget);
    }
    templates.clear();
    PluginManager::unloadAll();
}

void ControlsFixture::SetUp()
{
    QDomDocument document;
    ASSERT_TRUE(document.setContent(QString::fromLatin1(signalsText)));
    const Version version(2, 38, 0);
    const QDomElement section = document.documentElement();
    pool.importProperties(section, version);
    // Every node below the root has to import. A failed assertion ends SetUp() here, and
    // googletest then skips the test body.
    for (QDomNode node = section.firstChild(); !node.isNull(); node = node.nextSibling())
        ASSERT_NE(pool.importChildFromXmlX(node, version, -1), nullptr);
    // Drops whatever was captured during the import, so a test sees the messages of its own steps.
    messages.clear();
}

void ControlsFixture::TearDown()
{
    // Items leave the window before it goes: the plug-in deletes them.
    for (Plugin_GuiItem_Widget* item : qAsConst(items))
        item->getPlugin()->deleteWidget(item);
    items.clear();
    // A QWidget deletes its children along with itself, so a clone still laid out in the window at
    // this point would be deleted twice.
    window.reset();
}

// The first template whose object type equals the kind is taken.
Plugin_GuiItem_Widget* ControlsFixture::templateOf(const QString& kind)
{
    for (AbstractTreeItem* item : qAsConst(templates)) {
        if (item->getObjectType() == kind)
            return dynamic_cast<Plugin_GuiItem_Widget*>(item);
    }
    return nullptr;
}

// Returns null when the kind has no template or the template gives no clone.
Plugin_GuiItem_Widget* ControlsFixture::create(const QString& kind)
{
    Plugin_GuiItem_Widget* prototype = templateOf(kind);
    if (!prototype)
        return nullptr;
    Plugin_GuiItem_Widget* item = prototype->clone();
    if (!item)
        return nullptr;
    // Listed before anything else is done with it, so TearDown() deletes the clone even if the
    // test stops early.
    items.append(item);
    item->setDataItemPool(&pool);
    // The project binds a port when the item names a signal.
    QObject::connect(item, &Plugin_GuiItem_Widget::map, [this](Plugin_GuiItem_Widget* element, bool input) {
        const QString path = input ? element->getNameIn() : element->getNameOut();
        // An empty path or one the pool doesn't know leaves the port as it is.
        DataItem* found = path.isEmpty() ? nullptr : signal(path);
        if (!found)
            return;
        if (input)
            element->connectInput(found);
        else
            element->connectOutput(found);
    });
    return item;
}

// Sets names only, so the item must come from create(), whose handler makes the connections. An
// empty argument skips the property and does not clear an earlier name: bind(item, "u8", "") sets
// "data-in" and leaves "data-out" alone.
void ControlsFixture::bind(Plugin_GuiItem_Widget* item, const QString& input, const QString& output)
{
    if (!input.isEmpty())
        item->setKavrioProperty(QStringLiteral("data-in"), input);
    if (!output.isEmpty())
        item->setKavrioProperty(QStringLiteral("data-out"), output);
}

DataItem* ControlsFixture::signal(const QString& path)
{
    QString rest = path;
    return pool.findChildByPath(rest);
}

// A failed assertion returns from this helper but not from the test that called it, which runs on
// with the failure recorded.
void ControlsFixture::write(const QString& path, const QString& text)
{
    Signal_PortOwnerDummy writer(QStringLiteral("writer"));
    ASSERT_TRUE(writer.connectOutput(signal(path))) << path.toStdString();
    writer.outPort()->setValue(text);
    writer.disconnectOutput(nullptr);
}

// A QByteArray carries its length, so zero bytes inside the value are passed on too.
void ControlsFixture::writeBytes(const QString& path, const QByteArray& bytes)
{
    Signal_PortOwnerDummy writer(QStringLiteral("writer"));
    ASSERT_TRUE(writer.connectOutput(signal(path))) << path.toStdString();
    writer.outPort()->setValue(bytes);
    writer.disconnectOutput(nullptr);
}

QWidget* ControlsFixture::showInWindow(const QList<QWidget*>& widgets)
{
    // The fixture owns one window at a time; assigning a new one destroys the previous window and
    // the widgets still in it.
    window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    for (QWidget* widget : widgets)
        layout->addWidget(widget);
    // Each widget gets 40 pixels of height, so three of them make a window of 320 by 120.
    window->resize(320, 40 * widgets.size());
    window->show();
    QApplication::setActiveWindow(window.get());
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get(), 30000));
    return window.get();
}

bool ControlsFixture::waitFor(const std::function<bool()>& condition)
{
    return waitUntil(condition);
}

void ControlsFixture::settle()
{
    // A refresh waits one frame of the screen at most (16 ms at 60 Hz).
    ASSERT_TRUE(runPastTimer(100));
}
