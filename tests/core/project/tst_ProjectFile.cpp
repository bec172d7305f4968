// The project file: new, load (version gate, patches of old files, sections),
// save and save-as, with the real plug-ins (loopback port, test protocol,
// the widget plug-in's items in the test plug-in's container) and real files.
#include "ComInterface.h"
#include "ConfigData.h"
#include "AbstractTreeItemExportFilter.h"
#include "ConfigHandler.h"
#include "DataItemPool.h"
#include "FileSizeLimit.h"
#include "GuiItemPool.h"
#include "LogCapture.h"
#include "MessageCapture.h"
#include "PluginManager.h"
#include "Plugin_Protocol_Core.h"
#include "ProtocolEngine.h"
#include "QtPrinters.h"
#include "WaitLimits.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <ostream>
#include <thread>

namespace {

const char* const signalsSection =
    R"(<signals><var name="x" type="uint16"/><var name="speed" type="uint16"/></signals>)";

// Every kind of section, with the items of the plug-ins.
const char* const fullProject = R"(<root version="2.38">
  <signals>
    <var name="grp" type="group"><var name="speed" type="uint16"/></var>
    <var name="back" type="uint16"/>
  </signals>
  <layout>
    <testContainer>
      <label id="shown" data-in="back"/>
      <testContainer><lineEdit id="typed" data-out="grp.speed"/></testContainer>
    </testContainer>
  </layout>
  <interface>
    <port plugin="PCom_Loopback::loopbackId" reply-id-offset="16"/>
    <messages>
      <message id="0x100" dir="tx" length="2"><field name="grp.speed" bit-pos="0"/></message>
    </messages>
  </interface>
  <protocolEngine><protocol plugin="PProtocol_Test::test"/></protocolEngine>
  <config after-configuration-load="after.script" update-timer-period="100"/>
</root>)";

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Answers every message box the code under test shows, keeping its text.
class MessageBoxAnswerer
{
public:
    MessageBoxAnswerer()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts << box->windowTitle() + ": " + box->text();
                box->done(QMessageBox::Ok);
            }
        });
        timer.start(5);
    }
    QStringList texts;

private:
    QTimer timer;
};

class ProjectFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        userWidget.setLayout(new QVBoxLayout());
        userWidget.show();
        root = std::make_unique<ConfigHandler>();
        root->userWidget = &userWidget;
    }

    void TearDown() override
    {
        root.reset();
        PluginManager::unloadAll();
    }

    QString path(const QString& name) const { return folder.filePath(name); }

    // Loads the text as a project file of that name; the file's bytes after
    // the load go to `after`.
    bool loadText(const QByteArray& text, QByteArray* after = nullptr, const QString& name = "project.Kavrio")
    {
        EXPECT_TRUE(writeAll(path(name), text));
        const bool loaded = root->load(nullptr, path(name));
        if (after)
            *after = readAll(path(name));
        return loaded;
    }

    QStringList childTags() const
    {
        QStringList tags;
        for (int i = 0; i < root->getTreeItemChildCount(); ++i)
            tags << root->getTreeItemChildAt(i)->getObjectType();
        return tags;
    }

    QTemporaryDir folder;
    QWidget userWidget;
    LogCapture log; // before the root: it may log until it goes
    MessageCapture messages;
    std::unique_ptr<ConfigHandler> root;
    MessageBoxAnswerer boxes;
};

// --- Version gate ---------------------------------------------------------------

struct VersionCase
{
    const char* name;
    QByteArray head; // the document element's start tag
    QByteArray tail;
    bool loaded;
    QString refusal; // also the message box text
    bool patched;
};

void PrintTo(const VersionCase& c, std::ostream* out)
{
    *out << c.name;
}

class VersionGate : public ProjectFile, public ::testing::WithParamInterface<VersionCase>
{
};

TEST_P(VersionGate, RefusesOrPatchesByTheFileVersion)
{
    const VersionCase& c = GetParam();
    const QByteArray text = c.head + signalsSection + "<layout/><config/>" + c.tail;
    QByteArray after;
    EXPECT_EQ(loadText(text, &after), c.loaded);
    EXPECT_EQ(after, text); // a load never writes
    EXPECT_EQ(messages.contains(QtInfoMsg, "Patching configuration file for backwards compatibility."), c.patched);
    if (c.refusal.isEmpty()) {
        EXPECT_TRUE(messages.texts(QtCriticalMsg).isEmpty()) << messages.texts().join('\n').toStdString();
        EXPECT_EQ(childTags(), QStringList({"signals", "layout", "config"}));
        EXPECT_EQ(root->filePath, path("project.Kavrio"));
        EXPECT_EQ(root->getKavrioProperty("version").toString(), "2.38.0");
    } else {
        EXPECT_EQ(messages.texts(QtCriticalMsg), QStringList({c.refusal}));
        EXPECT_EQ(boxes.texts, QStringList({"Configuration file compatibility error: " + c.refusal}));
        EXPECT_EQ(root->getTreeItemChildCount(), 0);
        // Closed: a save cannot overwrite the refused file.
        EXPECT_TRUE(root->filePath.isEmpty());
        EXPECT_TRUE(root->projectDir.isEmpty());
        EXPECT_FALSE(root->save());
        EXPECT_EQ(readAll(path("project.Kavrio")), text);
    }
}

const QString notSupported = "The version of the configuration file '%1' is not supported by this version of Kavrio";
const QString tooNew = "This newer version of the configuration file '%1' is not supported by this version of Kavrio";

INSTANTIATE_TEST_SUITE_P(
    Versions, VersionGate,
    ::testing::Values(
        VersionCase{"v1_0_0", "<root version=\"1.0.0\">", "</root>", false, notSupported.arg("1.0.0"), true},
        VersionCase{"v1_9_9", "<root version=\"1.9.9\">", "</root>", false, notSupported.arg("1.9.9"), true},
        VersionCase{"v2_0_0", "<root version=\"2.0.0\">", "</root>", true, "", true},
        VersionCase{"v2_12", "<root version=\"2.12\">", "</root>", true, "", true},
        VersionCase{"v2_12_0", "<root version=\"2.12.0\">", "</root>", true, "", true},
        VersionCase{"v2_12_1", "<root version=\"2.12.1\">", "</root>", true, "", false},
        VersionCase{"v2_38", "<root version=\"2.38\">", "</root>", true, "", false},
        VersionCase{"v2_38_1", "<root version=\"2.38.1\">", "</root>", false, tooNew.arg("2.38.1"), false},
        VersionCase{"v2_39", "<root version=\"2.39\">", "</root>", false, tooNew.arg("2.39.0"), false},
        VersionCase{"abc", "<root version=\"abc\">", "</root>", false,
                    "The version of the configuration file could not be decoded", true},
        VersionCase{"none", "<root>", "</root>", false, "The version of the configuration file is not set", true},
        // No version to check: patched and imported as it is.
        VersionCase{"noRoot", "<project>", "</project>", true, "", true},
        // The first "root" below the document element, depth first, holds
        // the version and the sections.
        VersionCase{"nestedRoot", "<project><a><b/></a><c><root version=\"2.38\">", "</root></c></project>", true,
                    "", false},
        VersionCase{"nestedOldRoot", "<project><a/><root version=\"1.0.0\">", "</root><root/></project>", false,
                    notSupported.arg("1.0.0"), true}),
    [](const ::testing::TestParamInfo<VersionCase>& info) { return std::string(info.param.name); });

// --- Patches of old files -------------------------------------------------------

TEST_F(ProjectFile, OldInterfaceGetsItsPortAndProtocolsTheirEngines)
{
    // Attributes of the first interface move to a port; the second interface
    // is left as it is (and refused, being a second one).
    const QByteArray text = R"(<root version="2.12.0"><protocol plugin="PProtocol_Test::test"/>)"
                            + QByteArray(signalsSection)
                            + R"(<interface plugin="PCom_Loopback::loopbackId" reply-id-offset="16"/>)"
                              R"(<interface plugin="PCom_Loopback::loopbackId" reply-id-offset="32"/>)"
                              R"(<layout/><protocol plugin="PProtocol_Test::test"/><config/></root>)";
    EXPECT_FALSE(loadText(text));
    EXPECT_EQ(messages.texts(QtInfoMsg).filter("Interface configuration patched.").size(), 1);
    EXPECT_EQ(messages.texts(QtInfoMsg).filter("Protocol configuration patched.").size(), 2);
    EXPECT_EQ(childTags(),
              QStringList({"signals", "layout", "interface", "protocolEngine", "protocolEngine", "config"}));
    ASSERT_NE(root->comInterface, nullptr);

    ASSERT_TRUE(root->save());
    const QString saved = QString::fromUtf8(readAll(path("project.Kavrio")));
    EXPECT_TRUE(saved.contains(QRegularExpression("<interface>\\s*<port [^>]*plugin=\"PCom_Loopback::loopbackId\"")))
        << saved.toStdString();
    EXPECT_TRUE(saved.contains("reply-id-offset=\"16\"")) << saved.toStdString();
    EXPECT_FALSE(saved.contains("reply-id-offset=\"32\"")) << saved.toStdString();
    const QRegularExpression wrapped("<protocolEngine[^>]*>\\s*<protocol [^>]*plugin=\"PProtocol_Test::test\"");
    EXPECT_EQ(saved.count(wrapped), 2) << saved.toStdString();
}

// A section name below the top (here in an element no section reads) is not
// a section: it is neither imported nor saved at the top.
TEST_F(ProjectFile, OnlyTopLevelSectionsAreImported)
{
    const QByteArray text = R"(<root version="2.38">)" + QByteArray(signalsSection)
                            + R"(<layout/><extra><protocolEngine><protocol plugin="PProtocol_Test::test"/>)"
                              R"(</protocolEngine><signals/></extra><config/></root>)";
    EXPECT_TRUE(loadText(text));
    EXPECT_EQ(childTags(), QStringList({"signals", "layout", "config"}));
    EXPECT_TRUE(root->protocolEngines.isEmpty());
}

// --- Round trip -----------------------------------------------------------------

TEST_F(ProjectFile, EverySectionSurvivesLoadSaveLoadSave)
{
    ASSERT_TRUE(writeAll(path("after.script"), "# after load\n"));
    QByteArray after;
    ASSERT_TRUE(loadText(fullProject, &after)) << messages.texts().join('\n').toStdString();
    EXPECT_EQ(childTags(), QStringList({"signals", "layout", "interface", "protocolEngine", "config"}));
    EXPECT_FALSE(root->loadHadErrors);
    // The after-load hooks ran once: the protocol's, and the script from
    // the project's folder.
    ASSERT_EQ(root->protocolEngines.size(), 1);
    ASSERT_NE(root->protocolEngines.first()->getCore(), nullptr);
    EXPECT_EQ(root->protocolEngines.first()->getCore()->property("afterLoadCalls").toInt(), 1);
    EXPECT_EQ(messages.texts(QtInfoMsg).filter("Executing after configuration load script").size(), 1)
        << messages.texts().join('\n').toStdString();
    ASSERT_TRUE(root->save());
    const QByteArray first = readAll(path("project.Kavrio"));
    EXPECT_TRUE(first.contains("plugin=\"PProtocol_Test::test\"")) << first.toStdString();
    EXPECT_TRUE(first.contains("plugin=\"PCom_Loopback::loopbackId\"")) << first.toStdString();
    EXPECT_TRUE(first.contains("<![CDATA[typed]]>")) << first.toStdString();
    EXPECT_TRUE(first.contains("after-configuration-load=\"after.script\"")) << first.toStdString();

    // Reloaded in the same process, the saved file is written back unchanged.
    ASSERT_TRUE(root->load(nullptr, path("project.Kavrio")));
    ASSERT_TRUE(root->save());
    EXPECT_EQ(readAll(path("project.Kavrio")), first);
    EXPECT_TRUE(messages.texts(QtCriticalMsg).isEmpty()) << messages.texts().join('\n').toStdString();
}

// The child of the next test: loads the project file named by
// KAVRIO_PROJECT_FILE and saves it, in a process of its own.
TEST_F(ProjectFile, DISABLED_ChildLoadsAndSaves)
{
    const QString file = qEnvironmentVariable("KAVRIO_PROJECT_FILE");
    ASSERT_TRUE(root->load(nullptr, file)) << messages.texts().join('\n').toStdString();
    ASSERT_TRUE(root->save());
}

// A file saved by one run of the workbench reads and writes back byte for
// byte in the next: nothing of a run's own state leaks into the file.
TEST_F(ProjectFile, SavedFileIsTheSameThroughTwoProcesses)
{
    ASSERT_TRUE(writeAll(path("after.script"), "# after load\n"));
    ASSERT_TRUE(writeAll(path("project.Kavrio"), fullProject));
    auto runChild = [&] {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KAVRIO_PROJECT_FILE"), path("project.Kavrio"));
        // Run by hand, without the suppressions ctest gives: Qt's own
        // offscreen leaks would fail the child.
        if (!environment.contains(QStringLiteral("LSAN_OPTIONS")))
            environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_also_run_disabled_tests"),
                     QStringLiteral("--gtest_filter=ProjectFile.DISABLED_ChildLoadsAndSaves")});
        EXPECT_TRUE(child.waitForFinished(240000));
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
        return readAll(path("project.Kavrio"));
    };
    const QByteArray first = runChild();
    EXPECT_TRUE(first.contains("plugin=\"PProtocol_Test::test\"")) << first.toStdString();
    EXPECT_TRUE(first.contains("<![CDATA[typed]]>"));
    const QByteArray second = runChild();
    EXPECT_EQ(second, first);
}

TEST_F(ProjectFile, NewFileMakesTheThreeMandatorySectionsAndWritesNothing)
{
    EXPECT_TRUE(root->newFile(nullptr, path("new.Kavrio")));
    EXPECT_EQ(childTags(), QStringList({"signals", "layout", "config"}));
    EXPECT_FALSE(QFileInfo::exists(path("new.Kavrio")));
    EXPECT_TRUE(messages.contains(QtInfoMsg, "New config file '" + path("new.Kavrio") + "'"));
    ASSERT_TRUE(root->save());
    const QByteArray saved = readAll(path("new.Kavrio"));
    EXPECT_TRUE(saved.contains("<signals")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("<config")) << saved.toStdString();
    EXPECT_TRUE(root->load(nullptr, path("new.Kavrio")));
    EXPECT_EQ(childTags(), QStringList({"signals", "layout", "config"}));
}

// --- Save as --------------------------------------------------------------------

TEST_F(ProjectFile, SaveAsCopiesRelativeScriptsButNotAbsoluteOnes)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(writeAll(path("after.script"), "x=1\n"));
    const QString absolute = elsewhere.filePath("close.script");
    ASSERT_TRUE(writeAll(absolute, "y=2\n"));
    ASSERT_TRUE(QDir(folder.path()).mkdir("moved"));
    const QByteArray text = R"(<root version="2.38">)" + QByteArray(signalsSection)
                            + "<layout/><config after-configuration-load=\"after.script\" before-configuration-close=\""
                            + absolute.toUtf8() + "\"/></root>";
    ASSERT_TRUE(loadText(text));

    const QString target = path("moved/project.Kavrio");
    ASSERT_TRUE(root->saveAs(target));
    EXPECT_EQ(root->filePath, target);
    EXPECT_EQ(root->projectDir, path("moved"));
    EXPECT_EQ(readAll(path("moved/after.script")), "x=1\n");
    EXPECT_EQ(QDir(path("moved")).entryList(QDir::Files), QStringList({"after.script", "project.Kavrio"}));
    EXPECT_TRUE(readAll(target).contains(absolute.toUtf8()));
}

// A save as that fails leaves the project where it was: the next save goes
// to the old file, and relative scripts are still read from the old folder.
TEST_F(ProjectFile, FailedSaveAsLeavesTheProjectWhereItWas)
{
    ASSERT_TRUE(writeAll(path("after.script"), "x=1\n"));
    // The target is a folder: no file can be written there, but the script
    // is copied beside it first.
    ASSERT_TRUE(QDir(folder.path()).mkpath("moved/project.Kavrio"));
    const QByteArray text = R"(<root version="2.38">)" + QByteArray(signalsSection)
                            + "<layout/><config after-configuration-load=\"after.script\"/></root>";
    ASSERT_TRUE(loadText(text));
    const QString original = path("project.Kavrio");

    EXPECT_FALSE(root->saveAs(path("moved/project.Kavrio")));
    EXPECT_FALSE(log.texts(QvLog_Interface::Type_error).isEmpty());
    EXPECT_EQ(readAll(path("moved/after.script")), "x=1\n");
    EXPECT_EQ(root->filePath, original);
    EXPECT_EQ(root->projectDir, folder.path());
    EXPECT_EQ(root->layout->getBasePath(), folder.path());
    ASSERT_NE(root->configData, nullptr);
    ASSERT_TRUE(writeAll(path("after.script"), "x=2\n"));
    QStringList scripts;
    QObject::connect(root->configData, &ConfigData::executeScript, [&](QString script) { scripts << script; });
    root->configData->executeAfterLoadScript();
    EXPECT_EQ(scripts, QStringList({"x=2\n"}));

    EXPECT_TRUE(root->save());
    EXPECT_NE(readAll(original), text);
}

// --- Failed saves ----------------------------------------------------------------

// A folder and file the process may not write. Permission bits do not bind
// root: as root the process takes the identity of an unprivileged user while
// the guard lives.
class NotWritable
{
public:
    NotWritable(const QString& parent, const QString& folder, const QString& file)
        : parent(parent)
        , folder(folder)
        , file(file)
    {
        constexpr uid_t nobody = 65534;
        ::chmod(QFile::encodeName(parent).constData(), 0755); // the user must reach the folder
        ::chmod(QFile::encodeName(file).constData(), 0444);
        ::chmod(QFile::encodeName(folder).constData(), 0555);
        if (geteuid() == 0)
            switched = ::seteuid(nobody) == 0;
        holds = !writable(folder) && !writable(file);
    }
    ~NotWritable()
    {
        if (switched)
            (void)::seteuid(0);
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        ::chmod(QFile::encodeName(file).constData(), 0644);
        ::chmod(QFile::encodeName(parent).constData(), 0700);
    }
    NotWritable(const NotWritable&) = delete;
    NotWritable& operator=(const NotWritable&) = delete;
    bool holds = false;

private:
    static bool writable(const QString& path)
    {
        return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) == 0;
    }

    QString parent;
    QString folder;
    QString file;
    bool switched = false;
};

TEST_F(ProjectFile, SaveIntoAReadOnlyFolderFailsAndKeepsTheFile)
{
    ASSERT_TRUE(QDir(folder.path()).mkdir("locked"));
    const QByteArray text = R"(<root version="2.38">)" + QByteArray(signalsSection) + "<layout/><config/></root>";
    ASSERT_TRUE(loadText(text, nullptr, "locked/project.Kavrio"));
    const QString target = path("locked/project.Kavrio");
    {
        NotWritable locked(folder.path(), path("locked"), target);
        if (!locked.holds)
            GTEST_SKIP() << "no folder can be made unwritable for this process";
        log.clear();
        EXPECT_FALSE(root->save());
        EXPECT_EQ(log.texts(QvLog_Interface::Type_error), QStringList({"Can't open file for write" + target}));
    }
    EXPECT_EQ(readAll(target), text);
    EXPECT_EQ(QDir(path("locked")).entryList(QDir::Files), QStringList({"project.Kavrio"}));
}

// A root whose export leaves itself out.
class RootLeftOut : public ConfigHandler
{
public:
    AbstractTreeItemExportFilter* createExportFilter() override
    {
        auto* filter = new AbstractTreeItemExportFilter();
        filter->exportItem = false;
        return filter;
    }
};

// When the export gives nothing, nothing is written: the file stays.
TEST_F(ProjectFile, SaveWithNothingToWriteFailsAndWritesNothing)
{
    root = std::make_unique<RootLeftOut>();
    root->userWidget = &userWidget;
    const QByteArray text = R"(<root version="2.38">)" + QByteArray(signalsSection) + "<layout/><config/></root>";
    ASSERT_TRUE(loadText(text));
    messages.clear();
    EXPECT_FALSE(root->save());
    EXPECT_EQ(readAll(path("project.Kavrio")), text);
    EXPECT_EQ(messages.texts(QtCriticalMsg).size(), 1);
}

// A save that stops short, as on a full disk, under a file size limit far
// below the project: it fails with the system's reason and the file on disk
// stays as it was, whether the text went out in one last buffered write (a
// small project) or in blocks (a large one).
TEST_F(ProjectFile, SaveBeyondTheFileSizeLimitKeepsTheOldFile)
{
    QByteArray manySignals = "<signals>";
    for (int index = 0; index < 3000; ++index)
        manySignals += "<var name=\"s" + QByteArray::number(index) + "\" type=\"uint16\"/>";
    manySignals += "</signals>";
    const struct
    {
        const char* name;
        QByteArray text;
    } cases[] = {
        {"small", fullProject},
        {"large", R"(<root version="2.38">)" + manySignals + "<layout/><config/></root>"},
    };
    const QString target = path("project.Kavrio");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(loadText(c.text));
        log.clear();
        bool saved = true;
        {
            FileSizeLimit limit(256);
            ASSERT_TRUE(limit.active);
            saved = root->save();
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(readAll(target), c.text);
        EXPECT_EQ(log.texts(QvLog_Interface::Type_error), QStringList({"Can't write file " + target + ": File too large"}));
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList({"project.Kavrio"})); // no temporary left
    }
}

// --- Bad files ------------------------------------------------------------------

struct BadFileCase
{
    const char* name;
    QByteArray bytes;    // written to the file, unless it is a folder
    bool folder;         // the path names a folder
    bool missing;        // the path names nothing
    QString messageHead; // the critical message starts with it (%1: the path)
};

void PrintTo(const BadFileCase& c, std::ostream* out)
{
    *out << c.name;
}

class BadFile : public ProjectFile, public ::testing::WithParamInterface<BadFileCase>
{
};

QByteArray nested(int depth)
{
    return "<root version=\"2.38\">" + QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth)
           + "</root>";
}

// A project whose entities, declared in its document type, are used `uses`
// times each at the place of `body` (where "%1" stands for the uses).
QByteArray withEntities(const QByteArray& declarations, const QByteArray& uses, int count, const QByteArray& body)
{
    return "<!DOCTYPE root [" + declarations + "]><root version=\"2.38\">"
           + QByteArray(body).replace("%1", uses.repeated(count)) + "</root>";
}

// Two entities, 1000 start tags and 1000 end tags, each used 100 times: a
// file of 8 KB whose elements nest 100000 levels deep once read.
QByteArray nestedByEntities(int usesOfEach)
{
    return withEntities("<!ENTITY o \"" + QByteArray("<a>").repeated(1000) + "\"><!ENTITY c \""
                            + QByteArray("</a>").repeated(1000) + "\">",
                        "&o;", usesOfEach, "<layout>%1" + QByteArray("&c;").repeated(usesOfEach) + "</layout>");
}

TEST_P(BadFile, IsRefusedWithItsMessageAndLeftAsItWas)
{
    const BadFileCase& c = GetParam();
    const QString target = path("bad.Kavrio");
    if (c.folder) {
        ASSERT_TRUE(QDir(folder.path()).mkdir("bad.Kavrio"));
    } else if (!c.missing) {
        ASSERT_TRUE(writeAll(target, c.bytes));
    }
    EXPECT_FALSE(root->load(nullptr, target));
    const QStringList criticals = messages.texts(QtCriticalMsg);
    ASSERT_EQ(criticals.size(), 1) << messages.texts().join('\n').toStdString();
    EXPECT_TRUE(criticals.first().startsWith(c.messageHead.arg(target))) << criticals.first().toStdString();
    EXPECT_EQ(root->getTreeItemChildCount(), 0);
    EXPECT_TRUE(root->filePath.isEmpty());
    EXPECT_FALSE(root->save());
    if (c.folder) {
        EXPECT_TRUE(QFileInfo(target).isDir());
    } else if (c.missing) {
        EXPECT_FALSE(QFileInfo::exists(target));
    } else {
        EXPECT_EQ(readAll(target), c.bytes);
    }
}

const QString cannotOpen = "Can't open file '%1'";
const QString xmlError = "Error in the xml file '%1': ";

INSTANTIATE_TEST_SUITE_P(
    Files, BadFile,
    ::testing::Values(
        BadFileCase{"missing", "", false, true, cannotOpen},
        BadFileCase{"folder", "", true, false, cannotOpen},
        BadFileCase{"empty", "", false, false, xmlError},
        BadFileCase{"notXml", "version=2.38\n", false, false, xmlError},
        BadFileCase{"truncated", "<root version=\"2.38\"><signals><var name=\"x\"", false, false, xmlError},
        BadFileCase{"binary", QByteArray("\x00\x01\xff\xfe<\x00\x9c", 7), false, false, xmlError},
        BadFileCase{"tooDeep", nested(3000), false, false,
                    "Error in the xml file '%1': elements nested deeper than 2048 levels. line "},
        BadFileCase{"tooDeepUnclosed", QByteArray("<a>").repeated(200000), false, false,
                    "Error in the xml file '%1': elements nested deeper than 2048 levels. line "},
        // Deeper, more and longer once the entities are expanded than the
        // text shows.
        BadFileCase{"nested100000ByEntities", nestedByEntities(100), false, false,
                    "Error in the xml file '%1': elements nested deeper than 2048 levels. line "},
        BadFileCase{"nested3000ByEntities", nestedByEntities(3), false, false,
                    "Error in the xml file '%1': elements nested deeper than 2048 levels. line "},
        BadFileCase{"textOf80MillionCharacters",
                    withEntities("<!ENTITY e \"" + QByteArray(4000, 'x') + "\">", "&e;", 20000,
                                 "<config>%1</config>"),
                    false, false,
                    "Error in the xml file '%1': entities expanding to more than 1048576 characters. line "},
        BadFileCase{"attributeOf80MillionCharacters",
                    withEntities("<!ENTITY e \"" + QByteArray(4000, 'x') + "\">", "&e;", 20000,
                                 "<config title=\"%1\"/>"),
                    false, false,
                    "Error in the xml file '%1': entities expanding to more than 1048576 characters. line "},
        BadFileCase{"tooManyElements", "<root version=\"2.38\"><signals>" + QByteArray("<a/>").repeated(1048577)
                                           + "</signals></root>",
                    false, false, "Error in the xml file '%1': more than 1048576 elements. line "}),
    [](const ::testing::TestParamInfo<BadFileCase>& info) { return std::string(info.param.name); });

// A FIFO named as a project (by a script's openProject, a link of the
// help) is refused at once, as a folder is: opening it would wait for a
// writer, and reading it for the writer's end, with the whole window. A
// writer comes after the limit, so that a load that waits fails instead of
// hanging.
TEST_F(ProjectFile, FifoIsRefusedWithoutWaitingForAWriter)
{
    const QString target = path("fifo.Kavrio");
    const QByteArray name = QFile::encodeName(target);
    ASSERT_EQ(::mkfifo(name.constData(), 0600), 0);
    std::mutex mutex;
    std::condition_variable condition;
    bool done = false;
    bool rescued = false;
    std::thread writer([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (condition.wait_for(lock, std::chrono::milliseconds(waitLimitMs), [&] { return done; }))
            return;
        rescued = true;
        const int descriptor = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (descriptor >= 0)
            ::close(descriptor);
    });
    const bool loaded = root->load(nullptr, target);
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    condition.notify_one();
    writer.join();
    EXPECT_FALSE(rescued) << "the load waited for a writer";
    EXPECT_FALSE(loaded);
    EXPECT_EQ(messages.texts(QtCriticalMsg), QStringList(cannotOpen.arg(target)));
    EXPECT_TRUE(root->filePath.isEmpty());
}

// --- What a load refused --------------------------------------------------------

// The first save over a file whose load refused a section or an item keeps
// the file as it was beside it; later saves leave that copy alone.
TEST_F(ProjectFile, FirstSaveAfterARefusalKeepsTheOldFileAsBak)
{
    const QString target = path("project.Kavrio");
    const QString backup = target + ".bak";
    ASSERT_TRUE(writeAll(backup, "older"));
    const QByteArray text = R"(<root version="2.38">)" + QByteArray(signalsSection)
                            + R"(<layout><testContainer><label id="kept"/><noSuchKind id="lost"/></testContainer>)"
                              R"(</layout><config/></root>)";
    EXPECT_TRUE(loadText(text));
    EXPECT_TRUE(root->loadHadErrors);

    messages.clear();
    ASSERT_TRUE(root->save());
    EXPECT_EQ(readAll(backup), text);
    EXPECT_EQ(messages.texts(QtWarningMsg).filter(backup).size(), 1) << messages.texts().join('\n').toStdString();
    const QByteArray saved = readAll(target);
    EXPECT_TRUE(saved.contains("<![CDATA[kept]]>")) << saved.toStdString();
    EXPECT_FALSE(saved.contains("lost")) << saved.toStdString();

    ASSERT_TRUE(root->save());
    EXPECT_EQ(readAll(backup), text);

    // A load without refusals makes no copy.
    ASSERT_TRUE(QFile::remove(backup));
    ASSERT_TRUE(root->load(nullptr, target));
    EXPECT_FALSE(root->loadHadErrors);
    ASSERT_TRUE(root->save());
    EXPECT_FALSE(QFileInfo::exists(backup));
}

// A refused section (a second configuration) fails the load but the others
// stay open; the copy is made as well.
TEST_F(ProjectFile, RefusedSectionFailsTheLoadAndKeepsTheRest)
{
    const QByteArray text = R"(<root version="2.38">)" + QByteArray(signalsSection)
                            + R"(<layout/><config/><config update-timer-period="7"/></root>)";
    EXPECT_FALSE(loadText(text));
    EXPECT_EQ(childTags(), QStringList({"signals", "layout", "config"}));
    EXPECT_TRUE(root->loadHadErrors);
    EXPECT_EQ(root->filePath, path("project.Kavrio"));
    ASSERT_TRUE(root->save());
    EXPECT_EQ(readAll(path("project.Kavrio.bak")), text);
}

// A copy that does not fit under the file size limit is no copy: the save
// stops before the smaller project, which would fit, replaces the file.
TEST_F(ProjectFile, CopyBeyondTheFileSizeLimitStopsTheSave)
{
    const QString target = path("project.Kavrio");
    const QByteArray text = R"(<root version="2.38">)" + QByteArray(signalsSection)
                            + R"(<layout><testContainer><label id="kept"/><noSuchKind id="lost" text=")"
                            + QByteArray(10000, 'x') + R"("/></testContainer></layout><config/></root>)";
    EXPECT_TRUE(loadText(text));
    ASSERT_TRUE(root->loadHadErrors);
    messages.clear();
    bool saved = true;
    {
        FileSizeLimit limit(8192);
        ASSERT_TRUE(limit.active);
        saved = root->save();
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(readAll(target), text);
    EXPECT_FALSE(QFileInfo::exists(target + ".bak"));
    EXPECT_EQ(messages.texts(QtCriticalMsg),
              QStringList({"Can't keep '" + target + "' as '" + target + ".bak'; it is left as it was"}));

    // Without the limit the copy and the project are written.
    ASSERT_TRUE(root->save());
    EXPECT_EQ(readAll(target + ".bak"), text);
    EXPECT_LT(readAll(target).size(), 8192);
}

} // namespace
