// The PCAN plug-in where the adapter library cannot be used: built into two
// programs, one that finds no library at all and one that finds a stand-in
// without CAN_Reset. The binding loads once per process, so each case needs
// its own. Either way no entry point is called, "NONEBUS" is the only
// channel, nothing opens, the reason is logged once and each refused open
// says why.
#include "LogCapture.h"

#include "KavrioProperty.h"
#include "PluginInterface_Com.h"
#include "PluginManager.h"
#include "Plugin_Com_Device.h"
#include "Plugin_Com_Port.h"
#include "Platform.h"
#include "Version.h"

#include <QLibrary>

#include <gtest/gtest.h>

// The program is run in the case it was built for.
TEST(PcanWithoutLibrary, LibraryIsAsThisProgramExpects)
{
    QLibrary library(Platform::pcanLibraryName());
#if KAVRIO_PCANBASIC_PRESENT
    ASSERT_TRUE(library.load()) << library.errorString().toStdString();
    EXPECT_NE(library.resolve("CAN_Initialize"), nullptr);
    EXPECT_EQ(library.resolve("CAN_Reset"), nullptr);
#else
    EXPECT_FALSE(library.load());
#endif
}

TEST(PcanWithoutLibrary, OffersNoneBusOnlyAndOpensNothing)
{
    LogCapture log;
    Plugin_Com_Device::comInterfaceCreated();
    auto* plugin = qobject_cast<PluginInterface_Com*>(PluginManager::load(QStringLiteral("PCom_Pcan")));
    ASSERT_NE(plugin, nullptr);
    Plugin_Com_Device* device = plugin->createDevice(nullptr, QStringLiteral("peakCan"));
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->availablePorts(), QStringList(QStringLiteral("NONEBUS")));
    for (const char* channel : {"USBBUS1", "DNGBUS1", "NONEBUS"}) {
        Plugin_Com_Port* port = device->createPort();
        EXPECT_EQ(port->kavrioProperty(QStringLiteral("device"))->getOptions().keys(),
                  QStringList(QStringLiteral("NONEBUS")));
        port->setKavrioProperty(QStringLiteral("device"), QLatin1String(channel));
        EXPECT_EQ(port->getKavrioProperty(QStringLiteral("device")).toString(), QLatin1String(channel));
        EXPECT_FALSE(port->setKavrioProperty(QStringLiteral("connect"), true).toBool()) << channel;
        EXPECT_FALSE(port->open(Plugin_Com_Port::OpenModeFlag_read)) << channel;
        EXPECT_FALSE(port->opened());
        EXPECT_EQ(port->writeRawData("abc", 3, 0x10), -1);
        char buffer[8];
        unsigned int id = 0;
        EXPECT_EQ(port->readRawData(buffer, 8, &id), -1);
        device->deletePort(port);
    }
    EXPECT_FALSE(device->getChildPropertyDoc(Version(2, 38, 0)).isEmpty());
    EXPECT_EQ(log.texts().filter(QStringLiteral("PCANBasic")), QStringList(QStringLiteral("Can't load PCANBasic.dll")));
    // Each refused open ("connect", then open for reading) says why, once.
    QStringList refusals;
    for (const char* channel : {"USBBUS1", "DNGBUS1", "NONEBUS"}) {
        const QString refusal =
            QStringLiteral("PCom_Pcan_Port(%1): cannot open: the adapter library could not be loaded")
                .arg(QLatin1String(channel));
        refusals << refusal << refusal;
    }
    EXPECT_EQ(log.texts(QvLog_Interface::Type_error), refusals);
    plugin->deleteDevice(device);
    Plugin_Com_Device::comInterfaceDestroyed();
    PluginManager::unloadAll();
}
