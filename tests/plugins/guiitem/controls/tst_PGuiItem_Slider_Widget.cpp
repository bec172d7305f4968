// The slider: its range from the item's and the signal's ends, received
// values that move only the handle (saturating at the int span, NaN left
// out), the values a drag, a click on the handle and key steps write, and
// the turn to an upright column.
#include "ControlsFixture.h"

#include "DataItem.h"
#include "Plugin_GuiItem_Widget.h"
#include "SignalFixtures.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>

#include <functional>
#include <limits>

namespace {

constexpr int intMin = std::numeric_limits<int>::min();
constexpr int intMax = std::numeric_limits<int>::max();

class SliderItem : public ControlsFixture
{
protected:
    static QSlider* sliderOf(Plugin_GuiItem_Widget* item) { return item->findChild<QSlider*>("__slider"); }
    static QString labelText(Plugin_GuiItem_Widget* item, const char* name)
    {
        return item->findChild<QLabel*>(name)->text();
    }

    // A slider item bound to read `input` (may be empty) and write `output`,
    // with the item's ends as texts.
    Plugin_GuiItem_Widget* slider(const QString& input, const QString& output, const char* min, const char* max)
    {
        Plugin_GuiItem_Widget* item = create("slider");
        item->setKavrioProperty("min", min);
        item->setKavrioProperty("max", max);
        bind(item, input, output);
        return item;
    }

    void setSignalRange(const QString& path, const char* min, const char* max)
    {
        signal(path)->setKavrioProperty("min", min);
        signal(path)->setKavrioProperty("max", max);
    }

    // Where the style draws the handle and how far it travels, as QSlider
    // itself computes them.
    struct Geometry
    {
        QRect handle;
        int travelStart;
        int travel;
    };
    static Geometry geometryOf(QSlider* slider)
    {
        QStyleOptionSlider option;
        option.initFrom(slider);
        option.orientation = slider->orientation();
        option.minimum = slider->minimum();
        option.maximum = slider->maximum();
        option.sliderPosition = slider->sliderPosition();
        option.sliderValue = slider->value();
        option.tickPosition = slider->tickPosition();
        option.tickInterval = slider->tickInterval();
        option.singleStep = slider->singleStep();
        option.pageStep = slider->pageStep();
        option.upsideDown = slider->invertedAppearance();
        option.subControls = QStyle::SC_All;
        if (slider->orientation() == Qt::Horizontal)
            option.state |= QStyle::State_Horizontal;
        QStyle* style = slider->style();
        const QRect groove = style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, slider);
        const QRect handle = style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
        return {handle, groove.x(), groove.right() - handle.width() + 1 - groove.x()};
    }
    // Moves the held handle so that its left edge stands where `value` lies.
    static void dragTo(QSlider* slider, const QPoint& grip, int value)
    {
        const Geometry geometry = geometryOf(slider);
        const int x = geometry.travelStart
                      + QStyle::sliderPositionFromValue(slider->minimum(), slider->maximum(), value, geometry.travel)
                      + grip.x();
        const QPoint at(x, grip.y() + geometry.handle.y());
        QMouseEvent move(QEvent::MouseMove, at, slider->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(slider, &move);
    }
};

struct RangeCase
{
    const char* name;
    const char* signalMin;
    const char* signalMax;
    const char* itemMin;
    const char* itemMax;
    int sliderMin;
    int sliderMax;
    const char* minText;
    const char* maxText;
    int tickInterval;
};

} // namespace

TEST_F(SliderItem, NewItemKeepsQtsRangeUntilBound)
{
    Plugin_GuiItem_Widget* item = create("slider");
    QSlider* handle = sliderOf(item);
    EXPECT_EQ(handle->minimum(), 0);
    EXPECT_EQ(handle->maximum(), 99);
    EXPECT_EQ(handle->tickInterval(), 9);
    EXPECT_EQ(handle->pageStep(), 9);
    EXPECT_FALSE(handle->hasTracking());
    EXPECT_EQ(labelText(item, "__min"), "");
    EXPECT_EQ(labelText(item, "__max"), "");
    EXPECT_EQ(item->getKavrioProperty("layout"), "horizontal");
    EXPECT_EQ(item->getValue(), "0");
    // Ends set without a signal are kept for the binding.
    item->setKavrioProperty("max", "50");
    EXPECT_EQ(handle->maximum(), 99);
    bind(item, "s64", QString());
    EXPECT_EQ(handle->maximum(), 50);
}

// The item's ends cut to the signal's; whichever range is valid; 0..1 when
// neither is. Ends beyond the int span saturate, texts that are no number
// read as 0, NaN makes no valid range.
TEST_F(SliderItem, RangeFromItemAndSignalEnds)
{
    const QList<RangeCase> cases{
        {"signal range", "0", "255", "0", "0", 0, 255, "0", "255", 25},
        {"item range inside", "0", "255", "10", "100", 10, 100, "10", "100", 9},
        {"item range cut", "0", "255", "-20", "300", 0, 255, "0", "255", 25},
        {"item range above", "0", "255", "300", "400", 255, 255, "300", "255", 0},
        {"no range", "0", "0", "0", "0", 0, 1, "0", "1", 0},
        {"fractions truncated", "0", "0", "-0.5", "2.7", 0, 2, "-0.5", "2.7", 0},
        {"reversed signal range", "9", "3", "0", "0", 0, 1, "0", "1", 0},
        {"no number", "0", "0", "abc", "100", 0, 100, "0", "100", 10},
        {"nan", "0", "0", "nan", "100", 0, 1, "0", "1", 0},
        {"beyond float", "0", "0", "-1e40", "1e40", intMin, intMax, "-inf", "inf", 429496729},
        {"beyond int", "0", "0", "-3e9", "3e9", intMin, intMax, "-3e+09", "3e+09", 429496729},
        {"64-bit signal", "0", "18446744073709551615", "0", "0", 0, intMax, "0", "1.84467e+19", 214748364},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The unsigned 64-bit signal holds the widest end.
        const QString path = QString::fromLatin1(c.signalMax).size() > 10 ? "u64" : "s64";
        setSignalRange(path, c.signalMin, c.signalMax);
        Plugin_GuiItem_Widget* item = slider(path, QString(), c.itemMin, c.itemMax);
        QSlider* handle = sliderOf(item);
        EXPECT_EQ(handle->minimum(), c.sliderMin);
        EXPECT_EQ(handle->maximum(), c.sliderMax);
        EXPECT_EQ(labelText(item, "__min"), c.minText);
        EXPECT_EQ(labelText(item, "__max"), c.maxText);
        EXPECT_EQ(handle->tickInterval(), c.tickInterval);
        EXPECT_EQ(handle->pageStep(), c.tickInterval);
    }

    // Only an output bound: its signal gives the range.
    setSignalRange("u8", "0", "200");
    Plugin_GuiItem_Widget* writer = slider(QString(), "u8", "0", "0");
    EXPECT_EQ(sliderOf(writer)->maximum(), 200);
    // Writing an end with its current value changes nothing.
    EXPECT_EQ(writer->setKavrioProperty("min", "0"), QVariant("0"));
    EXPECT_EQ(writer->getKavrioProperty("min"), QVariant(0.0f));
}

// Received values move the handle, truncated toward zero and saturated at
// the int span; NaN leaves it. Integers arrive exact. Nothing is written
// back, though the item writes the same signal.
TEST_F(SliderItem, ReceivedValuesMoveOnlyTheHandle)
{
    struct Case
    {
        const char* path;
        const char* text;
        int position;
    };
    const QList<Case> cases{
        {"f", "3.9", 3},
        {"f", "-3.9", -3},
        {"f", "1099511627776", intMax},
        {"f", "-1099511627776", intMin},
        {"f", "inf", intMax},
        {"f", "1234567", 1234567},
        {"s64", "16777217", 16777217},
        {"s64", "-9223372036854775808", intMin},
        {"u32", "3000000000", intMax},
        {"u64", "18446744073709551615", intMax},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.text);
        Plugin_GuiItem_Widget* item = slider(c.path, c.path, "-1e40", "1e40");
        RecordingOwner recorder;
        ASSERT_TRUE(recorder.attach(signal(c.path)));
        write(c.path, c.text);
        EXPECT_TRUE(waitFor([&] { return sliderOf(item)->sliderPosition() == c.position; }))
            << sliderOf(item)->sliderPosition();
        EXPECT_EQ(item->getValue(), QString::number(double(c.position), 'g', 6));
        // Only the test's own write reached the signal.
        EXPECT_EQ(recorder.values.size() + recorder.floats.size(), 1);
    }

    Plugin_GuiItem_Widget* item = slider("f", QString(), "0", "255");
    write("f", "7");
    ASSERT_TRUE(waitFor([&] { return sliderOf(item)->sliderPosition() == 7; }));
    write("f", "nan");
    settle();
    EXPECT_EQ(sliderOf(item)->sliderPosition(), 7);
    EXPECT_EQ(item->getValue(), "7");
    // Beyond the range: at the nearest end.
    write("f", "1000");
    EXPECT_TRUE(waitFor([&] { return sliderOf(item)->sliderPosition() == 255; }));
    // Values of a stream wait for the screen: the newest one shows.
    for (const char* text : {"1", "2", "3"})
        write("f", text);
    EXPECT_EQ(item->getValue(), "3");
    EXPECT_TRUE(waitFor([&] { return sliderOf(item)->sliderPosition() == 3; }));
}

TEST_F(SliderItem, UserActionsWriteTheirValues)
{
    Plugin_GuiItem_Widget* item = slider(QString(), "s64", "0", "100");
    QSlider* handle = sliderOf(item);
    handle->setValue(10);
    showInWindow({item});
    window->resize(600, 60);
    QApplication::processEvents();
    RecordingOwner recorder;
    ASSERT_TRUE(recorder.attach(signal("s64")));

    // A drag over three steps: each step, then the value taken on release.
    const QRect grip = geometryOf(handle).handle;
    // Where in the handle the press lands, as the slider keeps it.
    const QPoint inside = grip.center() - grip.topLeft();
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, grip.center());
    for (int value : {11, 12, 13})
        dragTo(handle, inside, value);
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, geometryOf(handle).handle.center());
    EXPECT_EQ(recorder.values, (QVector<quint64>{11, 12, 13, 13}));
    EXPECT_EQ(handle->value(), 13);

    // A press and release on the handle without a move: its value once.
    recorder.values.clear();
    handle->setValue(42);
    recorder.values.clear();
    QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, geometryOf(handle).handle.center());
    EXPECT_EQ(recorder.values, (QVector<quint64>{42}));

    // Key and page steps: one value each.
    recorder.values.clear();
    handle->setFocus();
    QTest::keyClick(handle, Qt::Key_Right);
    QTest::keyClick(handle, Qt::Key_PageUp);
    QTest::keyClick(handle, Qt::Key_Left);
    EXPECT_EQ(recorder.values, (QVector<quint64>{43, 53, 52}));
}

// A received value moves the handle away from the slider's own value. The
// user's steps count from the handle, as QSlider's own steps count from the
// value it shows: a wheel notch, a key, a page key or a press on the handle
// sends the handle's position moved by the step. A step that
// leaves the handle where it stood sends nothing.
TEST_F(SliderItem, UserStepsCountFromTheShownHandle)
{
    const auto key = [](Qt::Key pressed) {
        return [pressed](QSlider* handle) {
            handle->setFocus();
            QTest::keyClick(handle, pressed);
        };
    };
    // One notch is QApplication::wheelScrollLines() single steps.
    const auto wheel = [](int delta) {
        return [delta](QSlider* handle) {
            const QPoint at = handle->rect().center();
            QWheelEvent notch(at, handle->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(handle, &notch);
        };
    };
    const auto onHandle = [](QSlider* handle) {
        QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, geometryOf(handle).handle.center());
    };
    const int lines = QApplication::wheelScrollLines();
    const struct
    {
        const char* name;
        int own;
        const char* received;
        std::function<void(QSlider*)> act;
        QVector<quint64> sent;
    } cases[] = {
        {"wheel up after 1500 arrived", 0, "1500", wheel(120), {quint64(1500 + lines)}},
        {"wheel down after 1500 arrived", 0, "1500", wheel(-120), {quint64(1500 - lines)}},
        {"Right after 1500 arrived", 10, "1500", key(Qt::Key_Right), {1501}},
        {"Left after 1500 arrived", 0, "1500", key(Qt::Key_Left), {1499}},
        {"PageDown after 1500 arrived", 0, "1500", key(Qt::Key_PageDown), {1300}},
        {"click on the handle after 1500 arrived", 0, "1500", onHandle, {1500}},
        {"Home after 1500 arrived", 0, "1500", key(Qt::Key_Home), {0}},
        {"End after 5 arrived", 2000, "5", key(Qt::Key_End), {2000}},
        {"wheel up with nothing received", 7, nullptr, wheel(120), {quint64(7 + lines)}},
        {"Home with nothing received", 0, nullptr, key(Qt::Key_Home), {}},
        {"Home after the own value arrived", 0, "0", key(Qt::Key_Home), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Plugin_GuiItem_Widget* item = slider("s64", "s64", "0", "2000");
        QSlider* handle = sliderOf(item);
        handle->setValue(c.own);
        showInWindow({item});
        window->resize(600, 60);
        QApplication::processEvents();
        RecordingOwner recorder;
        ASSERT_TRUE(recorder.attach(signal("s64")));
        if (c.received) {
            write("s64", c.received);
            const int position = QString::fromLatin1(c.received).toInt();
            ASSERT_TRUE(waitFor([&] { return handle->sliderPosition() == position; }));
        }
        settle();
        recorder.values.clear();
        c.act(handle);
        EXPECT_EQ(recorder.values, c.sent);
        EXPECT_EQ(item->getValue(), QString::number(handle->sliderPosition()));
        if (!c.sent.isEmpty()) {
            EXPECT_EQ(handle->sliderPosition(), int(c.sent.last()));
            EXPECT_EQ(handle->value(), int(c.sent.last()));
            EXPECT_EQ(signal("s64")->getValue().toLongLong(), qint64(c.sent.last()));
        }
        // The fixture deletes the item; the next case's window must not.
        item->setParent(nullptr);
    }
}

// A position above 2^24 reaches an integer signal exact, which a float on
// the way would round.
TEST_F(SliderItem, WrittenIntegersStayExact)
{
    Plugin_GuiItem_Widget* item = slider(QString(), "s64", "-1e40", "1e40");
    QSlider* handle = sliderOf(item);
    handle->setValue(16777216);
    showInWindow({item});
    RecordingOwner recorder;
    ASSERT_TRUE(recorder.attach(signal("s64")));
    handle->setFocus();
    QTest::keyClick(handle, Qt::Key_Right);
    handle->setValue(intMax);
    EXPECT_EQ(recorder.values, (QVector<quint64>{16777217, quint64(intMax)}));
    EXPECT_EQ(signal("s64")->getValue().toLongLong(), qint64(intMax));
}

TEST_F(SliderItem, NothingWrittenWithoutOutput)
{
    Plugin_GuiItem_Widget* item = slider("s64", QString(), "0", "100");
    item->setKavrioProperty("enabled", "enabled");
    showInWindow({item});
    RecordingOwner recorder;
    ASSERT_TRUE(recorder.attach(signal("s64")));
    sliderOf(item)->setFocus();
    QTest::keyClick(sliderOf(item), Qt::Key_PageUp);
    EXPECT_EQ(sliderOf(item)->value(), 10);
    EXPECT_TRUE(recorder.values.isEmpty());
}

// "vertical" turns the row into a column, top to bottom: title, unit, lower
// end, upright slider (ticks left), upper end. Any other text lays it flat.
TEST_F(SliderItem, VerticalLayoutOrder)
{
    setSignalRange("u16", "0", "100");
    Plugin_GuiItem_Widget* item = slider("u16", QString(), "0", "0");
    item->setKavrioProperty("layout", "vertical");
    EXPECT_EQ(item->getKavrioProperty("layout"), "vertical");
    EXPECT_EQ(sliderOf(item)->orientation(), Qt::Vertical);
    EXPECT_EQ(sliderOf(item)->tickPosition(), QSlider::TicksLeft);
    showInWindow({item});
    window->resize(200, 400);
    QApplication::processEvents();
    int lastTop = -1;
    for (const char* name : {"__title", "__unit", "__min", "__slider", "__max"}) {
        SCOPED_TRACE(name);
        auto* part = item->findChild<QWidget*>(name);
        ASSERT_NE(part, nullptr);
        EXPECT_GT(part->y(), lastTop);
        lastTop = part->y();
    }
    EXPECT_EQ(labelText(item, "__title"), "Temperature");

    item->setKavrioProperty("layout", "sideways");
    EXPECT_EQ(sliderOf(item)->orientation(), Qt::Horizontal);
    EXPECT_EQ(sliderOf(item)->tickPosition(), QSlider::TicksBelow);
    EXPECT_EQ(item->getKavrioProperty("layout"), "horizontal");
}
