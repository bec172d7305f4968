// The plug-in as the workbench meets it: the file in the build's plug-in
// folder with its metadata, the root object's casts and factory, the
// Generic kind's resources and help, and a project that names the plug-in.
#include "GenericFixture.h"

#include "Platform.h"
#include "PluginInterface_Protocol.h"
#include "PluginManager.h"
#include "PluginTemplates.h"
#include "Plugin_Protocol_Core.h"
#include "ProtocolEngine.h"
#include "Version.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QPixmap>
#include <QPluginLoader>

namespace {

PluginInterface_Protocol* plugin()
{
    return qobject_cast<PluginInterface_Protocol*>(PluginManager::load(QStringLiteral("PProtocol_Basic")));
}

class PluginTest : public ::testing::Test
{
protected:
    static void TearDownTestSuite() { PluginManager::unloadAll(); }
};

// The workbench's own plug-in folder holds the plug-in, not only the copy
// this program loads.
TEST_F(PluginTest, WorkbenchPluginFolderHoldsItWithItsMetadata)
{
    const QString path = QDir(QStringLiteral(KAVRIO_PLUGIN_DIR))
                             .absoluteFilePath(QStringLiteral("PProtocol_Basic") + Platform::pluginSuffix());
    ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
    QPluginLoader loader(path);
    const QJsonObject metaData = loader.metaData();
    EXPECT_EQ(metaData.value(QStringLiteral("IID")).toString(),
              QStringLiteral("org.kavrio.PluginInterface_Protocol.Core"));
    EXPECT_EQ(metaData.value(QStringLiteral("className")).toString(), QStringLiteral("PProtocol_Basic"));
}

TEST_F(PluginTest, RootObjectAnswersItsCasts)
{
    QObject* root = PluginManager::load(QStringLiteral("PProtocol_Basic"));
    ASSERT_NE(root, nullptr);
    auto* family = static_cast<PluginInterface_Protocol*>(root->qt_metacast("PluginInterface_Protocol"));
    ASSERT_NE(family, nullptr);
    EXPECT_EQ(family, plugin());
    EXPECT_EQ(root->qt_metacast("org.kavrio.PluginInterface_Protocol.Interface"), static_cast<void*>(family));
    EXPECT_EQ(root->qt_metacast("PProtocol_Basic"), static_cast<void*>(root));
    EXPECT_EQ(root->qt_metacast("PCom_Basic"), nullptr);
}

class CreateCoreKinds : public PluginTest, public ::testing::WithParamInterface<std::pair<const char*, bool>>
{
};

TEST_P(CreateCoreKinds, MakesTheGenericCoreOnly)
{
    const QString kind = QString::fromLatin1(GetParam().first);
    ProtocolEngine engine;
    Plugin_Protocol_Core* made = plugin()->createCore(&engine, kind);
    EXPECT_EQ(made != nullptr, GetParam().second) << kind.toStdString();
    if (!made)
        return;
    EXPECT_EQ(made->getObjectType(), QStringLiteral("generic"));
    EXPECT_EQ(made->getElementName(), QStringLiteral("protocol"));
    EXPECT_EQ(made->getTreeItemUniqueId(), QStringLiteral("core"));
    EXPECT_EQ(made->getEngine(), &engine);
    EXPECT_EQ(made->getPlugin(), plugin());
    EXPECT_EQ(made->getKavrioProperty(QStringLiteral("plugin")), QVariant(QStringLiteral("PProtocol_Basic::generic")));
    plugin()->deleteCore(made);
}

// Kesto is not offered yet and gives null like any unknown kind; the
// comparison is case-sensitive. The Bb kind has its own tests.
INSTANTIATE_TEST_SUITE_P(Kinds, CreateCoreKinds,
                         ::testing::Values(std::make_pair("generic", true), std::make_pair("", true),
                                           std::make_pair("Generic", false), std::make_pair("generic ", false),
                                           std::make_pair("kesto", false),
                                           std::make_pair("test", false)));

TEST_F(PluginTest, CreateCoresAppendsTheGenericTemplateAfterExistingEntries)
{
    Plugin_Protocol_Core* existing = plugin()->createCore(nullptr, QStringLiteral("generic"));
    QList<Plugin_Protocol_Core*> list{existing};
    plugin()->createCores(list);
    // Generic first; the other kinds follow it.
    ASSERT_GE(list.size(), 2);
    EXPECT_EQ(list.first(), existing);
    EXPECT_EQ(list.at(1)->getObjectType(), QStringLiteral("generic"));
    EXPECT_EQ(list.at(1)->getEngine(), nullptr);
    for (Plugin_Protocol_Core* core : list)
        plugin()->deleteCore(core);
    plugin()->deleteCore(nullptr);
}

TEST_F(PluginTest, GenericKindHasHelpImagesAndPropertyDoc)
{
    Plugin_Protocol_Core* core = plugin()->createCore(nullptr, QString());
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(core->getDocPath(), QStringLiteral(":/PProtocol_Basic/generic"));
    QFile brief(core->getDocBriefPath());
    ASSERT_TRUE(brief.open(QIODevice::ReadOnly)) << core->getDocBriefPath().toStdString();
    EXPECT_FALSE(brief.readAll().isEmpty());
    QFile main(core->getDocMainPath());
    ASSERT_TRUE(main.open(QIODevice::ReadOnly));
    const QByteArray page = main.readAll();
    for (const char* placeholder : {"${name}", "${icon}", "${brief}", "${properties}"})
        EXPECT_TRUE(page.contains(placeholder)) << placeholder;
    EXPECT_FALSE(QPixmap(core->getIconPath()).isNull());
    EXPECT_FALSE(QPixmap(QStringLiteral(":/PProtocol_Basic/generic/images/overview.png")).isNull());

    const QString targetDoc = core->getChildPropertyDoc(Version(2, 38, 0));
    EXPECT_TRUE(targetDoc.contains(QStringLiteral("Target object")));
    EXPECT_TRUE(targetDoc.contains(QStringLiteral("apply-to")));
    const QString coreDoc = core->getPropertyDoc(Version(2, 38, 0), QStringLiteral("Protocol"));
    EXPECT_TRUE(coreDoc.contains(QStringLiteral("PProtocol_Basic::generic"))) << coreDoc.toStdString();
    plugin()->deleteCore(core);
}

TEST_F(PluginTest, DiscoveryFindsTheGenericTemplateInThePluginFolder)
{
    LogCapture log;
    MessageCapture messages;
    QList<AbstractTreeItem*> templates;
    PluginTemplates::getProtocolTemplates(templates);
    bool found = false;
    for (AbstractTreeItem* item : templates) {
        auto* core = dynamic_cast<Plugin_Protocol_Core*>(item);
        ASSERT_NE(core, nullptr);
        found = found || core->getObjectType() == QLatin1String("generic");
        core->getPlugin()->deleteCore(core);
    }
    EXPECT_TRUE(found);
    EXPECT_TRUE(messages.contains(QStringLiteral("[1]Protocol 'generic' loaded")))
        << messages.texts().join('\n').toStdString();
}

using ProjectTest = GenericFixture;

TEST_F(ProjectTest, ProjectNamingThePluginLoadsAndWires)
{
    ASSERT_TRUE(load(standardAttributes, QString()));
    ASSERT_NE(core(), nullptr);
    EXPECT_EQ(project->engine()->getCaptionText(), QStringLiteral("PProtocol_Basic.gen"));
    EXPECT_TRUE(project->engine()->checkConnection());
    EXPECT_TRUE(messages.texts(QtCriticalMsg).isEmpty()) << messages.texts().join('\n').toStdString();
}

} // namespace
