// The plug-in as the workbench meets it: the file in the build's plug-in
// folder, its metadata, the root object's casts and factory, and each
// kind's resources and help.
#include "ComFixture.h"

#include "KavrioProperty.h"
#include "Platform.h"
#include "PluginInterface_Com.h"
#include "PluginManager.h"
#include "Plugin_Com_Device.h"
#include "Plugin_Com_Port.h"
#include "Version.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QPixmap>
#include <QPluginLoader>

namespace {

// Gives the plug-in's full file path for a QPluginLoader of the test's own, with the platform's
// file suffix added.
QString pluginPath()
{
    return QDir(QStringLiteral(KAVRIO_PLUGIN_DIR)).absoluteFilePath(QStringLiteral("PCom_Basic") + Platform::pluginSuffix());
}

} // namespace

// Compares the names in the file's metadata with the name the loaded object reports. QPluginLoader
// reads the metadata without loading the library, so the first two checks do not depend on the
// plug-in starting up.
TEST_F(ComFixture, MetadataNamesTheCoreInterfaceAndClass)
{
    QPluginLoader loader(pluginPath());
    const QJsonObject metaData = loader.metaData();
    EXPECT_EQ(metaData.value(QStringLiteral("IID")).toString(), QStringLiteral("org.kavrio.PluginInterface_Com.Core"));
    EXPECT_EQ(metaData.value(QStringLiteral("className")).toString(), QStringLiteral("PCom_Basic"));
    EXPECT_EQ(plugin()->getPluginName(), QStringLiteral("PCom_Basic"));
}

// Asks the root object for its casts by name, as qobject_cast does inside. The class name and the
// interface's identifier string must both lead to the same interface pointer, the object's own
// class name to the object itself, and the name of another plug-in class to null.
TEST_F(ComFixture, RootObjectAnswersItsCasts)
{
    QObject* root = PluginManager::load(QStringLiteral("PCom_Basic"));
    ASSERT_NE(root, nullptr);
    // qt_metacast returns a void pointer already adjusted to the named base, so it may be cast
    // straight to that type and to no other.
    auto* family = static_cast<PluginInterface_Com*>(root->qt_metacast("PluginInterface_Com"));
    EXPECT_EQ(family, plugin());
    EXPECT_EQ(root->qt_metacast("org.kavrio.PluginInterface_Com.Interface"), static_cast<void*>(family));
    EXPECT_EQ(root->qt_metacast("PCom_Basic"), static_cast<void*>(root));
    EXPECT_EQ(root->qt_metacast("PGuiItem_Basic"), nullptr);
}

// Each parameter pairs a kind with the display name expected for it. ("com", "COM port") must make
// a device of that name, while ("Com", null) must make none.
class CreateDeviceKinds : public ComFixture, public ::testing::WithParamInterface<std::pair<const char*, const char*>>
{
};

// The second entry is the display name of the device made, null when the
// kind gives none.
TEST_P(CreateDeviceKinds, MakesTheKindsOfTheTable)
{
    const QString kind = QString::fromLatin1(GetParam().first);
    Plugin_Com_Device* made = device(kind);
    // Compares only whether a device was made with whether one was expected. For the null rows
    // both sides are false, and the checks below are skipped.
    ASSERT_EQ(made != nullptr, GetParam().second != nullptr) << kind.toStdString();
    if (made) {
        EXPECT_EQ(made->getDisplayName(), QString::fromLatin1(GetParam().second));
        EXPECT_EQ(made->getPlugin(), plugin());
    }
}

// Any other kind gives null; the comparison is case-sensitive.
INSTANTIATE_TEST_SUITE_P(Kinds, CreateDeviceKinds,
                         ::testing::Values(std::make_pair("com", "COM port"), std::make_pair("", "COM port"),
                                           std::make_pair("canBus", "CAN bus"),
                                           std::make_pair("tcpServer", "Ethernet TCP server"),
                                           std::make_pair("tcpClient", "Ethernet TCP client"),
                                           std::make_pair("udpClient", "Ethernet UDP client"),
                                           std::make_pair("Com", nullptr), std::make_pair("canbus", nullptr),
                                           std::make_pair("tcpserver", nullptr), std::make_pair("udp", nullptr),
                                           std::make_pair("peakCan", nullptr), std::make_pair("com ", nullptr)));

// Starts from a list with one entry and expects createDevices to leave it first and add the five
// templates behind it in a fixed order, six entries in all.
TEST_F(ComFixture, CreateDevicesAppendsTemplatesAfterExistingEntries)
{
    Plugin_Com_Device* existing = device();
    QList<Plugin_Com_Device*> list{existing};
    plugin()->createDevices(list);
    const QStringList names{QStringLiteral("COM port"), QStringLiteral("CAN bus"), QStringLiteral("Ethernet TCP server"),
                            QStringLiteral("Ethernet TCP client"), QStringLiteral("Ethernet UDP client")};
    ASSERT_EQ(list.size(), 1 + names.size());
    EXPECT_EQ(list.first(), existing);
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(list.at(1 + i)->getDisplayName(), names.at(i));
    // Starts at 1 because entry 0 belongs to the fixture, which deletes it in TearDown; deleting
    // it here too would free it twice. The templates are not recorded by the fixture, so the test
    // hands them back itself.
    for (int i = 1; i < list.size(); ++i) {
        EXPECT_EQ(list.at(i)->getComInterface(), nullptr);
        plugin()->deleteDevice(list.at(i));
    }
    // Deleting null must be harmless.
    plugin()->deleteDevice(nullptr);
}

// The first entry of a parameter is both the kind to create and the name of its resource folder;
// the second is the full text of its brief file.
class KindResources : public ComFixture, public ::testing::WithParamInterface<std::pair<const char*, const char*>>
{
};

TEST_P(KindResources, HelpAndIconInTheKindsFolder)
{
    Plugin_Com_Device* made = device(QString::fromLatin1(GetParam().first));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getDocPath(), QStringLiteral(":/PCom_Basic/") + QString::fromLatin1(GetParam().first));
    QFile brief(made->getDocBriefPath());
    ASSERT_TRUE(brief.open(QIODevice::ReadOnly));
    // The whole file is compared, so even a line break at its end would fail the test.
    EXPECT_EQ(brief.readAll(), QByteArray(GetParam().second));
    QFile main(made->getDocMainPath());
    ASSERT_TRUE(main.open(QIODevice::ReadOnly));
    const QByteArray page = main.readAll();
    // The page on disk is a template, so the placeholders must still stand in it unreplaced.
    // EXPECT rather than ASSERT lets one run name every placeholder that is absent.
    for (const char* placeholder : {"${name}", "${icon}", "${brief}", "${properties}"})
        EXPECT_TRUE(page.contains(placeholder)) << placeholder;
    // A QPixmap is null when its file does not exist or cannot be decoded, so this covers both the
    // path and the image.
    EXPECT_FALSE(QPixmap(made->getIconPath()).isNull());
}

INSTANTIATE_TEST_SUITE_P(Kinds, KindResources,
                         ::testing::Values(std::make_pair("com", "COM port"), std::make_pair("canBus", "CAN bus"),
                                           std::make_pair("tcpServer", "Ethernet TCP server"),
                                           std::make_pair("tcpClient", "Ethernet TCP client"),
                                           std::make_pair("udpClient", "Ethernet UDP client")));

// Asks each template for the documentation of its port properties, with no interface behind the
// device, and expects the text without any error in the log.
TEST_F(ComFixture, PropertyDocOfTemplateOpensNothing)
{
    QList<Plugin_Com_Device*> list;
    plugin()->createDevices(list);
    // Must stop the test on a mismatch: the loop below uses the same index for `rows`, which has
    // five entries in the order of the templates.
    ASSERT_EQ(list.size(), 5);
    // A row each kind has of its own.
    const QStringList rows{QStringLiteral("baudrate"), QStringLiteral("baudrate"),
                           QStringLiteral("Port where the server listen on"),
                           QStringLiteral("Server port to connect to"), QStringLiteral("UDP bind IP port")};
    for (int i = 0; i < list.size(); ++i) {
        Plugin_Com_Device* templateDevice = list.at(i);
        const QString doc = templateDevice->getChildPropertyDoc(Version(2, 12, 0));
        EXPECT_TRUE(doc.contains(QStringLiteral("Port object")));
        EXPECT_TRUE(doc.contains(rows.at(i))) << rows.at(i).toStdString();
        EXPECT_TRUE(doc.contains(QStringLiteral("connect")));
        // Each template is handed back within its own pass, as the fixture does not know it.
        plugin()->deleteDevice(templateDevice);
    }
    // The capture has been running since SetUp, so this also covers errors logged while the
    // templates were made and deleted.
    EXPECT_TRUE(log->texts(QvLog_Interface::Type_error).isEmpty());
}
