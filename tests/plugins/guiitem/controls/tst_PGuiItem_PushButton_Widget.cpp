// The push button: real clicks write the click value or the check state to
// data-out after clicked(); received values set a checkable button's state
// and text, coalesced to the screen; "checkable" read as a boolean; "image"
// loaded from the project folder, with its errors; its own property rows.
#include "ControlsFixture.h"

#include "DataItem.h"
#include "KavrioProperty.h"
#include "LogCapture.h"
#include "PluginInterface_GuiItem.h"
#include "Plugin_GuiItem_Widget.h"
#include "SignalFixtures.h"
#include "Signal_PortIn.h"
#include "Signal_PortOwnerDummy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <sys/stat.h>

namespace {

// Gives the bit pattern of a float, widened to 64 bits with the upper half zero: 1.0f becomes
// 0x3F800000, not 1. The copy through memcpy avoids reading a float through an integer pointer,
// which the language leaves undefined.
quint64 floatBits(float value)
{
    quint32 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Base of the push button tests. A test builds its item with buttonItem(), binds it, shows it,
// then calls readFrom() before the click whose write it wants to see, since takeWritten() looks at
// this one reader.
class PushButtonItem : public ControlsFixture
{
protected:
    // The reader's input goes first, so that the base class cleans up with the reader no longer
    // connected to a signal.
    void TearDown() override
    {
        reader.disconnectInput(nullptr);
        ControlsFixture::TearDown();
    }

    // Sets the properties one at a time in list order on a new item. The item is neither bound to
    // a signal nor shown; tests that click with the mouse call showInWindow() first.
    Plugin_GuiItem_Widget* buttonItem(const QList<QPair<const char*, const char*>>& properties = {})
    {
        Plugin_GuiItem_Widget* item = create(QStringLiteral("pushButton"));
        for (const auto& property : properties)
            item->setKavrioProperty(QString::fromLatin1(property.first), QString::fromUtf8(property.second));
        return item;
    }
    // Looks the inner button up by its object name. The result is null if no such child exists,
    // and the callers use it unchecked.
    static QPushButton* button(Plugin_GuiItem_Widget* item) { return item->findChild<QPushButton*>("__pushButton"); }
    // Press and release are delivered before this returns, so the checks after it need no waiting
    // for the click's own effects.
    static void click(Plugin_GuiItem_Widget* item) { QTest::mouseClick(button(item), Qt::LeftButton); }

    // Reads what the item writes: the latest value waits in its port.
    void readFrom(const char* path) { ASSERT_TRUE(reader.connectInput(signal(QString::fromLatin1(path)))); }
    // The value written since the last look, if any.
    bool takeWritten(Signal_Data& data)
    {
        // On false, data keeps what it held before, so callers assert the result before they look
        // at data.
        if (!reader.inPort()->getValue())
            return false;
        data = reader.inPort()->value;
        return true;
    }

    Signal_PortOwnerDummy reader{QStringLiteral("reader")};
    // Collects messages from the fixture's construction on. Tests that compare messages clear it
    // just before the action they are about.
    LogCapture log;
};

// One row for a button that is not checkable. In onClick, parts are separated by "|":
// "{reset.gui}|var=go" holds an action and the click value "go", and only the latter is expected
// in the signal.
struct PlainClickCase
{
    const char* name;
    const char* onClick;
    bool withOutput;
    // Null: nothing is written.
    const char* written;
};

class PushButtonPlainClick : public PushButtonItem, public ::testing::WithParamInterface<PlainClickCase>
{
};

} // namespace

TEST_P(PushButtonPlainClick, ClickedFirstThenTheClickValueAsOneByteArray)
{
    const PlainClickCase& c = GetParam();
    Plugin_GuiItem_Widget* item = buttonItem({{"title", "Send"}, {"on-click", c.onClick}});
    // Without this binding the reader still listens to "text", so a write that should not happen
    // would be noticed.
    if (c.withOutput)
        bind(item, QString(), "text");
    showInWindow({item});
    readFrom("text");
    int clicks = 0;
    bool writtenBeforeClicked = false;
    // Peeks at the port's flag from inside the signal and leaves the value for takeWritten(). A
    // flag already set here would mean that the write came before clicked().
    QObject::connect(item, &Plugin_GuiItem_Widget::clicked, [&] {
        ++clicks;
        writtenBeforeClicked = reader.inPort()->newValue;
    });
    log.clear();

    click(item);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(writtenBeforeClicked);
    Signal_Data data;
    const bool written = takeWritten(data);
    // Fatal on a mismatch, because the checks further down read data, which is filled only if
    // something was written.
    ASSERT_EQ(written, c.written != nullptr);
    const QStringList debugLines = log.texts(QvLog_Interface::Type_debug);
    if (!written) {
        // A click that writes nothing must not log a click value either.
        EXPECT_TRUE(debugLines.isEmpty()) << debugLines.join('\n').toStdString();
        return;
    }
    // "42" in one value: two writes would leave only the last byte.
    EXPECT_EQ(data.bytes(), QByteArray(c.written));
    EXPECT_FALSE(data.isScalar());
    // The whole list is compared, so a second debug line fails as well as a wrong text. For the
    // first case the line ends in "click value: 42".
    EXPECT_EQ(debugLines, QStringList("PGuiItem_PushButton_Widget::onClick():click value: " + QString(c.written)));
    // A plain button stays plain.
    EXPECT_FALSE(button(item)->isChecked());
    EXPECT_EQ(item->getValue(), "false");
    EXPECT_EQ(button(item)->text(), "Send");
}

// The last three rows write nothing, each for another reason: an empty on-click, an on-click
// without a "var=" part, and an item without an output signal. The row names become part of the
// test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, PushButtonPlainClick,
    ::testing::Values(PlainClickCase{"ClickValue42", "var=42", true, "42"},
                      PlainClickCase{"ClickValueBesideAnAction", "{reset.gui}|var=go", true, "go"},
                      PlainClickCase{"EmptyClickValue", "", true, nullptr},
                      PlainClickCase{"ActionOnly", "{reset.gui}", true, nullptr},
                      PlainClickCase{"NoOutput", "var=42", false, nullptr}),
    [](const ::testing::TestParamInfo<PlainClickCase>& info) { return std::string(info.param.name); });

// What a checkable button should write for each state. on and off are compared with the raw 64-bit
// value of the record, hence floatBits() for "f"; for a signal that is not scalar they are not
// looked at.
struct CheckedWriteCase
{
    const char* signal;
    bool scalar;
    quint64 on;
    quint64 off;
};

// One button per signal type, all in one window. Each is clicked twice, and after each click the
// button, getValue(), the title and the written record must agree.
TEST_F(PushButtonItem, CheckableClicksWriteTheStateInTheSignalsType)
{
    const QList<CheckedWriteCase> cases{
        {"u8", true, 1, 0},
        {"s16", true, 1, 0},
        {"f", true, floatBits(1.0f), floatBits(0.0f)},
        // A char port leaves the record as it is: an empty byte array.
        {"text", false, 0, 0},
    };
    QList<QWidget*> widgets;
    QList<Plugin_GuiItem_Widget*> buttons;
    for (const CheckedWriteCase& c : cases) {
        Plugin_GuiItem_Widget* item = buttonItem({{"checkable", "true"}, {"title", "On"}, {"title-off", "Off"}});
        bind(item, QString(), QString::fromLatin1(c.signal));
        buttons << item;
        widgets << item;
    }
    showInWindow(widgets);
    for (int i = 0; i < cases.size(); ++i) {
        const CheckedWriteCase& c = cases[i];
        SCOPED_TRACE(c.signal);
        Plugin_GuiItem_Widget* item = buttons[i];
        // The single reader moves on to this row's signal, so what it takes below comes from this
        // row's button.
        readFrom(c.signal);
        // A new button starts unchecked, so the first click must give true and the second false.
        for (const bool on : {true, false}) {
            click(item);
            EXPECT_EQ(button(item)->isChecked(), on);
            EXPECT_EQ(item->getValue(), on ? "true" : "false");
            EXPECT_EQ(button(item)->text(), on ? "On" : "Off");
            Signal_Data data;
            // A record must arrive for the char signal too; only its content is empty.
            ASSERT_TRUE(takeWritten(data));
            EXPECT_EQ(data.isScalar(), c.scalar);
            if (c.scalar)
                EXPECT_EQ(data.value(), on ? c.on : c.off);
            else
                EXPECT_TRUE(data.bytes().isEmpty());
        }
    }
}

// With no signal bound, the check state follows the clicks but title-off is not applied: after on
// and off again the text is still "On". The value "1" also shows that checkable takes more than
// the word "true".
TEST_F(PushButtonItem, CheckableWithoutOutputTogglesButKeepsItsText)
{
    Plugin_GuiItem_Widget* item = buttonItem({{"checkable", "1"}, {"title", "On"}, {"title-off", "Off"}});
    showInWindow({item});
    int clicks = 0;
    QObject::connect(item, &Plugin_GuiItem_Widget::clicked, [&] { ++clicks; });
    click(item);
    EXPECT_TRUE(button(item)->isChecked());
    click(item);
    EXPECT_FALSE(button(item)->isChecked());
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(button(item)->text(), "On");
}

struct IncomingCase
{
    const char* signal;
    const char* value;
    bool checked;
};

// One sequence, every value flipping the state: an item that ignored a value
// would be caught by the next row.
TEST_F(PushButtonItem, IncomingValuesSetStateAndTextOfACheckableButtonOnly)
{
    // Values where a careless cast to boolean goes wrong: 0.25 would become 0 through an integer,
    // -1 is not greater than zero, and -9223372036854775808 has only bit 63 set, so its lower 32
    // bits are all zero. All three must count as true.
    const QList<IncomingCase> sequence{{"u8", "7", true},   {"u8", "0", false},   {"s8", "-1", true},
                                       {"f", "0.0", false}, {"f", "0.25", true}, {"u64", "0", false},
                                       {"s64", "-9223372036854775808", true}};
    for (const bool withTitleOff : {true, false}) {
        SCOPED_TRACE(withTitleOff ? "with title-off" : "without title-off");
        QList<QPair<const char*, const char*>> properties{{"checkable", "true"}, {"title", "Pump"}};
        if (withTitleOff)
            properties << QPair<const char*, const char*>("title-off", "Pump off");
        Plugin_GuiItem_Widget* item = buttonItem(properties);
        // A button that is not checkable gets the same signals and values, and must keep its state
        // and text throughout.
        Plugin_GuiItem_Widget* plain = buttonItem({{"title", "Plain"}});
        for (const IncomingCase& c : sequence) {
            SCOPED_TRACE(std::string(c.signal) + " " + c.value);
            bind(item, QString::fromLatin1(c.signal), QString());
            bind(plain, QString::fromLatin1(c.signal), QString());
            write(QString::fromLatin1(c.signal), QString::fromLatin1(c.value));
            // Checked before any waiting: getValue() follows the signal at once, while the button
            // itself changes only when the event loop runs, hence the wait on the next line.
            EXPECT_EQ(item->getValue(), c.checked ? "true" : "false");
            EXPECT_TRUE(waitFor([&] { return button(item)->isChecked() == c.checked; }));
            // The || binds tighter than the ?:, so "Pump off" is expected only for an unchecked
            // button that has a title-off. Unchecked without one, the text stays "Pump".
            EXPECT_EQ(button(item)->text(), c.checked || !withTitleOff ? "Pump" : "Pump off");
            EXPECT_FALSE(button(plain)->isChecked());
            EXPECT_EQ(plain->getValue(), "false");
            EXPECT_EQ(button(plain)->text(), "Plain");
        }
    }
}

TEST_F(PushButtonItem, ByteArraysAndResetsOfACharSignalChangeNothing)
{
    Plugin_GuiItem_Widget* item = buttonItem({{"checkable", "true"}, {"title", "On"}, {"title-off", "Off"}});
    bind(item, "u8", QString());
    write("u8", "1");
    // The button must be seen checked first; both byte arrays written below would then show a
    // change if they were read as zero.
    ASSERT_TRUE(waitFor([&] { return button(item)->isChecked(); }));
    bind(item, "text", QString());
    // The length is given because a plain string literal would end at its first zero byte and
    // arrive empty.
    writeBytes("text", QByteArray("\0\0", 2));
    writeBytes("text", "0");
    signal("text")->reset();
    // There is no change to wait for, so pending updates get their chance to run before the state
    // is checked.
    settle();
    EXPECT_TRUE(button(item)->isChecked());
    EXPECT_EQ(button(item)->text(), "On");
}

TEST_F(PushButtonItem, ResetShowsTheSignalsDefault)
{
    Plugin_GuiItem_Widget* item = buttonItem({{"checkable", "true"}});
    bind(item, "u16", QString());
    write("u16", "1");
    ASSERT_TRUE(waitFor([&] { return button(item)->isChecked(); }));
    // Back to unchecked, so that only the default 7, which casts to true, can check the button
    // again after the reset.
    write("u16", "0");
    ASSERT_TRUE(waitFor([&] { return !button(item)->isChecked(); }));
    // u16 holds 7 by default.
    signal("u16")->reset();
    EXPECT_TRUE(waitFor([&] { return button(item)->isChecked(); }));
}

TEST_F(PushButtonItem, CheckableIsReadAsABoolean)
{
    // Anything but "", "0" and "false" in any case is true.
    const QList<QPair<const char*, bool>> cases{{"true", true},  {"abc", true},    {"no", true},   {"2", true},
                                                {"TRUE", true},  {"", false},      {"0", false},   {"false", false},
                                                {"FaLsE", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        Plugin_GuiItem_Widget* item = buttonItem();
        // From the other state, so that a value that changed nothing shows.
        if (!c.second)
            item->setKavrioProperty("checkable", "true");
        // The setter answers with the value as it was understood, not with the text: "no" comes
        // back as the boolean true.
        EXPECT_EQ(item->setKavrioProperty("checkable", QString::fromLatin1(c.first)), QVariant(c.second));
        EXPECT_EQ(button(item)->isCheckable(), c.second);
        EXPECT_EQ(item->getKavrioProperty("checkable"), QVariant(c.second));
    }
}

TEST_F(PushButtonItem, BurstOfValuesShowsTheLastAndAClickOutrunsOneNotYetShown)
{
    Plugin_GuiItem_Widget* item = buttonItem({{"checkable", "true"}, {"title", "On"}, {"title-off", "Off"}});
    // One signal both ways: the item's own writes do not come back to it.
    bind(item, "u8", "u8");
    showInWindow({item});
    write("u8", "0");
    // Waits for the text and not for the check state: a new button is already unchecked, so that
    // condition would hold before the value had been shown.
    ASSERT_TRUE(waitFor([&] { return button(item)->text() == "Off"; }));
    // Before the event loop runs: getValue() follows every value, the
    // screen shows the last one after one refresh.
    for (int value = 1; value <= 301; ++value) {
        // Alternates 1, 0, 1 and so on. The last value, 301, is odd, so the burst ends on 1 and
        // the button must end up checked.
        write("u8", QString::number(value & 1));
        EXPECT_EQ(item->getValue(), value & 1 ? "true" : "false");
    }
    // No event has been processed since the burst began, so the screen still shows the 0 from
    // before it.
    EXPECT_FALSE(button(item)->isChecked());
    EXPECT_TRUE(waitFor([&] { return button(item)->isChecked(); }));
    EXPECT_EQ(button(item)->text(), "On");

    // A value still on its way when the user clicks is older than the
    // click: the user's choice stays on screen and in the signal.
    readFrom("u8");
    for (const bool shown : {true, false}) {
        // The value equals what the screen shows, so the click moves away from it. With the button
        // checked, "1" is written, the click unchecks it and writes 0; a late refresh of the "1"
        // would wrongly check it again.
        write("u8", shown ? "1" : "0");
        click(item);
        // Lets a refresh still pending from the write run, which is the moment it could undo the
        // click.
        settle();
        EXPECT_EQ(button(item)->isChecked(), !shown);
        EXPECT_EQ(item->getValue(), shown ? "false" : "true");
        Signal_Data data;
        ASSERT_TRUE(takeWritten(data));
        // The port received both the test's value and the click's, and keeps the later one: 0 in
        // the first round, 1 in the second.
        EXPECT_EQ(data.value(), shown ? 0u : 1u);
    }
}

TEST_F(PushButtonItem, OwnRowsComeAfterTheCommonOnesAndTravelWithACopy)
{
    Plugin_GuiItem_Widget* item = buttonItem();
    QStringList names;
    for (const KavrioProperty* property : item->getKavrioProperties())
        names << property->getName();
    // 26 common rows and 3 of its own. The count is fatal because the next check cuts the list at
    // index 26; a new common row means changing both numbers.
    ASSERT_EQ(names.size(), 29);
    EXPECT_EQ(names.mid(26), (QStringList{"image", "checkable", "title-off"}));
    EXPECT_TRUE(item->isKavrioPropertyEnabled("on-click"));
    EXPECT_FALSE(item->isKavrioPropertyEnabled("format"));
    // The button shows the title on itself, so there must be no separate label for the title or
    // the unit.
    EXPECT_EQ(item->findChild<QLabel*>("__title"), nullptr);
    EXPECT_EQ(item->findChild<QLabel*>("__unit"), nullptr);

    const KavrioProperty* image = item->kavrioProperty("image");
    EXPECT_EQ(image->getInputType(), KavrioProperty::InputType_lineEdit);
    EXPECT_EQ(image->getStorageType(), KavrioProperty::StorageType_cdata);
    EXPECT_NE(image->getValidator(), nullptr);
    EXPECT_EQ(image->getDocText(), "Specifies the path to the image to be displayed on the buttonThe path must either "
                                   "be an absolute path, or relative to the directory containing the configuration "
                                   "file.");
    const KavrioProperty* checkable = item->kavrioProperty("checkable");
    EXPECT_EQ(checkable->getInputType(), KavrioProperty::InputType_checkBox);
    EXPECT_EQ(checkable->getDefaultValue(), "false");
    EXPECT_EQ(checkable->getStorageType(), KavrioProperty::StorageType_attribute);
    EXPECT_EQ(checkable->getDocText(), "Specifies if the button have a state.<br/>If enabled, the button can display "
                                       "different title depending on the signal value casted to boolean.");
    const KavrioProperty* titleOff = item->kavrioProperty("title-off");
    EXPECT_EQ(titleOff->getStorageType(), KavrioProperty::StorageType_cdata);
    EXPECT_EQ(titleOff->getDocText(),
              "If checkable is enabled, title to be displayed when the signal value casted to boolean is false");
    // All three rows are optional and are left out of a saved project while they hold their
    // default.
    for (const KavrioProperty* row : {image, checkable, titleOff}) {
        EXPECT_FALSE(row->isMandatory()) << row->getName().toStdString();
        EXPECT_TRUE(row->isOmitIfDefault()) << row->getName().toStdString();
    }

    item->setKavrioProperty("checkable", "true");
    item->setKavrioProperty("title-off", "Stopped");
    item->setKavrioProperty("title", "Running");
    item->setKavrioProperty("on-click", "var=7");
    Plugin_GuiItem_Widget* copy = item->clone();
    // The copy was not made through create(), so it is put on the fixture's list of items by hand.
    items.append(copy);
    EXPECT_TRUE(button(copy)->isCheckable());
    EXPECT_EQ(copy->getKavrioProperty("title-off"), "Stopped");
    EXPECT_EQ(copy->getKavrioProperty("on-click"), "var=7");
    // reload() shows the title whatever the state.
    EXPECT_EQ(button(copy)->text(), "Running");
}

// Items whose click actions or output signal delete them: the click ends
// without touching what is gone.
TEST_F(PushButtonItem, ItemDeletedFromItsClickActionsOrItsWrite)
{
    for (const bool fromWrite : {false, true}) {
        SCOPED_TRACE(fromWrite ? "from the write" : "from clicked()");
        Plugin_GuiItem_Widget* item = buttonItem({{"checkable", "true"}});
        bind(item, QString(), "u8");
        // Turns null by itself when the item is destroyed, which makes it both the guard in remove
        // and the proof at the end.
        QPointer<Plugin_GuiItem_Widget> alive(item);
        // Takes the item off the fixture's list before deleting it, so that no dangling pointer
        // stays there. The guard makes a second call harmless.
        const auto remove = [&] {
            if (!alive)
                return;
            items.removeOne(alive.data());
            alive->getPlugin()->deleteWidget(alive.data());
        };
        RecordingOwner recorder;
        ASSERT_TRUE(recorder.attach(signal("u8")));
        if (fromWrite)
            recorder.whenReceived = remove;
        else
            QObject::connect(item, &Plugin_GuiItem_Widget::clicked, remove);
        // Calls the slot by name, so no mouse event is on its way through the button while it is
        // deleted. Item and test share a thread, so the call is direct and the deletion has
        // happened when it returns.
        ASSERT_TRUE(QMetaObject::invokeMethod(item, "onClick"));
        EXPECT_TRUE(alive.isNull());
        // Deleted from clicked(), the item must not write any more, so nothing is recorded.
        // Deleted from the write, that one value has already been received.
        EXPECT_EQ(recorder.values.size(), fromWrite ? 1 : 0);
    }
}

namespace {

// The project folder of the image cases.
class PushButtonImage : public PushButtonItem
{
protected:
    // Puts a 13 by 7 picture into a new folder for each test. The sides differ from each other and
    // from those of the other pictures, so a size tells which file was loaded.
    void SetUp() override
    {
        PushButtonItem::SetUp();
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(picture(folder.path(), "pic.png", QSize(13, 7)));
    }
    static bool picture(const QString& folderPath, const char* name, const QSize& size)
    {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::darkCyan);
        return image.save(QDir(folderPath).filePath(QString::fromLatin1(name)), "PNG");
    }
    // Checks the icon size as well as the pixmap, because QIcon scales down but not up: a smaller
    // picture under the same icon size would give a smaller pixmap.
    static bool shows(Plugin_GuiItem_Widget* item, const QSize& size)
    {
        const QIcon icon = button(item)->icon();
        return !icon.isNull() && button(item)->iconSize() == size
               && icon.pixmap(button(item)->iconSize()).size() == size;
    }
    QString errorFor(const QString& path, const char* title) const
    {
        // Both arguments go in with one call, so a "%2" inside the path is not taken for a
        // placeholder.
        return QStringLiteral("Can't load image '%1' for '%2'").arg(path, QString::fromLatin1(title));
    }

    QTemporaryDir folder;
};

} // namespace

TEST_F(PushButtonImage, RelativeImageShowsAtItsSizeOnceTheFolderIsKnown)
{
    Plugin_GuiItem_Widget* item = buttonItem({{"title", "Go"}});
    // At a project load the properties may come before the folder: nothing
    // is looked up at the root of the file system, nothing reported.
    item->setKavrioProperty("image", "pic.png");
    EXPECT_TRUE(button(item)->icon().isNull());
    EXPECT_TRUE(log.lines.isEmpty()) << log.texts().join('\n').toStdString();

    // Handing over the folder is enough to load the name set earlier; the property is not set
    // again.
    item->setBasePath(folder.path(), false);
    EXPECT_TRUE(shows(item, QSize(13, 7)));
    // The property keeps the relative name as given, not the full path it was found under.
    EXPECT_EQ(item->getKavrioProperty("image"), "pic.png");
    EXPECT_TRUE(log.lines.isEmpty());

    // The same value again reads no file: gone from the disk, still shown.
    ASSERT_TRUE(QFile::remove(folder.filePath("pic.png")));
    EXPECT_EQ(item->setKavrioProperty("image", "pic.png"), "pic.png");
    item->setBasePath(folder.path(), false);
    EXPECT_TRUE(shows(item, QSize(13, 7)));
    EXPECT_TRUE(log.lines.isEmpty());

    // A new folder: the name is looked up there.
    QTemporaryDir moved;
    ASSERT_TRUE(picture(moved.path(), "pic.png", QSize(5, 9)));
    // The old folder no longer has a pic.png, so the 5 by 9 icon can only come from the file
    // already in the new folder.
    item->setBasePath(moved.path(), true);
    EXPECT_TRUE(shows(item, QSize(5, 9)));
    // Saved under another folder, the project takes the image along.
    QTemporaryDir savedAs;
    item->setBasePath(savedAs.path(), true);
    EXPECT_TRUE(shows(item, QSize(5, 9)));
    // The icon alone could still come from memory, so the copy on disk is checked too.
    EXPECT_TRUE(QFileInfo(savedAs.filePath("pic.png")).isFile());
    EXPECT_TRUE(log.lines.isEmpty());
    // Moved without its files, the name is missing at the new place.
    QTemporaryDir empty;
    item->setBasePath(empty.path(), false);
    EXPECT_TRUE(button(item)->icon().isNull());
    // The message names the full path that was tried, in the new folder, and the button's title.
    EXPECT_EQ(log.texts(QvLog_Interface::Type_error), QStringList(errorFor(empty.filePath("pic.png"), "Go")));

    // Absolute names do not depend on the folder.
    ASSERT_TRUE(picture(folder.path(), "abs.png", QSize(3, 4)));
    item->setKavrioProperty("image", folder.filePath("abs.png"));
    EXPECT_TRUE(shows(item, QSize(3, 4)));
    // Drops the error for the missing picture, so that the last check sees only what the change of
    // folder reports.
    log.clear();
    item->setBasePath(moved.path(), false);
    EXPECT_TRUE(shows(item, QSize(3, 4)));
    EXPECT_TRUE(log.lines.isEmpty());
}

TEST_F(PushButtonImage, WhatIsNoImageGivesTheErrorAndAnEmptyIcon)
{
    QFile text(folder.filePath("text.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // The content is plain text under a .png name, so the ending alone must not make it count as
    // an image.
    ASSERT_EQ(text.write("no picture here\n"), 16);
    text.close();
    ASSERT_TRUE(QDir(folder.path()).mkdir("folder.png"));
    // Opened, a FIFO would block until a writer comes.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.filePath("fifo.png")).constData(), 0600), 0);
    // The value given to the property, then the path expected in the message: relative names
    // appear resolved against the folder, an absolute one unchanged.
    const QList<QPair<QString, QString>> cases{
        {"missing.png", folder.filePath("missing.png")},
        {"text.png", folder.filePath("text.png")},
        {"folder.png", folder.filePath("folder.png")},
        {"fifo.png", folder.filePath("fifo.png")},
        // A device would be read without end.
        {"/dev/zero", "/dev/zero"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first.toStdString());
        // Each case starts from a new item that shows a good picture, so an empty icon afterwards
        // is the effect of the bad file and not just the initial state.
        Plugin_GuiItem_Widget* item = buttonItem({{"title", "Go"}});
        item->setBasePath(folder.path(), false);
        item->setKavrioProperty("image", "pic.png");
        ASSERT_TRUE(shows(item, QSize(13, 7)));
        log.clear();
        // A file that cannot be loaded does not make the setter refuse the name; it comes back as
        // given.
        EXPECT_EQ(item->setKavrioProperty("image", c.first), c.first);
        EXPECT_TRUE(button(item)->icon().isNull());
        EXPECT_EQ(log.texts(QvLog_Interface::Type_error), QStringList(errorFor(c.second, "Go")));
        // Counts messages of every type, so the one error may not be joined by a warning or a
        // second report.
        EXPECT_EQ(log.lines.size(), 1);
    }
}

// An empty name means no image, not a failed load: the icon goes away and nothing is logged.
TEST_F(PushButtonImage, EmptyImageRemovesTheIconQuietly)
{
    Plugin_GuiItem_Widget* item = buttonItem();
    item->setBasePath(folder.path(), false);
    item->setKavrioProperty("image", "pic.png");
    ASSERT_TRUE(shows(item, QSize(13, 7)));
    EXPECT_EQ(item->setKavrioProperty("image", ""), "");
    EXPECT_TRUE(button(item)->icon().isNull());
    // A new folder brings nothing back.
    QTemporaryDir moved;
    // The empty name must not be resolved against the folder, as that would name the folder itself
    // and end in an error.
    item->setBasePath(moved.path(), false);
    EXPECT_TRUE(button(item)->icon().isNull());
    EXPECT_TRUE(log.lines.isEmpty()) << log.texts().join('\n').toStdString();
}
