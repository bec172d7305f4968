// The combo box: entries from the signal's enumeration, selection by
// received value, the user's pick written, entries re-read on reload.
#include "ControlsFixture.h"

#include "DataItem.h"
#include "KavrioProperty_Enum.h"
#include "Plugin_GuiItem_Widget.h"
#include "SignalFixtures.h"

#include <QComboBox>
#include <QLabel>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

// Runs a combo box item against the fixture's signals and checks its rows, its selected index and
// getValue() together. Values arrive either through a bound signal or by direct calls to the
// item's receiver. A RecordingOwner attached to the signal before the action under test counts
// what reaches it, which separates the test's own writes and the user's picks from echoes by the
// item.
class ComboBoxItem : public ControlsFixture
{
protected:
    static QComboBox* combo(Plugin_GuiItem_Widget* item) { return item->findChild<QComboBox*>("__comboBox"); }
    static QStringList entries(Plugin_GuiItem_Widget* item)
    {
        QStringList texts;
        for (int i = 0; i < combo(item)->count(); ++i)
            texts << combo(item)->itemText(i);
        return texts;
    }
};

} // namespace

TEST_F(ComboBoxItem, ReceivedValuesSelectTheirEntryOrNone)
{
    Plugin_GuiItem_Widget* item = create("comboBox");
    bind(item, "mode", "mode");
    RecordingOwner recorder;
    ASSERT_TRUE(recorder.attach(signal("mode")));
    EXPECT_EQ(entries(item), (QStringList{"Off", "On"}));
    EXPECT_EQ(combo(item)->itemData(1), QVariant(qulonglong(1)));

    // Each pair is the value written and the getValue() expected after it. The unlisted 5 and 255
    // sit between listed values, so each must clear the selection left by the one before.
    const QList<QPair<const char*, const char*>> cases{{"1", "1"}, {"5", ""}, {"0", "0"}, {"255", ""}};
    for (const auto& c : cases) {
        write("mode", c.first);
        EXPECT_EQ(item->getValue(), c.second) << c.first;
        // Using the value as the row works only because Off is 0 and On is 1, so number and row
        // coincide; an empty text stands for index -1.
        EXPECT_EQ(combo(item)->currentIndex(), QString(c.second).isEmpty() ? -1 : QString(c.second).toInt());
    }
    // Only the test's writes reached the signal.
    EXPECT_EQ(recorder.values.size(), cases.size());
}

TEST_F(ComboBoxItem, PickingByKeyboardWritesTheNumberAndReloadKeepsIt)
{
    Plugin_GuiItem_Widget* item = create("comboBox");
    // With data-out alone bound, the entries have to come from the output signal.
    bind(item, QString(), "mode");
    showInWindow({item});
    RecordingOwner recorder;
    ASSERT_TRUE(recorder.attach(signal("mode")));
    EXPECT_EQ(entries(item), (QStringList{"Off", "On"}));
    combo(item)->setFocus();
    // Gives the Down key a known starting row. The recorder is already attached, so the single
    // recorded 1 also shows that selecting from code writes nothing.
    combo(item)->setCurrentIndex(0);
    QTest::keyClick(combo(item), Qt::Key_Down);
    EXPECT_EQ(combo(item)->currentText(), "On");
    EXPECT_EQ(recorder.values, QVector<quint64>{1});
    EXPECT_EQ(item->getValue(), "1");

    item->reload();
    EXPECT_EQ(combo(item)->currentText(), "On");
    // An option that is gone leaves no entry selected after the next reload.
    signal("mode")->getEnum().remove(1);
    item->reload();
    EXPECT_EQ(entries(item), QStringList{"Off"});
    EXPECT_EQ(combo(item)->currentIndex(), -1);
    EXPECT_EQ(item->getValue(), "");
    // Still only the key press: neither reload wrote, not even the one that lost the selection.
    EXPECT_EQ(recorder.values.size(), 1);
}

TEST_F(ComboBoxItem, EntriesOnlyFromAnEnumeratedSignal)
{
    Plugin_GuiItem_Widget* plain = create("comboBox");
    bind(plain, "plain", QString());
    EXPECT_EQ(combo(plain)->count(), 0);
    EXPECT_EQ(plain->getValue(), "");

    Plugin_GuiItem_Widget* unbound = create("comboBox");
    unbound->reload();
    EXPECT_EQ(combo(unbound)->count(), 0);

    // Data-in's signal comes first.
    Plugin_GuiItem_Widget* both = create("comboBox");
    bind(both, "plain", "mode");
    EXPECT_EQ(combo(both)->count(), 0);
    // Clearing data-in hands the entries over to data-out's signal without an explicit reload.
    both->setKavrioProperty("data-in", QString());
    EXPECT_EQ(entries(both), (QStringList{"Off", "On"}));
}

TEST_F(ComboBoxItem, SignedAndFloatValuesAsUnsignedNumbers)
{
    // Signed and float signals do not bind; their receivers still read
    // values the way the port delivers them.
    Plugin_GuiItem_Widget* item = create("comboBox");
    bind(item, "mode", QString());
    // Calling the receiver directly lets the argument's C++ type, qint64 or float, decide how the
    // value is read.
    auto* owner = static_cast<Signal_PortOwner*>(item);
    owner->receiveValue(nullptr, qint64(1), true);
    EXPECT_EQ(item->getValue(), "1");
    // As an unsigned 64-bit number -1 becomes 18446744073709551615, which no entry has.
    owner->receiveValue(nullptr, qint64(-1), true);
    EXPECT_EQ(item->getValue(), "");
    // The fraction is cut off, not rounded: 0.9 gives 0 and 1.5 gives 1.
    owner->receiveValue(nullptr, 0.9f, true);
    EXPECT_EQ(item->getValue(), "0");
    owner->receiveValue(nullptr, 1.5f, true);
    EXPECT_EQ(item->getValue(), "1");
    // Beyond every integer, and NaN, select nothing and stay defined.
    for (const float odd : {1e30f, -1e30f, std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()}) {
        owner->receiveValue(nullptr, odd, true);
        // NaN is expected on row 0, the huge and infinite values on no row.
        EXPECT_EQ(combo(item)->currentIndex(), std::isnan(odd) ? 0 : -1) << odd;
    }
}

TEST_F(ComboBoxItem, TitleUnitAndBoxInThatOrder)
{
    Plugin_GuiItem_Widget* item = create("comboBox");
    bind(item, "u16", QString());
    // The x() comparisons below need the positions that the layout assigns once the item is shown.
    showInWindow({item});
    auto* title = item->findChild<QLabel*>("__title");
    auto* unit = item->findChild<QLabel*>("__unit");
    EXPECT_EQ(title->text(), "Temperature");
    // The combo box keeps the parentheses.
    EXPECT_EQ(unit->text(), "(V)");
    EXPECT_LT(title->x(), unit->x());
    EXPECT_LT(unit->x(), combo(item)->x());
}
