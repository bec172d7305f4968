// The plug-in as the workbench meets it: the file in the build's plug-in
// folder, its metadata, the root object's casts and factory, and the serial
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

QString pluginPath()
{
    return QDir(QStringLiteral(KAVRIO_PLUGIN_DIR)).absoluteFilePath(QStringLiteral("PCom_Basic") + Platform::pluginSuffix());
}

} // namespace

TEST_F(ComFixture, MetadataNamesTheCoreInterfaceAndClass)
{
    QPluginLoader loader(pluginPath());
    const QJsonObject metaData = loader.metaData();
    EXPECT_EQ(metaData.value(QStringLiteral("IID")).toString(), QStringLiteral("org.kavrio.PluginInterface_Com.Core"));
    EXPECT_EQ(metaData.value(QStringLiteral("className")).toString(), QStringLiteral("PCom_Basic"));
    EXPECT_EQ(plugin()->getPluginName(), QStringLiteral("PCom_Basic"));
}

TEST_F(ComFixture, RootObjectAnswersItsCasts)
{
    QObject* root = PluginManager::load(QStringLiteral("PCom_Basic"));
    ASSERT_NE(root, nullptr);
    auto* family = static_cast<PluginInterface_Com*>(root->qt_metacast("PluginInterface_Com"));
    EXPECT_EQ(family, plugin());
    EXPECT_EQ(root->qt_metacast("org.kavrio.PluginInterface_Com.Interface"), static_cast<void*>(family));
    EXPECT_EQ(root->qt_metacast("PCom_Basic"), static_cast<void*>(root));
    EXPECT_EQ(root->qt_metacast("PGuiItem_Basic"), nullptr);
}

class CreateDeviceKinds : public ComFixture, public ::testing::WithParamInterface<std::pair<const char*, bool>>
{
};

TEST_P(CreateDeviceKinds, MakesOnlyTheKindsBuiltSoFar)
{
    const QString kind = QString::fromLatin1(GetParam().first);
    Plugin_Com_Device* made = device(kind);
    EXPECT_EQ(made != nullptr, GetParam().second) << kind.toStdString();
    if (made) {
        EXPECT_EQ(made->getDisplayName(), QStringLiteral("COM port"));
        EXPECT_EQ(made->getPlugin(), plugin());
    }
}

// The other kinds of the plug-in are not built yet and give null, like any
// unknown kind; the comparison is case-sensitive.
INSTANTIATE_TEST_SUITE_P(Kinds, CreateDeviceKinds,
                         ::testing::Values(std::make_pair("com", true), std::make_pair("", true),
                                           std::make_pair("Com", false), std::make_pair("canBus", false),
                                           std::make_pair("tcpServer", false), std::make_pair("tcpClient", false),
                                           std::make_pair("udpClient", false), std::make_pair("peakCan", false),
                                           std::make_pair("com ", false)));

TEST_F(ComFixture, CreateDevicesAppendsTemplatesAfterExistingEntries)
{
    Plugin_Com_Device* existing = device();
    QList<Plugin_Com_Device*> list{existing};
    plugin()->createDevices(list);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.first(), existing);
    EXPECT_EQ(list.at(1)->getDisplayName(), QStringLiteral("COM port"));
    EXPECT_EQ(list.at(1)->getComInterface(), nullptr);
    plugin()->deleteDevice(list.at(1));
    plugin()->deleteDevice(nullptr);
}

TEST_F(ComFixture, SerialKindHasHelpAndIcon)
{
    Plugin_Com_Device* com = device();
    EXPECT_EQ(com->getDocPath(), QStringLiteral(":/PCom_Basic/com"));
    QFile brief(com->getDocBriefPath());
    ASSERT_TRUE(brief.open(QIODevice::ReadOnly));
    EXPECT_EQ(brief.readAll(), QByteArray("COM port"));
    QFile main(com->getDocMainPath());
    ASSERT_TRUE(main.open(QIODevice::ReadOnly));
    const QByteArray page = main.readAll();
    for (const char* placeholder : {"${name}", "${icon}", "${brief}", "${properties}"})
        EXPECT_TRUE(page.contains(placeholder)) << placeholder;
    EXPECT_FALSE(QPixmap(com->getIconPath()).isNull());
}

TEST_F(ComFixture, PropertyDocOfTemplateOpensNothing)
{
    QList<Plugin_Com_Device*> list;
    plugin()->createDevices(list);
    ASSERT_EQ(list.size(), 1);
    const QString doc = list.first()->getChildPropertyDoc(Version(2, 12, 0));
    EXPECT_TRUE(doc.contains(QStringLiteral("Port object")));
    EXPECT_TRUE(doc.contains(QStringLiteral("baudrate")));
    EXPECT_TRUE(doc.contains(QStringLiteral("Open / close the port")));
    EXPECT_TRUE(portErrors().isEmpty());
    plugin()->deleteDevice(list.first());
}
