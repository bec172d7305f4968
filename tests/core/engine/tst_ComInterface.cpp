// The communication interface: its port and handler made from a project's
// "interface" section through the loopback plug-in, wiring, refusals,
// deletion through device and plug-in, the log sink and the set-up dialog.
#include "AbstractTreeItem_PropertyEditor.h"
#include "ComInterface.h"
#include "ComUiDefault.h"
#include "DataMessageHandler.h"
#include "LogCapture.h"
#include "MessageCapture.h"
#include "Platform.h"
#include "PluginManager.h"
#include "Plugin_Com_Device.h"
#include "Plugin_Com_Port.h"
#include "StubComPort.h"

#include <QDomDocument>
#include <QScrollArea>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace {

// The version handed to importChildFromXmlX by import(). Tests that call createTreeItem directly
// pass no version, so their results do not depend on this value.
const Version fileVersion(2, 38, 0);

// The caller supplies the document and keeps it alive while it uses the element. Parsing again
// into the same document replaces what it held before.
QDomElement parse(QDomDocument& document, const QString& text)
{
    document.setContent(text);
    return document.documentElement();
}

class ComInterfaceTest : public ::testing::Test
{
protected:
    // The interface goes first because its ports and templates come from the plug-ins. Unloading
    // before the reset would leave their destructors to run in code that is no longer there.
    void TearDown() override
    {
        comInterface.reset();
        PluginManager::unloadAll();
    }

    // Imports an element as a child of the interface, as the project does.
    AbstractTreeItem* import(const QString& text)
    {
        // The document ends with this call, so the import has to take what it needs from the
        // element before returning.
        QDomDocument document;
        return comInterface->importChildFromXmlX(parse(document, text), fileVersion, -1);
    }

    // Built afresh for each test. A test may reset it early to watch what goes with it; the reset
    // in TearDown then finds an empty pointer and does nothing.
    std::unique_ptr<ComInterface> comInterface = std::make_unique<ComInterface>();
};

TEST_F(ComInterfaceTest, OffersTheDeviceKindsOfThePluginsAndOneHandler)
{
    EXPECT_EQ(comInterface->getElementName(), "interface");
    EXPECT_EQ(comInterface->getTreeItemUniqueId(), "comInterface");
    EXPECT_EQ(comInterface->getObjectGroup(), "Communication interface");
    EXPECT_TRUE(comInterface->isTreeItemScopeRoot());
    // The order is part of the check: device kinds first, the handler last.
    // CopyOfAPortBringsItsOwnDevice relies on it when it takes template 0 as a port.
    EXPECT_EQ(comInterface->getAcceptedChildTypes(),
              (QStringList{"loopbackId", "loopbackStream", "dataMessageHandler"}));
    EXPECT_EQ(comInterface->getChildTemplates().size(), 3);
    EXPECT_EQ(comInterface->getCaptionText(), "");
    // No properties: any value but the invalid one is answered with it.
    EXPECT_FALSE(comInterface->setKavrioProperty("x", 5).isValid());
    EXPECT_FALSE(comInterface->setKavrioProperty("x", QVariant()).isValid());
}

// One row of the creation table. The critical messages are compared as a complete list, so their
// order counts, an additional message fails the row, and an empty list means creation must be
// silent.
struct CreateCase
{
    const char* element;
    const char* made; // object type of the item made, empty for none
    QStringList criticals;
};

// GoogleTest finds this overload through the argument's namespace and uses it to label a row in
// its output; without it the struct would appear as raw bytes.
void PrintTo(const CreateCase& c, std::ostream* out)
{
    *out << c.element;
}

// Combines the fixture with WithParamInterface instead of TestWithParam, since the fixture already
// derives from Test. TearDown therefore runs after each row as well.
class ComInterfaceCreate : public ComInterfaceTest, public ::testing::WithParamInterface<CreateCase>
{
};

TEST_P(ComInterfaceCreate, MakesThePortThePluginNames)
{
    const CreateCase& c = GetParam();
    QDomDocument document;
    MessageCapture messages;
    AbstractTreeItem* item = comInterface->createTreeItem(parse(document, c.element));
    // Read straight after the creation, so that nothing reported by the later checks or by
    // deleting the item can enter the comparison.
    QStringList criticals = messages.texts(QtCriticalMsg);
    // The loader's own report names the absolute path; only its presence counts.
    if (!criticals.isEmpty() && criticals.first().startsWith("Plugin could not be loaded: "))
        criticals.first() = "Plugin could not be loaded";
    EXPECT_EQ(criticals, c.criticals);
    if (QString(c.made).isEmpty()) {
        EXPECT_EQ(item, nullptr);
        return;
    }
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->getObjectType(), c.made);
    // The messages row makes a handler, for which the cast gives null and the block is skipped. A
    // port must know its device, and the device its interface, before the port enters the tree.
    if (auto* port = dynamic_cast<Plugin_Com_Port*>(item)) {
        ASSERT_NE(port->getDevice(), nullptr);
        EXPECT_EQ(port->getDevice()->getComInterface(), comInterface.get());
    }
    // createTreeItem only makes the item and does not insert it, so the test still owns it and has
    // to hand it back.
    comInterface->deleteTreeItem(item);
}

// The closing report of each refused port row. It follows the more specific reasons, which is why
// it stands last in those lists.
const QString unknownPort = QStringLiteral("Com interface item 'port' unknown.");

// The plugin text is split at "::" into plug-in and device. "PCom_Loopback" alone leaves the
// device name empty, hence the report ending in "::". Without a plugin attribute, "COM" leads to
// PCom_Basic and "PEAKCAN" to PCom_Pcan; the match is case-sensitive, so "com" attempts no load
// and gives only the closing report. In the second row the plugin attribute wins over the
// interface.
INSTANTIATE_TEST_SUITE_P(
    Elements, ComInterfaceCreate,
    ::testing::Values(
        CreateCase{"<port plugin=\"PCom_Loopback::loopbackId\"/>", "loopbackId", {}},
        CreateCase{"<port plugin=\"PCom_Loopback::loopbackStream\" interface=\"COM\"/>", "loopbackStream", {}},
        CreateCase{"<messages/>", "dataMessageHandler", {}},
        CreateCase{"<port plugin=\"PCom_Loopback\"/>",
                   "",
                   {"ComInterface::createTreeItem: plugin device not loaded PCom_Loopback::", unknownPort}},
        CreateCase{"<port plugin=\"PCom_Loopback::serial\"/>",
                   "",
                   {"ComInterface::createTreeItem: plugin device not loaded PCom_Loopback::serial", unknownPort}},
        CreateCase{"<port plugin=\"PCom_Missing::x\"/>",
                   "",
                   {"Plugin could not be loaded", "ComInterface::createTreeItem: plugin not loaded PCom_Missing",
                    unknownPort}},
        // Older files name the interface kind instead of the plug-in.
        CreateCase{"<port interface=\"COM\"/>",
                   "",
                   {"Plugin could not be loaded", "ComInterface::createTreeItem: plugin not loaded PCom_Basic",
                    unknownPort}},
        CreateCase{"<port interface=\"PEAKCAN\"/>",
                   "",
                   {"Plugin could not be loaded", "ComInterface::createTreeItem: plugin not loaded PCom_Pcan",
                    unknownPort}},
        CreateCase{"<port interface=\"com\"/>", "", {unknownPort}},
        CreateCase{"<port/>", "", {unknownPort}},
        CreateCase{"<signals/>", "", {"Com interface item 'signals' unknown."}}));

TEST_F(ComInterfaceTest, MessagesSectionIsAnnounced)
{
    QDomDocument document;
    MessageCapture messages;
    // The handler never enters the tree, so the smart pointer is its sole owner.
    std::unique_ptr<AbstractTreeItem> handler(comInterface->createTreeItem(parse(document, "<messages/>")));
    EXPECT_EQ(messages.texts(QtInfoMsg), QStringList{"[2]Loading messages section"});
}

TEST_F(ComInterfaceTest, HoldsOnePortAndOneHandlerWiredTogether)
{
    // The handler comes first on purpose: it has no port yet, and the later arrival of the port
    // must complete the wiring without touching the handler again.
    auto* handler = dynamic_cast<DataMessageHandler*>(import("<messages/>"));
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->getPort(), nullptr);
    auto* port = dynamic_cast<Plugin_Com_Port*>(import("<port plugin=\"PCom_Loopback::loopbackId\" device=\"can3\"/>"));
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(comInterface->getPort(), port);
    EXPECT_EQ(comInterface->getDataHandler(), handler);
    EXPECT_EQ(handler->getPort(), port);
    // The caption is a dot followed by the port's device attribute, here "can3". With no port it
    // is empty, as the first test checks.
    EXPECT_EQ(comInterface->getCaptionText(), ".can3");
    EXPECT_EQ(comInterface->getTreeItemChildCount(), 2);

    // A second port is refused and the first stays.
    QDomDocument document;
    Plugin_Com_Port* second =
        dynamic_cast<Plugin_Com_Port*>(comInterface->createTreeItem(parse(document, "<port plugin=\"PCom_Loopback::loopbackId\"/>")));
    ASSERT_NE(second, nullptr);
    MessageCapture messages;
    // Position 1 is valid among two children, so the refusal is due to the port already held. The
    // refused port stays with the test, which inserts it further down.
    EXPECT_FALSE(comInterface->insertChild(1, second));
    EXPECT_TRUE(messages.texts(QtCriticalMsg).contains("Can't add 'port' to 'comInterface'"));
    EXPECT_EQ(comInterface->getPort(), port);
    EXPECT_EQ(comInterface->getTreeItemChildCount(), 2);

    // Deleting the port deletes its device too; the handler lets it go.
    QSignalSpy deviceGone(port->getDevice(), &QObject::destroyed);
    comInterface->deleteTreeItemChild(port);
    EXPECT_EQ(deviceGone.count(), 1);
    EXPECT_EQ(comInterface->getPort(), nullptr);
    EXPECT_EQ(handler->getPort(), nullptr);

    // Another port takes its place.
    ASSERT_TRUE(second->setTreeItemParent(comInterface.get(), 0));
    EXPECT_EQ(comInterface->getPort(), second);
    EXPECT_EQ(handler->getPort(), second);
    EXPECT_EQ(comInterface->getTreeItemChildAt(0), second);
}

TEST_F(ComInterfaceTest, CopyOfAPortBringsItsOwnDevice)
{
    // Deleting a port hands its device back too, so a copy (clone, as the
    // tree makes one) must not share the device of the port it came from.
    auto* templatePort = dynamic_cast<Plugin_Com_Port*>(comInterface->getChildTemplates().value(0));
    ASSERT_NE(templatePort, nullptr);
    // QPointer turns null when the device is destroyed, which lets the last check ask about it
    // without touching freed memory.
    QPointer<Plugin_Com_Device> templateDevice = templatePort->getDevice();
    auto* copy = dynamic_cast<Plugin_Com_Port*>(templatePort->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->getDevice(), templateDevice.data());
    EXPECT_EQ(copy->getObjectType(), templatePort->getObjectType());

    ASSERT_TRUE(copy->setTreeItemParent(comInterface.get(), 0));
    comInterface->deleteTreeItemChild(copy);
    EXPECT_FALSE(templateDevice.isNull());
    // The interface hands its templates back when it goes (TearDown).
}

TEST_F(ComInterfaceTest, ForwardsTheEditRequestsOfPortAndHandler)
{
    // The spies listen to the interface, not to the items. The forwarded signal carries the item
    // concerned as its first argument, hence at(n).at(0).
    QSignalSpy started(comInterface.get(), &AbstractTreeItemQObject::startEditProperty);
    QSignalSpy stopped(comInterface.get(), &AbstractTreeItemQObject::stopEditProperty);
    AbstractTreeItem* handler = import("<messages/>");
    AbstractTreeItem* port = import("<port plugin=\"PCom_Loopback::loopbackId\"/>");
    ASSERT_NE(handler, nullptr);
    ASSERT_NE(port, nullptr);
    // A handler that leaves and comes back is still forwarded once.
    ASSERT_TRUE(handler->setTreeItemParent(nullptr, 0));
    ASSERT_TRUE(handler->setTreeItemParent(comInterface.get(), 1));

    handler->notifyStartEditProperty();
    port->notifyStartEditProperty();
    ASSERT_EQ(started.count(), 2);
    EXPECT_EQ(started.at(0).at(0).value<AbstractTreeItem*>(), handler);
    EXPECT_EQ(started.at(1).at(0).value<AbstractTreeItem*>(), port);

    // A port that leaves ends its edit through the interface, then is cut off.
    stopped.clear();
    ASSERT_TRUE(port->setTreeItemParent(nullptr, 0));
    ASSERT_EQ(stopped.count(), 1);
    EXPECT_EQ(stopped.at(0).at(0).value<AbstractTreeItem*>(), port);
    port->notifyStartEditProperty();
    EXPECT_EQ(started.count(), 2);
    // The port has left the tree, so the interface will not delete it as a child.
    comInterface->deleteTreeItem(port);
}

// A port that will not work with a data message handler.
class ChoosyPort : public StubComPort
{
public:
    ChoosyPort()
        : StubComPort(QStringLiteral("choosy"))
    {
    }
    bool isDataHandlerSupported(QString) override { return false; }
};

TEST_F(ComInterfaceTest, ChildEnabledOnlyWhenPortSupportsTheHandler)
{
    ChoosyPort choosy;
    DataMessageHandler loose;
    // With neither a port nor a handler held there is nothing to conflict with, so both are
    // enabled. Null, and an item that is neither port nor handler, are refused in any case.
    EXPECT_TRUE(comInterface->isTreeItemChildEnabled(&choosy));
    EXPECT_TRUE(comInterface->isTreeItemChildEnabled(&loose));
    EXPECT_FALSE(comInterface->isTreeItemChildEnabled(nullptr));
    EXPECT_FALSE(comInterface->isTreeItemChildEnabled(comInterface.get()));

    auto* handler = import("<messages/>");
    ASSERT_NE(handler, nullptr);
    EXPECT_FALSE(comInterface->isTreeItemChildEnabled(&choosy));
    MessageCapture messages;
    EXPECT_FALSE(choosy.setTreeItemParent(comInterface.get(), 0));
    EXPECT_EQ(comInterface->getPort(), nullptr);

    comInterface->deleteTreeItemChild(handler);
    ASSERT_TRUE(choosy.setTreeItemParent(comInterface.get(), 0));
    // The rule holds in both directions: with the choosy port in place, it is the handler that is
    // turned away.
    EXPECT_FALSE(comInterface->isTreeItemChildEnabled(&loose));
    // The port lives on the stack, so it must leave before the test ends; otherwise the interface
    // would keep a child it does not own.
    ASSERT_TRUE(choosy.setTreeItemParent(nullptr, 0));
}

// Uses no fixture, because the fixture's own interface would already have set the sink before the
// first check.
TEST(ComInterfaceLog, SinkLivesWithTheInterfaces)
{
    // Must exist before the first interface, which takes the program's current log as the sink for
    // the plug-ins.
    LogCapture program;
    EXPECT_EQ(Plugin_Com_Device::logSink(), nullptr);
    {
        ComInterface first;
        EXPECT_EQ(Plugin_Com_Device::logSink(), &program);
        {
            ComInterface second;
            Plugin_Com_Device::log(QvLog_Interface::Type_info, "from a plug-in");
        }
        // The end of the second interface must not clear the sink while the first still lives;
        // only the last one to go does that.
        EXPECT_EQ(Plugin_Com_Device::logSink(), &program);
    }
    EXPECT_EQ(Plugin_Com_Device::logSink(), nullptr);
    Plugin_Com_Device::log(QvLog_Interface::Type_info, "dropped");
    EXPECT_TRUE(program.contains("from a plug-in"));
    EXPECT_FALSE(program.contains("dropped"));
    PluginManager::unloadAll();
}

TEST_F(ComInterfaceTest, SetupDialogShowsThePort)
{
    // The window ends with the test body, before TearDown resets the interface. The last test
    // below covers the opposite order.
    QWidget window;
    comInterface->createComUi(&window);
    auto* dialog = qobject_cast<ComUiDefault*>(comInterface->getComUi());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Communication interface setup");
    EXPECT_EQ(dialog->objectName(), "ComUiDefault");
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(dialog->getPort(), nullptr);

    // The dialog was made before there was a port, so the interface has to pass the new port on to
    // it.
    auto* port = dynamic_cast<Plugin_Com_Port*>(import("<port plugin=\"PCom_Loopback::loopbackStream\"/>"));
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(dialog->getPort(), port);
    ASSERT_TRUE(port->getPropertyEditor()->isOpen());
    EXPECT_EQ(dialog->getScrollArea()->widget(), port->getPropertyEditor()->getWidget());
    dialog->show();
    dialog->refresh();

    // A new dialog replaces the old one and shows the same port.
    QPointer<ComUi> old = dialog;
    comInterface->createComUi(&window);
    // No event loop runs in between, so the old dialog must be deleted within createComUi; a
    // deferred deletion would still be pending here.
    EXPECT_TRUE(old.isNull());
    dialog = qobject_cast<ComUiDefault*>(comInterface->getComUi());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getPort(), port);

    comInterface->deleteTreeItemChild(port);
    EXPECT_EQ(dialog->getPort(), nullptr);
}

TEST_F(ComInterfaceTest, DialogWithoutParentGoesWithTheInterface)
{
    // No window would ever delete this dialog, so the interface has to.
    comInterface->createComUi(nullptr);
    QPointer<ComUi> dialog = comInterface->getComUi();
    ASSERT_FALSE(dialog.isNull());
    import("<port plugin=\"PCom_Loopback::loopbackId\"/>");
    comInterface.reset();
    EXPECT_TRUE(dialog.isNull());
}

// The dialog made under the main window goes with its project too: left to
// the window, every project opened would leave one behind until the end.
TEST_F(ComInterfaceTest, DialogUnderAWindowGoesWithTheInterface)
{
    QWidget window;
    comInterface->createComUi(&window);
    QPointer<ComUi> dialog = comInterface->getComUi();
    ASSERT_FALSE(dialog.isNull());
    import("<port plugin=\"PCom_Loopback::loopbackId\"/>");
    dialog->show();
    comInterface.reset();
    EXPECT_TRUE(dialog.isNull());
    // The search is recursive, so neither the dialog nor an editor widget of the port may be left
    // beneath the window.
    EXPECT_TRUE(window.findChildren<QObject*>().isEmpty());
}

} // namespace
