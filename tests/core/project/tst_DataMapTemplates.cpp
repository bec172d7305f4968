#include "DataMap.h"
#include "MessageCapture.h"
#include "Platform.h"
#include "PluginInterface_GuiItem.h"
#include "Plugin_GuiItem_Widget.h"
#include "PluginInterface_Com.h"
#include "PluginManager.h"
#include "Plugin_Com_Device.h"
#include "Plugin_Com_Port.h"
#include "Plugin_Protocol_Core.h"
#include "PluginInterface_Protocol.h"

#include <QObject>

#include <gtest/gtest.h>

namespace {

QString keyOf(const char* bareName)
{
    return Platform::pluginFolder() + QLatin1Char('/') + QString::fromUtf8(bareName) + Platform::pluginSuffix();
}

QString loaded(const char* bareName)
{
    return QStringLiteral("Plugin loaded: %1").arg(keyOf(bareName));
}

// The test program's "plugins" folder holds PCom_Loopback, PGuiItem_Test,
// PProtocol_NoInterface (no Kavrio interface) and PProtocol_Test.
class DataMapTemplates : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Templates go back to the plug-ins that made them.
        for (AbstractTreeItem* item : templates) {
            if (auto* device = dynamic_cast<Plugin_Com_Device*>(item))
                device->getPlugin()->deleteDevice(device);
            else if (auto* core = dynamic_cast<Plugin_Protocol_Core*>(item))
                core->getPlugin()->deleteCore(core);
            else if (auto* widget = dynamic_cast<Plugin_GuiItem_Widget*>(item))
                widget->getPlugin()->deleteWidget(widget);
        }
        PluginManager::unloadAll();
    }

    QList<AbstractTreeItem*> templates;
    MessageCapture messages;
};

TEST_F(DataMapTemplates, DevicesOfEveryCommunicationPlugin)
{
    // The collector appends and keeps what the list held.
    templates.append(nullptr);
    DataMap::getComTemplates(templates);
    ASSERT_EQ(templates.size(), 3);
    EXPECT_EQ(templates[0], nullptr);
    EXPECT_EQ(messages.texts(QtInfoMsg),
              QStringList({loaded("PCom_Loopback"), "[1]Device 'loopbackId' loaded",
                           "[1]Device 'loopbackStream' loaded"}));
    EXPECT_TRUE(messages.texts(QtCriticalMsg).isEmpty());

    auto* plugin = qobject_cast<PluginInterface_Com*>(PluginManager::load("PCom_Loopback"));
    ASSERT_NE(plugin, nullptr);
    const QStringList kinds{"loopbackId", "loopbackStream"};
    for (int i = 0; i < kinds.size(); ++i) {
        auto* device = dynamic_cast<Plugin_Com_Device*>(templates[i + 1]);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->getPlugin(), plugin);
        EXPECT_EQ(device->getComInterface(), nullptr);
        // A template device makes the template port of its kind.
        Plugin_Com_Port* port = device->createPort();
        ASSERT_NE(port, nullptr);
        EXPECT_EQ(port->getObjectType(), kinds[i]);
        device->deletePort(port);
    }

    // A second call makes new templates from the library loaded before.
    messages.clear();
    DataMap::getComTemplates(templates);
    ASSERT_EQ(templates.size(), 5);
    EXPECT_NE(templates[3], templates[1]);
    EXPECT_NE(templates[4], templates[2]);
    EXPECT_EQ(messages.texts(QtInfoMsg),
              QStringList({"[1]Device 'loopbackId' loaded", "[1]Device 'loopbackStream' loaded"}));
    templates.removeAll(nullptr);
}

TEST_F(DataMapTemplates, CoresOfEveryProtocolPlugin)
{
    DataMap::getProtocolTemplates(templates);
    // In name order; the plug-in without an interface is loaded and skipped
    // without a word. Cores are listed by their protocol kind (every core's
    // unique id is "core").
    EXPECT_EQ(messages.texts(QtInfoMsg), QStringList({loaded("PProtocol_NoInterface"), loaded("PProtocol_Test"),
                                                      "[1]Protocol 'test' loaded"}));
    ASSERT_EQ(templates.size(), 1);
    auto* core = dynamic_cast<Plugin_Protocol_Core*>(templates[0]);
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(core->getObjectType(), "test");
    EXPECT_EQ(core->getPlugin(), qobject_cast<PluginInterface_Protocol*>(PluginManager::load("PProtocol_Test")));
    // A template belongs to no engine.
    EXPECT_EQ(core->getEngine(), nullptr);

    // A second call makes a new template.
    DataMap::getProtocolTemplates(templates);
    ASSERT_EQ(templates.size(), 2);
    EXPECT_NE(templates[1], templates[0]);
    EXPECT_TRUE(messages.texts(QtCriticalMsg).isEmpty());
}

// The GUI item collector loads every file of its family (and only those)
// and lists each template by its kind: a GUI item's unique id is empty.
TEST_F(DataMapTemplates, GuiItemPluginsAreLoadedAndAsked)
{
    DataMap::getGuiItemTemplates(templates);
    EXPECT_EQ(messages.texts(QtInfoMsg),
              QStringList({loaded("PGuiItem_Test"), "[1]Gui item 'testDisplay' loaded", "[1]Gui item 'testCheckBox' loaded",
                           "[1]Gui item 'testComboBox' loaded", "[1]Gui item 'testLineEdit' loaded",
                           "[1]Gui item 'testContainer' loaded"}));
    ASSERT_EQ(templates.size(), 5);
    auto* plugin = qobject_cast<PluginInterface_GuiItem*>(PluginManager::load("PGuiItem_Test"));
    for (AbstractTreeItem* item : templates) {
        auto* widget = dynamic_cast<Plugin_GuiItem_Widget*>(item);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->getPlugin(), plugin);
        EXPECT_TRUE(widget->getTreeItemUniqueId().isEmpty());
    }

    // Each collector reached the creating operation of its own family's
    // plug-in, once per call (the plug-ins count their calls).
    QObject* protocol = PluginManager::load("PProtocol_Test");
    QObject* guiItem = PluginManager::load("PGuiItem_Test");
    ASSERT_NE(protocol, nullptr);
    ASSERT_NE(guiItem, nullptr);
    const int coresCalls = protocol->property("createCoresCalls").toInt();
    const int widgetsCalls = guiItem->property("createWidgetsCalls").toInt();
    EXPECT_GE(widgetsCalls, 1);
    DataMap::getProtocolTemplates(templates);
    EXPECT_EQ(protocol->property("createCoresCalls").toInt(), coresCalls + 1);
    EXPECT_EQ(guiItem->property("createWidgetsCalls").toInt(), widgetsCalls);
    DataMap::getGuiItemTemplates(templates);
    EXPECT_EQ(guiItem->property("createWidgetsCalls").toInt(), widgetsCalls + 1);
    // Five new templates after the protocol's, none shared with the first
    // call's.
    ASSERT_EQ(templates.size(), 11);
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(templates.mid(0, 5).contains(templates[6 + i]));
    EXPECT_TRUE(messages.texts(QtCriticalMsg).isEmpty());
}

} // namespace
