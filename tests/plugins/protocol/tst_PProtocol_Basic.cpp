// The plug-in as the workbench meets it: the file in the build's plug-in
// folder with its metadata, the root object's casts and factory, each
// kind's resources and help, and a project that names the plug-in.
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

// A kind and the core it makes: its object type and the "plugin" row that
// a saved project carries; no object type where the kind gives no core.
struct KindCase
{
    const char* kind;
    const char* objectType;
    const char* pluginRow;
};

class CreateCoreKinds : public PluginTest, public ::testing::WithParamInterface<KindCase>
{
};

TEST_P(CreateCoreKinds, MakesTheCoreOfTheKind)
{
    const KindCase& c = GetParam();
    const QString kind = QString::fromLatin1(c.kind);
    ProtocolEngine engine;
    Plugin_Protocol_Core* made = plugin()->createCore(&engine, kind);
    ASSERT_EQ(made != nullptr, c.objectType != nullptr) << c.kind;
    if (!made)
        return;
    EXPECT_EQ(made->getObjectType(), QString::fromLatin1(c.objectType));
    EXPECT_EQ(made->getElementName(), QStringLiteral("protocol"));
    EXPECT_EQ(made->getTreeItemUniqueId(), QStringLiteral("core"));
    EXPECT_EQ(made->getEngine(), &engine);
    EXPECT_EQ(made->getPlugin(), plugin());
    EXPECT_EQ(made->getKavrioProperty(QStringLiteral("plugin")), QVariant(QString::fromLatin1(c.pluginRow)));
    AbstractTreeItem* copy = made->createInstance();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getObjectType(), QString::fromLatin1(c.objectType));
    plugin()->deleteCore(static_cast<Plugin_Protocol_Core*>(copy));
    plugin()->deleteCore(made);
}

// An empty kind is Generic; the comparison is case-sensitive.
INSTANTIATE_TEST_SUITE_P(
    Kinds, CreateCoreKinds,
    ::testing::Values(KindCase{"generic", "protocol-core-generic", "PProtocol_Basic::generic"},
                      KindCase{"", "protocol-core-generic", "PProtocol_Basic::generic"},
                      KindCase{"kesto", "protocol-core-kesto", "PProtocol_Basic::kesto"},
                      KindCase{"bb", "protocol-core-bb", "PProtocol_Basic::bb"},
                      KindCase{"Generic", nullptr, nullptr}, KindCase{"generic ", nullptr, nullptr},
                      KindCase{"Kesto", nullptr, nullptr}, KindCase{"test", nullptr, nullptr}));

TEST_F(PluginTest, CreateCoresAppendsOneTemplatePerKindAfterExistingEntries)
{
    Plugin_Protocol_Core* existing = plugin()->createCore(nullptr, QStringLiteral("generic"));
    QList<Plugin_Protocol_Core*> list{existing};
    plugin()->createCores(list);
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(list.first(), existing);
    const char* const types[] = {"protocol-core-generic", "protocol-core-kesto", "protocol-core-bb"};
    for (int i = 1; i < list.size(); ++i) {
        EXPECT_EQ(list.at(i)->getObjectType(), QString::fromLatin1(types[i - 1]));
        EXPECT_EQ(list.at(i)->getEngine(), nullptr);
    }
    for (Plugin_Protocol_Core* core : list)
        plugin()->deleteCore(core);
    plugin()->deleteCore(nullptr);
}

// Each kind's help as the help window reads it: the doc path, a brief page,
// a main page with the placeholders the window fills, the kind's images
// where it has them, and the property docs of the core and of its target.
struct HelpCase
{
    const char* kind;
    const char* docPath;
    bool hasIcon;
    const char* image;        // a further image of the kind, or null
    const char* childDocWord; // a property of the target
    const char* coreDocWord;  // text of the core's property doc, or null
};

class KindHelp : public PluginTest, public ::testing::WithParamInterface<HelpCase>
{
};

TEST_P(KindHelp, HasItsPagesImagesAndPropertyDocs)
{
    const HelpCase& c = GetParam();
    ProtocolEngine engine;
    Plugin_Protocol_Core* made = plugin()->createCore(&engine, QString::fromLatin1(c.kind));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getDocPath(), QString::fromLatin1(c.docPath));
    QFile brief(made->getDocBriefPath());
    ASSERT_TRUE(brief.open(QIODevice::ReadOnly)) << made->getDocBriefPath().toStdString();
    EXPECT_FALSE(brief.readAll().isEmpty());
    QFile main(made->getDocMainPath());
    ASSERT_TRUE(main.open(QIODevice::ReadOnly)) << made->getDocMainPath().toStdString();
    const QByteArray page = main.readAll();
    for (const char* placeholder : {"${name}", "${icon}", "${brief}", "${properties}"})
        EXPECT_TRUE(page.contains(placeholder)) << placeholder;
    if (c.hasIcon) {
        EXPECT_FALSE(QPixmap(made->getIconPath()).isNull()) << made->getIconPath().toStdString();
    }
    if (c.image) {
        EXPECT_FALSE(QPixmap(QString::fromLatin1(c.image)).isNull()) << c.image;
    }

    const QString targetDoc = made->getChildPropertyDoc(Version(2, 38, 0));
    EXPECT_TRUE(targetDoc.contains(QStringLiteral("Target object"))) << targetDoc.toStdString();
    EXPECT_TRUE(targetDoc.contains(QString::fromLatin1(c.childDocWord))) << targetDoc.toStdString();
    if (c.coreDocWord) {
        const QString coreDoc = made->getPropertyDoc(Version(2, 38, 0), QStringLiteral("Protocol"));
        EXPECT_TRUE(coreDoc.contains(QString::fromLatin1(c.coreDocWord))) << coreDoc.toStdString();
    }
    plugin()->deleteCore(made);
}

// The Generic and Kesto cores name their kind in the "plugin" row's help.
INSTANTIATE_TEST_SUITE_P(
    Kinds, KindHelp,
    ::testing::Values(HelpCase{"generic", ":/PProtocol_Basic/generic", true,
                               ":/PProtocol_Basic/generic/images/overview.png", "apply-to", "PProtocol_Basic::generic"},
                      HelpCase{"kesto", ":/PProtocol_Basic/kesto", false, nullptr, "apply-to", "PProtocol_Basic::kesto"},
                      HelpCase{"bb", ":/PProtocol_Basic/bb", true, nullptr, "local-port", nullptr}),
    [](const ::testing::TestParamInfo<HelpCase>& info) { return std::string(info.param.kind); });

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
        found = found || core->getObjectType() == QLatin1String("protocol-core-generic");
        core->getPlugin()->deleteCore(core);
    }
    EXPECT_TRUE(found);
    EXPECT_TRUE(messages.contains(QStringLiteral("[1]Protocol 'protocol-core-generic' loaded")))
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
