// The label: values of every kind as text, resets, title and unit, and the
// value shown through the coalesced refresh while getValue() is always the
// newest.
#include "ControlsFixture.h"

#include "DataItem.h"
#include "KavrioProperty.h"
#include "Plugin_GuiItem_Widget.h"

#include <QLabel>

namespace {

class LabelItem : public ControlsFixture
{
protected:
    Plugin_GuiItem_Widget* boundLabel(const QString& path)
    {
        Plugin_GuiItem_Widget* label = create(QStringLiteral("label"));
        bind(label, path, QString());
        return label;
    }
    static QLabel* valueLabel(Plugin_GuiItem_Widget* label) { return label->findChild<QLabel*>("__label"); }
    // Both the newest value and, after the refresh, the screen show the text.
    static void expectShows(Plugin_GuiItem_Widget* label, const QString& text)
    {
        EXPECT_EQ(label->getValue(), text);
        EXPECT_TRUE(waitFor([&] { return valueLabel(label)->text() == text; }))
            << "shown: " << valueLabel(label)->text().toStdString() << ", expected: " << text.toStdString();
    }
};

struct ValueCase
{
    const char* signal;
    const char* written;
    const char* shown;
};

} // namespace

TEST_F(LabelItem, ShowsEveryKindOfValueAsText)
{
    const ValueCase cases[] = {
        {"u64", "18446744073709551615", "18446744073709551615"},
        {"s16", "-5", "-5"},
        {"s64", "-9223372036854775808", "-9223372036854775808"},
        {"f", "0.1", "0.1"},
        {"f", "123456789", "1.2345679e+08"},
        {"f", "2.5", "2.5"},
        // The label ignores formats, the signal's own hex included.
        {"hex32", "255", "255"},
        {"text", "h\xc3\xa9llo", "h\xc3\xa9llo"},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.signal);
        Plugin_GuiItem_Widget* label = boundLabel(QString::fromLatin1(c.signal));
        write(QString::fromLatin1(c.signal), QString::fromUtf8(c.written));
        expectShows(label, QString::fromUtf8(c.shown));
    }
}

TEST_F(LabelItem, BytesShowUpToTheFirstZero)
{
    const QList<QPair<QByteArray, QString>> cases{
        {QByteArray("AB\0C", 4), "AB"},
        {QByteArray("\0AB", 3), ""},
        {QByteArray(), ""},
        // Invalid UTF-8 shows as replacement characters, nothing after the zero.
        {QByteArray("\xff" "A\0B", 4), QString::fromUtf8("\xff" "A")},
    };
    Plugin_GuiItem_Widget* label = boundLabel("text");
    for (const auto& c : cases) {
        writeBytes("text", "before");
        expectShows(label, "before");
        writeBytes("text", c.first);
        expectShows(label, c.second);
    }
}

TEST_F(LabelItem, ResetShowsTheDefaultOrEmptiesText)
{
    Plugin_GuiItem_Widget* number = boundLabel("u16");
    write("u16", "42");
    expectShows(number, "42");
    signal("u16")->reset();
    expectShows(number, "7");

    Plugin_GuiItem_Widget* text = boundLabel("text");
    writeBytes("text", "abc");
    expectShows(text, "abc");
    signal("text")->reset();
    expectShows(text, "");
}

TEST_F(LabelItem, TitleAndBareUnitAroundTheValue)
{
    Plugin_GuiItem_Widget* label = create("label");
    auto* title = label->findChild<QLabel*>("__title");
    auto* unit = label->findChild<QLabel*>("__unit");
    ASSERT_NE(title, nullptr);
    ASSERT_NE(unit, nullptr);
    // Multi-line static text.
    EXPECT_EQ(label->kavrioProperty("title")->getInputType(), KavrioProperty::InputType_textEdit);
    showInWindow({label});

    // Without data-in only the title (if any) shows.
    EXPECT_FALSE(valueLabel(label)->isVisible());
    EXPECT_FALSE(title->isVisible());
    EXPECT_FALSE(unit->isVisible());
    label->setKavrioProperty("title", "Line one\nLine two");
    EXPECT_TRUE(title->isVisible());
    EXPECT_EQ(title->text(), "Line one\nLine two");
    label->setKavrioProperty("title", QString());

    bind(label, "u16", QString());
    EXPECT_TRUE(valueLabel(label)->isVisible());
    EXPECT_EQ(title->text(), "Temperature");
    EXPECT_TRUE(unit->isVisible());
    EXPECT_EQ(unit->text(), "V");
    // Title, value, unit from left to right.
    write("u16", "3");
    expectShows(label, "3");
    EXPECT_LT(title->x(), valueLabel(label)->x());
    EXPECT_LT(valueLabel(label)->x(), unit->x());
    // An item that only shows a signal is greyed out.
    EXPECT_FALSE(valueLabel(label)->isEnabled());

    label->setKavrioProperty("data-in", QString());
    EXPECT_FALSE(valueLabel(label)->isVisible());
    EXPECT_FALSE(unit->isVisible());
    // The format rows stay hidden: a label cannot be set to hex.
    EXPECT_FALSE(label->isKavrioPropertyEnabled("format"));
    EXPECT_FALSE(label->setKavrioProperty("format", "hex").isValid());
}

TEST_F(LabelItem, ValuesReachTheScreenCoalescedEndingOnTheNewest)
{
    Plugin_GuiItem_Widget* label = boundLabel("u32");
    showInWindow({label});
    write("u32", "1");
    expectShows(label, "1");
    // A burst before the event loop runs: getValue() follows every value,
    // the screen shows the last one after one refresh.
    for (int value = 2; value <= 500; ++value) {
        write("u32", QString::number(value));
        EXPECT_EQ(label->getValue(), QString::number(value));
    }
    EXPECT_EQ(valueLabel(label)->text(), "1");
    expectShows(label, "500");
}
