/*
 * Checks how the configuration item stores its two script names and its timer period, which file
 * versions know them, and what happens to the scripts when they run or the project moves. The
 * plain tests work on local items: properties set by name, exported to XML text, imported again or
 * cloned. The fixture's tests write script files into temporary folders, name them in the
 * properties and compare the text that comes out of the executeScript signal with the captured Qt
 * messages. A relative name depends on setBasePath, so the fixture sets the folder before any test
 * names a script.
 */
#include "ConfigData.h"
#include "MessageCapture.h"
#include "QtPrinters.h"
#include "Version.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include <sys/stat.h>

namespace {

// The property names double as the XML attribute names. Load script, close script, period is also
// the order in which the item lists and exports them.
const QString afterLoad = QStringLiteral("after-configuration-load");
const QString beforeClose = QStringLiteral("before-configuration-close");
const QString period = QStringLiteral("update-timer-period");

// Creates missing parent folders first, because QFile does not, and returns the path so that a
// caller can use it directly as an absolute script name. The file is closed, and so flushed, when
// the function returns.
QString writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failure here is recorded but does not stop the test, which goes on without the file's
    // content.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
    return path;
}

// A missing file and an empty one both give an empty string, so callers compare with text that is
// not empty.
QString readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A configuration item whose scripts are recorded as the root would run them.
class ConfigDataScripts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running.
        ASSERT_TRUE(folder.isValid());
        QObject::connect(&config, &ConfigData::executeScript, [this](const QString& text) { scripts << text; });
        // With false the folder is set for looking up relative names; the tests that move a
        // project pass true and expect their scripts copied.
        config.setBasePath(folder.path(), false);
    }

    QTemporaryDir folder;
    ConfigData config;
    QStringList scripts;
    MessageCapture messages;
};

TEST(ConfigData, PropertiesExistFromTheirFirstFileVersion)
{
    ConfigData config;
    // The rows stand on both sides of each limit: 2.11.99 still lacks the load script and 2.12.0
    // has it, 2.16.9 lacks the other two and 2.17.0 has them. The later versions show that none of
    // them expires.
    const struct
    {
        Version version;
        bool afterLoad, beforeClose, period;
    } rows[] = {
        {Version(2, 11, 0), false, false, false}, {Version(2, 11, 99), false, false, false},
        {Version(2, 12, 0), true, false, false},  {Version(2, 16, 9), true, false, false},
        {Version(2, 17, 0), true, true, true},    {Version(2, 38, 0), true, true, true},
        {Version(3, 0, 0), true, true, true},
    };
    for (const auto& row : rows) {
        // Every row fails on the same source lines, so the version goes into the failure text.
        const std::string version = row.version.toString().toStdString();
        EXPECT_EQ(config.kavrioProperty(afterLoad)->isValidForVersion(row.version), row.afterLoad) << version;
        EXPECT_EQ(config.kavrioProperty(beforeClose)->isValidForVersion(row.version), row.beforeClose) << version;
        EXPECT_EQ(config.kavrioProperty(period)->isValidForVersion(row.version), row.period) << version;
    }
    QStringList names;
    for (const KavrioProperty* property : config.getKavrioProperties())
        names << property->getName();
    // Comparing the whole list also fixes the order and fails when a further property appears.
    EXPECT_EQ(names, QStringList({afterLoad, beforeClose, period}));
}

TEST(ConfigData, ValuesAreStoredAndReadBackTyped)
{
    ConfigData config;
    EXPECT_EQ(config.getKavrioProperty(afterLoad), QVariant(QString()));
    EXPECT_EQ(config.getKavrioProperty(period), QVariant(500));
    // The setter returns the value as stored, converted to the property's type: the text "250"
    // comes back as the number 250.
    EXPECT_EQ(config.setKavrioProperty(period, QStringLiteral("250")), QVariant(250));
    // Text that is no number is stored as 0; neither the previous 250 nor the default 500
    // survives.
    EXPECT_EQ(config.setKavrioProperty(period, QStringLiteral("abc")), QVariant(0));
    EXPECT_EQ(config.getKavrioProperty(period), QVariant(0));
    const QString name = QStringLiteral("init.script");
    EXPECT_EQ(config.setKavrioProperty(afterLoad, name), QVariant(name));
    // An unknown name gives an invalid QVariant from setter and getter alike.
    EXPECT_FALSE(config.setKavrioProperty(QStringLiteral("unknown"), 1).isValid());
    EXPECT_FALSE(config.getKavrioProperty(QStringLiteral("unknown")).isValid());

    // The root's template makes each new item through clone().
    std::unique_ptr<AbstractTreeItem> copy(config.clone());
    ASSERT_NE(dynamic_cast<ConfigData*>(copy.get()), nullptr);
    EXPECT_EQ(copy->getKavrioProperty(afterLoad), QVariant(QStringLiteral("init.script")));
    // 0 is left from the "abc" above, so the clone carries the current values and not the
    // defaults.
    EXPECT_EQ(copy->getKavrioProperty(period), QVariant(0));
    EXPECT_EQ(copy->getObjectType(), "config");
    EXPECT_EQ(copy->getElementName(), "config");
    EXPECT_TRUE(copy->isManaged());
}

TEST(ConfigData, AttributesSurviveExportAndImport)
{
    ConfigData config;
    // Properties still at their defaults are not written, which leaves the bare element.
    EXPECT_EQ(config.exportToText(Version(2, 38, 0)), "<config/>");
    config.setKavrioProperty(afterLoad, QStringLiteral("scripts/init.script"));
    config.setKavrioProperty(beforeClose, QStringLiteral("/opt/x/stop.script"));
    config.setKavrioProperty(period, 100);
    const QString text = config.exportToText(Version(2, 38, 0));
    // The exact text pins the attribute order as well as the values.
    EXPECT_EQ(text, R"(<config after-configuration-load="scripts/init.script" )"
                    R"(before-configuration-close="/opt/x/stop.script" update-timer-period="100"/>)");

    QDomDocument document;
    ASSERT_TRUE(document.setContent(text));
    ConfigData current;
    EXPECT_TRUE(current.importProperties(document.documentElement(), Version(2, 38, 0)));
    for (const QString& name : {afterLoad, beforeClose, period})
        EXPECT_EQ(current.getKavrioProperty(name), config.getKavrioProperty(name)) << name.toStdString();

    // A 2.12 file knows only the after-load script; the rest keeps its default.
    ConfigData old;
    // The document still holds all three attributes. Read as 2.12 the two that begin with 2.17 are
    // passed over, so the period stays 500 although the text says 100.
    EXPECT_TRUE(old.importProperties(document.documentElement(), Version(2, 12, 0)));
    EXPECT_EQ(old.getKavrioProperty(afterLoad), QVariant(QStringLiteral("scripts/init.script")));
    EXPECT_EQ(old.getKavrioProperty(beforeClose), QVariant(QString()));
    EXPECT_EQ(old.getKavrioProperty(period), QVariant(500));
}

TEST_F(ConfigDataScripts, RelativeAndAbsoluteScriptsRunUpToTheFirstZeroByte)
{
    // The explicit length carries the text past its zero byte: 5 bytes of the first line, 2 for
    // the accented letter in UTF-8, the zero, and 5 of the second line make 13. Without it the
    // array would end at the zero and the cut would not be tested.
    writeFile(folder.filePath("init.script"), QByteArray("u8=1\n\xC3\xA9\0u8=2\n", 13));
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString absolute = writeFile(elsewhere.filePath("stop.script"), "u8=3\n");

    config.setKavrioProperty(afterLoad, QStringLiteral("init.script"));
    config.setKavrioProperty(beforeClose, absolute);
    config.executeAfterLoadScript();
    EXPECT_EQ(scripts, QStringList({QString::fromUtf8("u8=1\n\xC3\xA9")}));
    config.executeBeforeCloseScript();
    // value() gives an empty string when no second script arrived, where an index would run out of
    // range.
    EXPECT_EQ(scripts.value(1), "u8=3\n");
    // The messages show the full path even for the script named relatively.
    EXPECT_EQ(messages.texts(QtInfoMsg),
              QStringList({"Executing after configuration load script '" + folder.filePath("init.script") + "'",
                           "Executing before configuration close script '" + absolute + "'"}));
    EXPECT_TRUE(messages.texts(QtCriticalMsg).isEmpty());

    // No script named: nothing at all.
    scripts.clear();
    messages.clear();
    config.setKavrioProperty(afterLoad, QString());
    config.executeAfterLoadScript();
    EXPECT_TRUE(scripts.isEmpty());
    EXPECT_TRUE(messages.texts().isEmpty());
}

// Nothing that is no regular file is read (a FIFO would block the program),
// and a relative name is never looked up from the root of the file system.
TEST_F(ConfigDataScripts, UnreadableScriptsAreReportedAndRunNothing)
{
    const QString fifo = folder.filePath("fifo.script");
    // Mode 0600 lets the owner read the FIFO, so its kind is what gets it refused and not its
    // permissions.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QDir(folder.path()).mkdir(QStringLiteral("folder.script"));

    const struct
    {
        // The name as set in the property, then the path expected in the message: relative names
        // appear below the project folder, absolute ones unchanged.
        QString name;
        QString reported;
    } rows[] = {
        {QStringLiteral("missing.script"), folder.filePath("missing.script")},
        {QStringLiteral("folder.script"), folder.filePath("folder.script")},
        {fifo, fifo},
        {QStringLiteral("/dev/null"), QStringLiteral("/dev/null")},
    };
    for (const auto& row : rows) {
        // Cleared for each row, since the check expects exactly one error.
        messages.clear();
        config.setKavrioProperty(beforeClose, row.name);
        config.executeBeforeCloseScript();
        EXPECT_EQ(messages.texts(QtCriticalMsg), QStringList({"Can't open file for read: '" + row.reported + "'"}))
            << row.name.toStdString();
    }

    // This item never gets a base path, so the error shows the name as written. It records into
    // the same list as the fixture's item, and the last check covers both.
    ConfigData unplaced;
    QObject::connect(&unplaced, &ConfigData::executeScript, [this](const QString& text) { scripts << text; });
    unplaced.setKavrioProperty(afterLoad, QStringLiteral("etc/passwd"));
    messages.clear();
    unplaced.executeAfterLoadScript();
    EXPECT_EQ(messages.texts(QtCriticalMsg), QStringList({"Can't open file for read: 'etc/passwd'"}));
    EXPECT_TRUE(scripts.isEmpty());
}

// A project written on Windows names its scripts with "\" between folders:
// they run and move with the project, and the name stays as written.
TEST_F(ConfigDataScripts, WindowsFolderSeparatorsReadAsSlashes)
{
    writeFile(folder.filePath("scripts/init.script"), "init");
    const QString name = QStringLiteral("scripts\\init.script");
    config.setKavrioProperty(afterLoad, name);
    config.executeAfterLoadScript();
    EXPECT_EQ(scripts, QStringList({"init"}));
    EXPECT_TRUE(messages.texts(QtCriticalMsg).isEmpty());

    QTemporaryDir target;
    ASSERT_TRUE(target.isValid());
    // The copy lands under a real "scripts" folder in the target, not in a file with a backslash
    // in its name.
    config.setBasePath(target.path(), true);
    EXPECT_EQ(readFile(target.filePath("scripts/init.script")), "init");
    EXPECT_EQ(config.getKavrioProperty(afterLoad), QVariant(name));
}

TEST_F(ConfigDataScripts, MovingTheProjectCopiesRelativeScriptsOnly)
{
    writeFile(folder.filePath("scripts/init.script"), "init");
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString absolute = writeFile(elsewhere.filePath("stop.script"), "stop");
    config.setKavrioProperty(afterLoad, QStringLiteral("scripts/init.script"));
    config.setKavrioProperty(beforeClose, absolute);

    QTemporaryDir target;
    ASSERT_TRUE(target.isValid());
    // The names have to be set by now, because the move copies what the properties name at that
    // moment.
    config.setBasePath(target.path(), true);
    EXPECT_EQ(readFile(target.filePath("scripts/init.script")), "init");
    // "scripts" is the single entry, so the absolutely named stop.script was left where it was.
    EXPECT_EQ(QDir(target.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({"scripts"}));
    // The new folder is where the script now runs from.
    QFile::remove(folder.filePath("scripts/init.script"));
    config.executeAfterLoadScript();
    EXPECT_EQ(scripts, QStringList({"init"}));

    // Without a folder so far there is nothing of the project to copy: a
    // relative name is not taken from the root of the file system.
    ConfigData unplaced;
    unplaced.setKavrioProperty(afterLoad, QStringLiteral("etc/passwd"));
    QTemporaryDir fresh;
    ASSERT_TRUE(fresh.isValid());
    unplaced.setBasePath(fresh.path(), true);
    EXPECT_FALSE(QFileInfo::exists(fresh.filePath("etc/passwd")));
}

} // namespace
