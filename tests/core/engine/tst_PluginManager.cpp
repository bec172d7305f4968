/*
 * Checks how PluginManager turns a name into a library path, loads that library once and keeps its
 * loader in a registry under the path. Loading accepts several forms of a name, while getPlugin
 * looks up the finished path and reports a miss. The tests compare the captured Qt messages
 * exactly: an info line for a new load, a critical line for a failed load or lookup, and silence
 * when an existing loader is reused. As the registry is shared by the whole program, the fixture
 * empties it after each test.
 */
#include "MessageCapture.h"
#include "Platform.h"
#include "PluginInterface_Com.h"
#include "PluginInterface_GuiItem.h"
#include "PluginInterface_Protocol.h"
#include "PluginManager.h"
#include "Plugin_Protocol_Core.h"

#include <QDir>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// The registry key of a plug-in in the test program's "plugins" folder.
QString keyOf(const QString& fileName)
{
    // load completes a bare name to this path and uses it both as the registry key and in its
    // messages, so the expected texts are built from it.
    return Platform::pluginFolder() + QLatin1Char('/') + fileName;
}

QString testPluginKey()
{
    return keyOf("PProtocol_Test" + Platform::pluginSuffix());
}

QString notLoaded(const QString& key)
{
    return QStringLiteral("Plugin could not be loaded: %1").arg(key);
}

class PluginManagerTest : public ::testing::Test
{
protected:
    // A loader left behind would make the next test's load silent, and its expected "Plugin
    // loaded" line would be missing.
    void TearDown() override { PluginManager::unloadAll(); }

    MessageCapture messages;
};

class PluginManagerNameForms : public PluginManagerTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(PluginManagerNameForms, LoadsOneLibraryOnceWhateverTheNameForm)
{
    const QString bareName = QString::fromUtf8(GetParam());
    const QString key = keyOf(bareName + Platform::pluginSuffix());
    QObject* root = PluginManager::load(bareName);
    ASSERT_NE(root, nullptr);
    // Exactly one info line, naming the full path although a bare name was passed.
    EXPECT_EQ(messages.texts(QtInfoMsg), QStringList{"Plugin loaded: " + key});
    EXPECT_TRUE(messages.texts(QtCriticalMsg).isEmpty());

    messages.clear();
    // A ".dll" ending is exchanged for the platform's suffix and outer blanks are dropped, so "
    // PProtocol_Test.dll" leads to the same key as "PProtocol_Test". The finished key is accepted
    // as it stands.
    const QStringList sameLibrary{bareName + ".dll", bareName + Platform::pluginSuffix(), " " + bareName + ".dll",
                                  key};
    for (const QString& name : sameLibrary)
        EXPECT_EQ(PluginManager::load(name), root) << name.toStdString();
    // One loader per library: nothing loaded again, nothing reported.
    EXPECT_TRUE(messages.messages.isEmpty()) << messages.texts().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Plugins, PluginManagerNameForms, ::testing::Values("PProtocol_Test", "PCom_Loopback"));

TEST_F(PluginManagerTest, RootObjectAnswersItsInterfacesAcrossTheLibraryBoundary)
{
    QObject* root = PluginManager::load("PProtocol_Test");
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->metaObject()->className(), "PProtocol_Test_Plugin");

    auto* protocol = qobject_cast<PluginInterface_Protocol*>(root);
    ASSERT_NE(protocol, nullptr);
    // qt_metacast answers to the interface's identifier string as well as to its class name, and
    // gives null for an interface the object does not implement.
    EXPECT_EQ(root->qt_metacast("org.kavrio.PluginInterface_Protocol.Interface"), protocol);
    EXPECT_EQ(root->qt_metacast("PluginInterface_Protocol"), protocol);
    // The result is an untyped pointer, so it must already be the address of the common base; the
    // cast on the other side computes that address for the comparison.
    EXPECT_EQ(root->qt_metacast("org.kavrio.Plugin.Interface"),
              static_cast<Abstract_PluginInterface*>(protocol));
    EXPECT_EQ(qobject_cast<PluginInterface_Com*>(root), nullptr);
    EXPECT_EQ(qobject_cast<PluginInterface_GuiItem*>(root), nullptr);
    EXPECT_EQ(root->qt_metacast("org.kavrio.PluginInterface_Com.Interface"), nullptr);

    // The common interface from the registry is the same object, and the
    // plug-in's classes share their type with the core's.
    Abstract_PluginInterface* plugin = PluginManager::getPlugin(testPluginKey());
    ASSERT_EQ(plugin, static_cast<Abstract_PluginInterface*>(protocol));
    EXPECT_EQ(dynamic_cast<PluginInterface_Protocol*>(plugin), protocol);

    // Virtual calls into the plug-in.
    QList<Plugin_Protocol_Core*> cores;
    // The caller receives the cores through the list and returns them with deleteCore, so the
    // plug-in that created them also destroys them.
    protocol->createCores(cores);
    ASSERT_EQ(cores.size(), 1);
    EXPECT_EQ(cores[0]->getObjectType(), "test");
    EXPECT_EQ(cores[0]->getPlugin(), protocol);
    protocol->deleteCore(cores[0]);
    // An unknown kind is answered with null and without a critical message.
    EXPECT_EQ(protocol->createCore(nullptr, "generic"), nullptr);
    EXPECT_TRUE(messages.texts(QtCriticalMsg).isEmpty());
}

struct FailCase
{
    const char* name;   // as passed to load
    const char* keyName; // file name in the key; '@' is the platform suffix
};

void PrintTo(const FailCase& c, std::ostream* out)
{
    *out << '"' << c.name << '"';
}

class PluginManagerFailure : public PluginManagerTest, public ::testing::WithParamInterface<FailCase>
{
};

TEST_P(PluginManagerFailure, ReportsEveryAttemptAndKeepsNoLoader)
{
    const FailCase& c = GetParam();
    // With the suffix ".so", for example, "PProtocol_Missing@" becomes "PProtocol_Missing.so" in
    // the plug-in folder.
    const QString key = keyOf(QString::fromUtf8(c.keyName).replace('@', Platform::pluginSuffix()));

    // Two attempts must give two identical messages: a failure is neither remembered nor silenced.
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_EQ(PluginManager::load(c.name), nullptr);
    EXPECT_EQ(messages.texts(QtCriticalMsg), QStringList({notLoaded(key), notLoaded(key)}));
    EXPECT_TRUE(messages.texts(QtInfoMsg).isEmpty());

    messages.clear();
    // The lookup misses, which shows that the failed attempts left no loader under this key.
    EXPECT_EQ(PluginManager::getPlugin(key), nullptr);
    EXPECT_EQ(messages.texts(QtCriticalMsg), QStringList{"Plugin not found '" + key + "'"});
}

// The ".dll" ending is recognised in lower case only, so ".DLL" stays and gets the suffix
// appended. An empty name becomes the bare suffix.
INSTANTIATE_TEST_SUITE_P(
    Names, PluginManagerFailure,
    ::testing::Values(
        FailCase{"PProtocol_Missing", "PProtocol_Missing@"},
        // The suffix is added before trimming: the blank stays in the name.
        FailCase{" PProtocol_Test ", "PProtocol_Test @"},
        FailCase{"PProtocol_Test.DLL", "PProtocol_Test.DLL@"},
        FailCase{"", "@"}));

TEST_F(PluginManagerTest, RefusesFilesThatAreNoPlugins)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString text = folder.filePath("PProtocol_Text" + Platform::pluginSuffix());
    const QString empty = folder.filePath("PProtocol_Empty" + Platform::pluginSuffix());
    QFile textFile(text);
    ASSERT_TRUE(textFile.open(QIODevice::WriteOnly));
    textFile.write("not a library\n");
    // Closing flushes the buffered text, so the loader finds it on disk and not an empty file like
    // the second one.
    textFile.close();
    QFile emptyFile(empty);
    ASSERT_TRUE(emptyFile.open(QIODevice::WriteOnly));
    emptyFile.close();

    // Three ways to fail: text under a library's name, a file without content, and a library that
    // is no Qt plug-in. An absolute path is reported unchanged.
    const QStringList files{text, empty, QString::fromUtf8(KAVRIO_TEST_NON_PLUGIN_LIBRARY)};
    for (const QString& file : files) {
        messages.clear();
        EXPECT_EQ(PluginManager::load(file), nullptr) << file.toStdString();
        EXPECT_EQ(messages.texts(QtCriticalMsg), QStringList{notLoaded(file)});
    }
}

TEST_F(PluginManagerTest, RetriesAFailedLoad)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString late = folder.filePath("PProtocol_Late" + Platform::pluginSuffix());

    EXPECT_EQ(PluginManager::load(late), nullptr);
    EXPECT_EQ(messages.texts(QtCriticalMsg), QStringList{notLoaded(late)});

    // The file turns up (a link to the test plug-in); the next load takes it.
    ASSERT_TRUE(QFile::link(testPluginKey(), late));
    messages.clear();
    QObject* root = PluginManager::load(late);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(messages.texts(QtInfoMsg), QStringList{"Plugin loaded: " + late});
    EXPECT_TRUE(messages.texts(QtCriticalMsg).isEmpty());
    // The registry holds the link under its own path and does not resolve it to the test plug-in's
    // key.
    EXPECT_NE(PluginManager::getPlugin(late), nullptr);
    // Still the one library with its one root object.
    EXPECT_EQ(PluginManager::load("PProtocol_Test"), root);
}

TEST_F(PluginManagerTest, GetPluginTakesOnlyTheAbsoluteKey)
{
    ASSERT_NE(PluginManager::load("PProtocol_Test"), nullptr);
    messages.clear();

    // Unlike load, getPlugin adds neither folder nor suffix, so a name that load has just accepted
    // is not found here.
    EXPECT_EQ(PluginManager::getPlugin("PProtocol_Test"), nullptr);
    EXPECT_EQ(PluginManager::getPlugin("PProtocol_Test.dll"), nullptr);
    EXPECT_EQ(messages.texts(QtCriticalMsg),
              QStringList({"Plugin not found 'PProtocol_Test'", "Plugin not found 'PProtocol_Test.dll'"}));

    messages.clear();
    // Blanks and tabs around the key are the one liberty allowed.
    EXPECT_NE(PluginManager::getPlugin("  " + testPluginKey() + "\t"), nullptr);
    EXPECT_TRUE(messages.messages.isEmpty());
}

TEST_F(PluginManagerTest, PluginWithoutKavrioInterfaceLoadsButIsNoPlugin)
{
    QObject* root = PluginManager::load("PProtocol_NoInterface");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(qobject_cast<PluginInterface_Protocol*>(root), nullptr);
    EXPECT_EQ(root->qt_metacast("org.kavrio.Plugin.Interface"), nullptr);

    messages.clear();
    // The loader is found, but its root object does not offer the common interface. That gives
    // null without the "Plugin not found" message, which is kept for unknown keys.
    EXPECT_EQ(PluginManager::getPlugin(keyOf("PProtocol_NoInterface" + Platform::pluginSuffix())), nullptr);
    EXPECT_TRUE(messages.messages.isEmpty());
}

TEST_F(PluginManagerTest, UnloadForgetsTheLoaderButKeepsTheCode)
{
    QObject* root = PluginManager::load("PProtocol_Test");
    ASSERT_NE(root, nullptr);

    // unload trims its key in the same way as getPlugin.
    PluginManager::unload(" " + testPluginKey() + " ");
    messages.clear();
    EXPECT_EQ(PluginManager::getPlugin(testPluginKey()), nullptr);
    EXPECT_EQ(messages.texts(QtCriticalMsg), QStringList{"Plugin not found '" + testPluginKey() + "'"});

    // A fresh loader; the library stayed mapped, so the root object is the
    // same and still usable.
    messages.clear();
    // The second info line shows that a new loader was made, while the equal pointer shows that
    // the library's root object survived the unload.
    EXPECT_EQ(PluginManager::load("PProtocol_Test"), root);
    EXPECT_EQ(messages.texts(QtInfoMsg), QStringList{"Plugin loaded: " + testPluginKey()});
    ASSERT_NE(qobject_cast<PluginInterface_Protocol*>(root), nullptr);

    PluginManager::unloadAll();
    messages.clear();
    EXPECT_EQ(PluginManager::getPlugin(testPluginKey()), nullptr);
    EXPECT_EQ(messages.texts(QtCriticalMsg).size(), 1);
}

TEST_F(PluginManagerTest, UnloadingNothingDoesNothing)
{
    // Neither a bare name nor a full key without a loader is reported, and emptying an already
    // empty registry is harmless, which TearDown relies on.
    PluginManager::unload("PProtocol_Unknown");
    PluginManager::unload(keyOf("PProtocol_Unknown" + Platform::pluginSuffix()));
    PluginManager::unloadAll();
    PluginManager::unloadAll();
    EXPECT_TRUE(messages.messages.isEmpty());
}

} // namespace
