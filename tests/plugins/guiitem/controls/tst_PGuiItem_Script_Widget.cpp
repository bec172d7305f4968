// The script item: what a click runs, the ".script" file behind the editor
// (read, written back only when the text stands for it, replaced whole),
// relative names and the project's folder, the messages of every failure,
// its rows, and its look.
#include "ControlsFixture.h"
#include "FileSizeLimit.h"

#include "KavrioProperty.h"
#include "KavrioProperty_RegexValidator.h"
#include "LogCapture.h"
#include "Plugin_GuiItem_Widget.h"
#include "QtPrinters.h"
#include "Version.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <ostream>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QPlainTextEdit* editor(Plugin_GuiItem_Widget* item)
{
    return item->findChild<QPlainTextEdit*>("__script");
}

QPushButton* button(Plugin_GuiItem_Widget* item, const char* name)
{
    return item->findChild<QPushButton*>(QString::fromLatin1(name));
}

QGroupBox* groupBox(Plugin_GuiItem_Widget* item)
{
    return item->findChild<QGroupBox*>();
}

// Key by key, as the user types at the cursor; keyClicks takes ASCII only.
void typeAtCursor(Plugin_GuiItem_Widget* item, const QString& text)
{
    for (const QChar character : text)
        QTest::sendKeyEvent(QTest::Click, editor(item), Qt::Key_unknown, QString(character), Qt::NoModifier);
}

// Replaces the whole text by typing.
void type(Plugin_GuiItem_Widget* item, const QString& text)
{
    editor(item)->selectAll();
    typeAtCursor(item, text);
}

class ScriptItem : public ControlsFixture
{
protected:
    void SetUp() override
    {
        ControlsFixture::SetUp();
        ASSERT_TRUE(folder.isValid());
        log.clear();
    }

    // A script item of a project in the temporary folder, reading `path`.
    Plugin_GuiItem_Widget* script(const QString& path = QString())
    {
        Plugin_GuiItem_Widget* item = create(QStringLiteral("script"));
        item->setBasePath(folder.path(), false);
        if (!path.isEmpty())
            item->setKavrioProperty(QStringLiteral("path"), path);
        return item;
    }
    // The same with editor and save button shown, in a window, so that the
    // user can type and click.
    Plugin_GuiItem_Widget* shownScript(const QString& path = QString())
    {
        Plugin_GuiItem_Widget* item = script(path);
        item->setKavrioProperty(QStringLiteral("script-visible"), true);
        item->setKavrioProperty(QStringLiteral("button-save-visible"), true);
        showInWindow({item})->resize(320, 200);
        return item;
    }

    QString file(const QString& name) const { return folder.filePath(name); }
    bool put(const QString& name, const QByteArray& bytes) const
    {
        QFile target(file(name));
        return target.open(QIODevice::WriteOnly) && target.write(bytes) == bytes.size();
    }
    QByteArray bytes(const QString& name) const
    {
        QFile source(file(name));
        return source.open(QIODevice::ReadOnly) ? source.readAll() : QByteArray("<missing>");
    }
    // The file's identity on disk: a file replaced by a new one has another.
    ino_t inode(const QString& name) const
    {
        struct stat status = {};
        return ::stat(QFile::encodeName(file(name)).constData(), &status) == 0 ? status.st_ino : 0;
    }
    QStringList errors() const { return log.texts(QvLog_Interface::Type_error); }

    QTemporaryDir folder;
    LogCapture log;
};

} // namespace

// --- Running ------------------------------------------------------------------------

TEST_F(ScriptItem, InlineScriptWinsElseTheEditorsTextWithItsEdits)
{
    ASSERT_TRUE(put("run.script", "u8=1\n"));
    Plugin_GuiItem_Widget* item = shownScript("run.script");
    QSignalSpy runs(item, &Plugin_GuiItem_Widget::executeScript);
    QPushButton* execute = button(item, "__execute");
    ASSERT_TRUE(execute && execute->isVisible());

    // The file's text, then with an edit that is not saved yet.
    QTest::mouseClick(execute, Qt::LeftButton);
    editor(item)->moveCursor(QTextCursor::End);
    typeAtCursor(item, "u8=2");
    QTest::mouseClick(execute, Qt::LeftButton);
    item->setKavrioProperty("inline-script", "s8=-1");
    QTest::mouseClick(execute, Qt::LeftButton);
    // Emptied, the editor's text counts again; an empty editor runs an
    // empty script.
    item->setKavrioProperty("inline-script", QString());
    editor(item)->clear();
    QTest::mouseClick(execute, Qt::LeftButton);

    ASSERT_EQ(runs.size(), 4);
    EXPECT_EQ(runs[0][0].toString(), "u8=1\n");
    EXPECT_EQ(runs[1][0].toString(), "u8=1\nu8=2");
    EXPECT_EQ(runs[2][0].toString(), "s8=-1");
    EXPECT_EQ(runs[3][0].toString(), QString());
    // Running writes no file.
    EXPECT_EQ(bytes("run.script"), "u8=1\n");
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
}

// --- Reading and writing the file -----------------------------------------------------

TEST_F(ScriptItem, SaveReplacesTheFileWholeAsUtf8)
{
    ASSERT_TRUE(put("long.script", "# a much longer script than the next one\nu8=1\nu8=2\n"));
    Plugin_GuiItem_Widget* item = shownScript("long.script");
    ASSERT_EQ(editor(item)->toPlainText(), "# a much longer script than the next one\nu8=1\nu8=2\n");
    const ino_t old = inode("long.script");

    type(item, QString::fromUtf8("text=\"\xC3\xA9t\xC3\xA9\""));
    QTest::mouseClick(button(item, "__save"), Qt::LeftButton);
    EXPECT_EQ(bytes("long.script"), "text=\"\xC3\xA9t\xC3\xA9\"");
    // A new file took the old one's place, so a write that breaks off would
    // have left the old script whole; nothing is left beside it.
    EXPECT_NE(inode("long.script"), old);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"long.script"});
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
}

// A save that stops short, as on a full disk, keeps the old script whole and
// says so; the edit stays in the editor, to be saved again.
TEST_F(ScriptItem, SaveThatStopsShortKeepsTheOldScript)
{
    ASSERT_TRUE(put("short.script", "u8=1\n"));
    Plugin_GuiItem_Widget* item = shownScript("short.script");
    type(item, QString(200, QLatin1Char('#')));
    {
        FileSizeLimit limit(64);
        ASSERT_TRUE(limit.active);
        QTest::mouseClick(button(item, "__save"), Qt::LeftButton);
    }
    EXPECT_EQ(bytes("short.script"), "u8=1\n");
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"short.script"});
    EXPECT_EQ(errors(), QStringList{"Can't opent file for write: '" + file("short.script") + "'"});
    EXPECT_TRUE(editor(item)->document()->isModified());
}

struct WriteBackCase
{
    const char* name;
    QByteArray original;
    // What happens between the load and the project's save.
    std::function<void(Plugin_GuiItem_Widget* item)> meanwhile;
    // The file after the save; empty: as it was.
    QByteArray written;
};

void PrintTo(const WriteBackCase& c, std::ostream* out)
{
    *out << c.name;
}

class ScriptWriteBack : public ScriptItem, public ::testing::WithParamInterface<WriteBackCase>
{
};

// The project's save writes the editor back only when its text stands for
// the file: read from it without loss, or edited since.
TEST_P(ScriptWriteBack, ProjectSaveWritesOnlyTextThatStandsForTheFile)
{
    const WriteBackCase& c = GetParam();
    ASSERT_TRUE(put("s.script", c.original));
    Plugin_GuiItem_Widget* item = shownScript("s.script");
    ASSERT_TRUE(item->wantsSaveEvent());
    if (c.meanwhile)
        c.meanwhile(item);
    log.clear();
    item->onSave();
    EXPECT_EQ(bytes("s.script"), c.written.isEmpty() ? c.original : c.written);
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScriptWriteBack,
    ::testing::Values(
        // Read and not edited: the text as read, which the editor alone would
        // turn into line feeds and plain spaces.
        WriteBackCase{"unedited", "u8=1\r\n# \xC2\xA0\r\n", nullptr, ""},
        // Written back: a change made to the file meanwhile is undone.
        WriteBackCase{"changedOutside", "u8=1\n",
                      [](Plugin_GuiItem_Widget* item) {
                          QFile target(item->getBasePath() + "/s.script");
                          ASSERT_TRUE(target.open(QIODevice::WriteOnly));
                          target.write("u8=9\n");
                      },
                      "u8=1\n"},
        WriteBackCase{"edited", "u8=1\n", [](Plugin_GuiItem_Widget* item) { type(item, "u8=2"); }, "u8=2"},
        // Not UTF-8 (Latin-1, a zero byte, a byte order mark): kept until
        // edited.
        WriteBackCase{"latin1", "# caf\xE9\nu8=1\n", nullptr, ""},
        WriteBackCase{"zeroByte", QByteArray("u8=1\n\0u8=2\n", 11), nullptr, ""},
        WriteBackCase{"byteOrderMark", "\xEF\xBB\xBFu8=1\n", nullptr, ""},
        WriteBackCase{"latin1Edited", "# caf\xE9\n",
                      [](Plugin_GuiItem_Widget* item) {
                          editor(item)->moveCursor(QTextCursor::End);
                          typeAtCursor(item, "u8=1");
                      },
                      "# caf\xEF\xBF\xBD\nu8=1"}),
    [](const ::testing::TestParamInfo<WriteBackCase>& info) { return std::string(info.param.name); });

// Text left from another file, or from before a failed load, never
// overwrites the file; text typed afterwards does.
TEST_F(ScriptItem, TextFromElsewhereIsNotWrittenBack)
{
    ASSERT_TRUE(put("a.script", "a=1\n"));
    ASSERT_TRUE(put("b.script", "b=1\n"));
    // Too long to be read: present, yet it fails to load.
    ASSERT_TRUE(put("big.script", "big=1\n"));
    ASSERT_TRUE(QFile::resize(file("big.script"), 16 * 1024 * 1024 + 1));
    Plugin_GuiItem_Widget* item = shownScript("a.script");
    const QByteArray big = bytes("big.script");

    item->setKavrioProperty("path", "big.script");
    EXPECT_EQ(editor(item)->toPlainText(), "a=1\n");
    item->onSave();
    EXPECT_EQ(bytes("big.script"), big);
    EXPECT_EQ(bytes("a.script"), "a=1\n");

    item->setKavrioProperty("path", "new.script");
    item->onSave();
    EXPECT_FALSE(QFileInfo::exists(file("new.script")));

    // Moved back, the file is read again and is its own once more.
    item->setKavrioProperty("path", "b.script");
    item->setKavrioProperty("path", "a.script");
    type(item, "a=2");
    item->setKavrioProperty("path", "b.script");
    EXPECT_EQ(editor(item)->toPlainText(), "b=1\n");
    item->onSave();
    EXPECT_EQ(bytes("a.script"), "a=1\n");
    EXPECT_EQ(bytes("b.script"), "b=1\n");

    // Typed after a failed load: the user's new script.
    item->setKavrioProperty("path", "new.script");
    type(item, "n=1");
    item->onSave();
    EXPECT_EQ(bytes("new.script"), "n=1");
}

struct MessageCase
{
    const char* name;
    // Prepares the folder; the path the item is then given.
    std::function<void(const QTemporaryDir& folder)> prepare;
    const char* path;
    // "%F" stands for the folder, "%N" for the item's name.
    const char* loadError;
    // Typed, then saved.
    const char* saveError;
};

void PrintTo(const MessageCase& c, std::ostream* out)
{
    *out << c.name;
}

class ScriptMessages : public ScriptItem, public ::testing::WithParamInterface<MessageCase>
{
};

// Every file that cannot be read or written is reported with the exact
// message, and the editor keeps its text. Only regular files are read or
// replaced: a FIFO would block the GUI, a device never end.
TEST_P(ScriptMessages, ExactMessagesAndTheEditorKeepsItsText)
{
    const MessageCase& c = GetParam();
    if (c.prepare)
        c.prepare(folder);
    ASSERT_TRUE(put("first.script", "u8=1\n"));
    Plugin_GuiItem_Widget* item = shownScript("first.script");
    item->setKavrioProperty("title", "Run");
    const auto expand = [&](const char* text) {
        return QString::fromLatin1(text).replace("%F", folder.path()).replace("%N", item->name());
    };
    log.clear();
    // What the path names, to be left as it is.
    const auto kind = [&] {
        const QFileInfo target(file(QString::fromLatin1(c.path)));
        return QStringList{QString::number(target.exists()), QString::number(target.isFile()),
                           QString::number(target.isSymLink()), QString::number(target.size())};
    };
    const QStringList before = kind();

    item->setKavrioProperty("path", QString::fromLatin1(c.path));
    EXPECT_EQ(item->getKavrioProperty("path"), c.path);
    EXPECT_EQ(errors(), QStringList{expand(c.loadError)});
    EXPECT_EQ(editor(item)->toPlainText(), "u8=1\n");

    log.clear();
    type(item, "u8=2");
    QTest::mouseClick(button(item, "__save"), Qt::LeftButton);
    EXPECT_EQ(errors(), QStringList{expand(c.saveError)});
    EXPECT_EQ(kind(), before);
    EXPECT_EQ(bytes("first.script"), "u8=1\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScriptMessages,
    ::testing::Values(
        MessageCase{"emptyPath", nullptr, "", "File path not set for 'Run'", "File path not set for 'Run'"},
        MessageCase{"missingFolder", nullptr, "none/x.script", "Can't open file for read: '%F/none/x.script'",
                    "Can't opent file for write: '%F/none/x.script'"},
        MessageCase{"fifo",
                    [](const QTemporaryDir& folder) {
                        ASSERT_EQ(mkfifo(QFile::encodeName(folder.filePath("fifo.script")).constData(), 0600), 0);
                    },
                    "fifo.script", "Can't open file for read: '%F/fifo.script'",
                    "Can't opent file for write: '%F/fifo.script'"},
        MessageCase{"device",
                    [](const QTemporaryDir& folder) {
                        ASSERT_TRUE(QFile::link("/dev/zero", folder.filePath("zero.script")));
                    },
                    "zero.script", "Can't open file for read: '%F/zero.script'",
                    "Can't opent file for write: '%F/zero.script'"},
        MessageCase{"folder", [](const QTemporaryDir& folder) { ASSERT_TRUE(QDir(folder.path()).mkdir("d.script")); },
                    "d.script", "Can't open file for read: '%F/d.script'",
                    "Can't opent file for write: '%F/d.script'"},
        // Project files bypass the editor's validator: a file of another kind
        // is neither read nor written.
        MessageCase{"notAScript",
                    [](const QTemporaryDir& folder) {
                        QFile notes(folder.filePath("notes.txt"));
                        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
                        notes.write("keep\n");
                    },
                    "notes.txt",
                    "Path 'notes.txt' of '%N' does not end in '.script', the file is neither read nor written",
                    "Path 'notes.txt' of '%N' does not end in '.script', the file is neither read nor written"}),
    [](const ::testing::TestParamInfo<MessageCase>& info) { return std::string(info.param.name); });

// A project written on Windows names its script with "\" between folders.
TEST_F(ScriptItem, WindowsFolderSeparatorsReadAsSlashes)
{
    ASSERT_TRUE(QDir(folder.path()).mkdir("sub"));
    ASSERT_TRUE(put("sub/rel.script", "here=1\n"));
    Plugin_GuiItem_Widget* item = create("script");
    item->setBasePath(folder.path(), false);
    item->setKavrioProperty("path", "sub\\rel.script");
    EXPECT_EQ(editor(item)->toPlainText(), "here=1\n");
    EXPECT_EQ(item->getKavrioProperty("path"), "sub\\rel.script");
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
}

// A relative name is read once the project's folder is known, and from the
// new folder when another is handed over.
TEST_F(ScriptItem, RelativePathFollowsTheKnownFolder)
{
    ASSERT_TRUE(put("rel.script", "here=1\n"));
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    {
        QFile target(other.filePath("rel.script"));
        ASSERT_TRUE(target.open(QIODevice::WriteOnly));
        target.write("there=1\n");
    }
    // As a project's properties may arrive: before the folder.
    Plugin_GuiItem_Widget* item = create("script");
    item->setKavrioProperty("path", "rel.script");
    EXPECT_EQ(editor(item)->toPlainText(), QString());
    item->onSave();
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();

    item->setBasePath(folder.path(), false);
    EXPECT_EQ(editor(item)->toPlainText(), "here=1\n");
    EXPECT_EQ(item->getKavrioProperty("path"), "rel.script");
    // The same folder or the same value again reads nothing.
    ASSERT_TRUE(put("rel.script", "changed=1\n"));
    item->setBasePath(folder.path(), false);
    item->setKavrioProperty("path", "rel.script");
    EXPECT_EQ(editor(item)->toPlainText(), "here=1\n");

    item->setBasePath(other.path(), false);
    EXPECT_EQ(editor(item)->toPlainText(), "there=1\n");
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();

    // An absolute name stays where it is.
    item->setKavrioProperty("path", file("rel.script"));
    EXPECT_EQ(editor(item)->toPlainText(), "changed=1\n");
    item->setBasePath(other.path() + "/nowhere", false);
    EXPECT_EQ(editor(item)->toPlainText(), "changed=1\n");
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
}

// A project saved to another folder takes its script along, byte for byte,
// also one that is not UTF-8; the text then stands for the copy.
TEST_F(ScriptItem, MovedProjectTakesItsScriptAlong)
{
    QTemporaryDir moved;
    ASSERT_TRUE(moved.isValid());
    for (const QByteArray& original : {QByteArray("u8=1\n"), QByteArray("# caf\xE9\n")}) {
        SCOPED_TRACE(original.toStdString());
        ASSERT_TRUE(put("m.script", original));
        QFile::remove(moved.filePath("m.script"));
        Plugin_GuiItem_Widget* item = script("m.script");
        item->setBasePath(moved.path(), true);
        item->onSave();
        QFile copy(moved.filePath("m.script"));
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), original);
        EXPECT_EQ(bytes("m.script"), original);
    }
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
}

// --- Rows ---------------------------------------------------------------------------

TEST_F(ScriptItem, OwnRowsAndTheirDefaults)
{
    Plugin_GuiItem_Widget* item = script();
    const struct
    {
        const char* name;
        KavrioProperty::InputType input;
        const char* defaultValue;
        bool omitIfDefault;
        KavrioProperty::StorageType storage;
        QVariant value;
    } rows[] = {
        {"path", KavrioProperty::InputType_lineEdit, "", true, KavrioProperty::StorageType_cdata, QString()},
        {"inline-script", KavrioProperty::InputType_lineEdit, "", false, KavrioProperty::StorageType_cdata,
         QString()},
        {"button-execute-title", KavrioProperty::InputType_lineEdit, "Execute", false,
         KavrioProperty::StorageType_cdata, QStringLiteral("Execute")},
        {"button-execute-visible", KavrioProperty::InputType_checkBox, "true", false,
         KavrioProperty::StorageType_attribute, true},
        {"button-save-visible", KavrioProperty::InputType_checkBox, "false", false,
         KavrioProperty::StorageType_attribute, false},
        {"script-visible", KavrioProperty::InputType_checkBox, "false", false, KavrioProperty::StorageType_attribute,
         false},
    };
    const QList<KavrioProperty*>& properties = item->getKavrioProperties();
    const int first = properties.size() - int(sizeof(rows) / sizeof(rows[0]));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const int index = int(&row - rows);
        const KavrioProperty* property = properties.value(first + index);
        ASSERT_NE(property, nullptr);
        EXPECT_EQ(property->getName(), row.name);
        EXPECT_EQ(property->getInputType(), row.input);
        EXPECT_EQ(property->getDefaultValue(), row.defaultValue);
        EXPECT_EQ(property->isOmitIfDefault(), row.omitIfDefault);
        EXPECT_EQ(property->getStorageType(), row.storage);
        EXPECT_TRUE(property->isEnabled());
        EXPECT_FALSE(property->getDocText().isEmpty());
        EXPECT_EQ(item->getKavrioProperty(row.name), row.value);
    }
    EXPECT_FALSE(item->kavrioProperty("inline-script")->isValidForVersion(Version(2, 16, 0)));
    EXPECT_TRUE(item->kavrioProperty("inline-script")->isValidForVersion(Version(2, 17, 0)));
    // The editor's check; project files bypass it (see the messages).
    QValidator* validator = item->kavrioProperty("path")->getValidator();
    ASSERT_NE(validator, nullptr);
    int at = 0;
    for (QString accepted : {"a.script", "C:/x/b.script", ""})
        EXPECT_EQ(validator->validate(accepted, at), QValidator::Acceptable) << accepted.toStdString();
    QString refused = "notes.txt";
    EXPECT_NE(validator->validate(refused, at), QValidator::Acceptable);

    const KavrioProperty* layout = item->kavrioProperty("layout");
    EXPECT_TRUE(layout->isEnabled());
    EXPECT_EQ(layout->getOptions().keys(), (QStringList{"horizontal", "vertical"}));
    EXPECT_TRUE(item->hasScriptRelay());
    EXPECT_FALSE(item->acceptsTreeItemChilds());

    // A copy, as the workbench makes items, has the same settings.
    item->setKavrioProperty("inline-script", "u8=1");
    item->setKavrioProperty("button-execute-title", "Go");
    Plugin_GuiItem_Widget* copy = item->clone();
    ASSERT_NE(copy, nullptr);
    items.append(copy);
    EXPECT_EQ(copy->getKavrioProperty("inline-script"), "u8=1");
    EXPECT_EQ(button(copy, "__execute")->text(), "Go");
}

// The help page documents the item and the script language, section by
// section in this order, with the syntax texts as the language has them.
TEST_F(ScriptItem, HelpPageHasItsSectionsInOrder)
{
    QFile page(script()->getDocMainPath());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(page.readAll());
    const QStringList expected{
        "<h2>Behaviour</h2>",
        "The script is automatically saved when the Kavrio configuration is saved.",
        "<h2>Script syntax</h2>",
        "<h3>Execute a command</h3>",
        "Syntax: {run:reset.gui}",
        "Syntax: {run:show.connection.ui}",
        "Syntax: {openProject:#&lt;path&gt;}",
        "Syntax: {loadStyleSheet:#&lt;path&gt;}",
        "{loadStyleSheet:blue}",
        "{loadStyleSheet:myStyleSheed.qss}",
        "{loadStyleSheet:R:/kavrio/stylesheet-blue.qss}",
        "<h3>Run a script file</h3>",
        "Syntax: {script:&lt;filename&gt;}",
        "[a-zA-Z0-9_.]+",
        "<h3>Set a widget property</h3>",
        "Syntax: {guiById:&lt;id&gt;:&lt;property&gt;=&lt;value&gt;}",
        "<h3>Add a comment line or empty line</h3>",
        "Syntax: #&lt;comment&gt;",
        "<h3>Set a signal value</h3>",
        "<h3>Set a signal property</h3>",
        "<h2>Properties</h2>",
        "${properties}",
    };
    int from = 0;
    for (const QString& part : expected) {
        const int at = text.indexOf(part, from);
        EXPECT_GE(at, 0) << "missing or out of order: " << part.toStdString();
        if (at >= 0)
            from = at + part.size();
    }
}

// --- Look ---------------------------------------------------------------------------

// The default item looks like a group box titled with the item's title that
// holds one "Execute" button, pixel for pixel.
TEST_F(ScriptItem, DefaultLookIsATitledGroupBoxWithOnlyExecute)
{
    Plugin_GuiItem_Widget* item = script();
    item->setKavrioProperty("title", "Pumps");

    // The same of plain Qt widgets, laid out as the items lay out.
    QFrame reference;
    auto* outer = new QBoxLayout(QBoxLayout::LeftToRight, &reference);
    auto* frame = new QGroupBox(QStringLiteral("Pumps"));
    auto* inner = new QBoxLayout(QBoxLayout::TopToBottom, frame);
    inner->addWidget(new QPushButton(QStringLiteral("Execute")));
    for (QBoxLayout* layout : {outer, inner}) {
        layout->setSpacing(1);
        layout->setContentsMargins(1, 1, 1, 1);
    }
    outer->addWidget(frame);

    showInWindow({item, &reference})->resize(240, 160);
    QApplication::processEvents();
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    QApplication::processEvents();

    EXPECT_EQ(groupBox(item)->title(), "Pumps");
    QStringList shown;
    for (QWidget* child : groupBox(item)->findChildren<QWidget*>())
        if (child->isVisible())
            shown << child->objectName();
    EXPECT_EQ(shown, QStringList{"__execute"});
    EXPECT_EQ(button(item, "__execute")->text(), "Execute");

    ASSERT_EQ(item->size(), reference.size());
    const QImage picture = item->grab().toImage();
    EXPECT_FALSE(picture.isNull());
    EXPECT_TRUE(picture == reference.grab().toImage());
}

struct LayoutCase
{
    // Empty: the layout of a new item.
    const char* layout;
    bool sideBySide;
};

class ScriptLayout : public ScriptItem, public ::testing::WithParamInterface<LayoutCase>
{
};

TEST_P(ScriptLayout, EditorAndButtonsFollowTheLayout)
{
    Plugin_GuiItem_Widget* item = shownScript();
    if (*GetParam().layout)
        item->setKavrioProperty("layout", QString::fromLatin1(GetParam().layout));
    EXPECT_EQ(item->getKavrioProperty("layout"), GetParam().sideBySide ? "horizontal" : "vertical");
    QApplication::processEvents();
    const QList<QWidget*> parts{editor(item), button(item, "__execute"), button(item, "__save")};
    for (int i = 1; i < parts.size(); ++i) {
        SCOPED_TRACE(i);
        const QRect before = parts[i - 1]->geometry();
        const QRect now = parts[i]->geometry();
        ASSERT_TRUE(parts[i]->isVisible());
        if (GetParam().sideBySide) {
            EXPECT_GT(now.left(), before.right());
        } else {
            EXPECT_GT(now.top(), before.bottom());
            EXPECT_EQ(now.left(), before.left());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, ScriptLayout,
                         ::testing::Values(LayoutCase{"", false}, LayoutCase{"vertical", false},
                                           LayoutCase{"horizontal", true}));
