// The check box: received values set it without writing, the user's clicks
// write 1 and 0, the title is the box's text.
#include "ControlsFixture.h"

#include "DataItem.h"
#include "Plugin_GuiItem_Widget.h"
#include "SignalFixtures.h"

#include <QCheckBox>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

namespace {

class CheckBoxItem : public ControlsFixture
{
protected:
    static QCheckBox* box(Plugin_GuiItem_Widget* item) { return item->findChild<QCheckBox*>("__checkBox"); }
    // A click on the box's indicator, where a user clicks.
    static void click(QCheckBox* checkBox)
    {
        QStyleOptionButton option;
        option.initFrom(checkBox);
        const QRect indicator = checkBox->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, checkBox);
        QTest::mouseClick(checkBox, Qt::LeftButton, Qt::NoModifier, indicator.center());
    }
};

} // namespace

TEST_F(CheckBoxItem, ReceivedValuesTickTheBoxAndWriteNothing)
{
    Plugin_GuiItem_Widget* item = create("checkBox");
    // In and out on one signal: a received value must not come back.
    bind(item, "flag", "flag");
    RecordingOwner recorder;
    ASSERT_TRUE(recorder.attach(signal("flag")));
    const QList<QPair<const char*, bool>> cases{{"1", true}, {"0", false}, {"256", true}, {"0", false}};
    for (const auto& c : cases) {
        recorder.values.clear();
        write("flag", c.first);
        EXPECT_EQ(box(item)->isChecked(), c.second) << c.first;
        EXPECT_EQ(item->getValue(), c.second ? "true" : "false");
        // Only the test's own write reached the signal.
        EXPECT_EQ(recorder.values.size(), 1);
    }

    // A bit field of a register ticks the box the same way.
    Plugin_GuiItem_Widget* field = create("checkBox");
    bind(field, "grp.dev.reg.field", QString());
    write("grp.dev.reg", "0x10");
    EXPECT_TRUE(box(field)->isChecked());
    write("grp.dev.reg", "0x0f");
    EXPECT_FALSE(box(field)->isChecked());
}

TEST_F(CheckBoxItem, ClicksWriteOneAndZero)
{
    Plugin_GuiItem_Widget* item = create("checkBox");
    bind(item, "flag", "flag");
    showInWindow({item});
    RecordingOwner recorder;
    ASSERT_TRUE(recorder.attach(signal("flag")));

    click(box(item));
    EXPECT_TRUE(box(item)->isChecked());
    click(box(item));
    EXPECT_FALSE(box(item)->isChecked());
    // The keyboard toggles and writes as well.
    box(item)->setFocus();
    QTest::keyClick(box(item), Qt::Key_Space);
    EXPECT_EQ(recorder.values, (QVector<quint64>{1, 0, 1}));
    EXPECT_EQ(signal("flag")->getValue().toString(), "1");

    // The slot by name writes the state it is given.
    QMetaObject::invokeMethod(item, "onClicked", Q_ARG(bool, false));
    EXPECT_EQ(recorder.values.last(), 0u);
}

TEST_F(CheckBoxItem, WithoutOutputNothingIsWritten)
{
    Plugin_GuiItem_Widget* item = create("checkBox");
    bind(item, "flag", QString());
    item->setKavrioProperty("enabled", "enabled");
    showInWindow({item});
    RecordingOwner recorder;
    ASSERT_TRUE(recorder.attach(signal("flag")));
    click(box(item));
    EXPECT_TRUE(box(item)->isChecked());
    EXPECT_TRUE(recorder.values.isEmpty());
}

TEST_F(CheckBoxItem, TitleIsTheBoxText)
{
    Plugin_GuiItem_Widget* item = create("checkBox");
    EXPECT_EQ(box(item)->text(), "");
    bind(item, "flag", QString());
    EXPECT_EQ(box(item)->text(), "Flag");
    item->setKavrioProperty("title", "Pump on");
    EXPECT_EQ(box(item)->text(), "Pump on");
    EXPECT_EQ(item->findChild<QLabel*>("__title"), nullptr);
    EXPECT_EQ(item->findChild<QLabel*>("__unit"), nullptr);
    // Shown only: greyed out.
    EXPECT_FALSE(box(item)->isEnabled());
}
