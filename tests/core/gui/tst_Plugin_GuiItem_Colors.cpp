// The named colour table (lookups, option map, combo box, shared instance)
// and the two colour scales, including ranges and values that would hand
// QColor a hue outside [0, 1] or a NaN.
#include "Plugin_GuiItem_ColorScale.h"
#include "Plugin_GuiItem_Colors.h"

#include <QComboBox>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// One row of the expected table. The value carries its alpha byte, 0xFF in each row, because the
// lookup by value compares all 32 bits.
struct NamedColor
{
    const char* name;
    QRgb value;
};

// The table in its order, as the user sees it.
const NamedColor expectedTable[] = {
    {"white", 0xFFFFFFFF},      {"black", 0xFF000000},        {"red", 0xFFFF0000},
    {"dark red", 0xFF8B0000},   {"green", 0xFF008000},        {"dark green", 0xFF006400},
    {"blue", 0xFF0000FF},       {"dark blue", 0xFF00008B},    {"cyan", 0xFF00FFFF},
    {"dark cyan", 0xFF008B8B},  {"magenta", 0xFFFF00FF},      {"dark magenta", 0xFF8B008B},
    {"yellow", 0xFFFFFF00},     {"gray", 0xFF808080},         {"dark gray", 0xFFA9A9A9},
    {"light gray", 0xFFD3D3D3},
};

// Black doubles as the answer for an unknown name, so a test expecting it cannot tell a miss from
// a real lookup of "black". The misses below use names that are not in the table.
const QRgb opaqueBlack = 0xFF000000;
const QRgb opaqueBlue = 0xFF0000FF;
const QRgb opaqueRed = 0xFFFF0000;

} // namespace

TEST(Plugin_GuiItem_Colors, LooksUpNamesAndValuesWithAlpha)
{
    // getColor has three forms: value to name, name to value, and a split of a value into name and
    // alpha. They treat alpha differently, which is what the rows below pin down.
    const Plugin_GuiItem_Colors colors;

    EXPECT_EQ(colors.getColor(0xFF8B0000u), "dark red");
    // The two-way lookup compares alpha too: a translucent dark red is unknown.
    EXPECT_EQ(colors.getColor(0x808B0000u), "black");
    // Neither the colour part nor the alpha is in the table, so the answer is the fallback name
    // and not an empty string.
    EXPECT_EQ(colors.getColor(0x12345678u), "black");

    EXPECT_EQ(colors.getColor(QString("dark red")), 0xFF8B0000u);
    // Display names only, case-sensitive; anything else is opaque black.
    EXPECT_EQ(colors.getColor(QString("darkred")), opaqueBlack);
    EXPECT_EQ(colors.getColor(QString("Dark Red")), opaqueBlack);
    // A null string takes the same path as an unknown name and must not fail.
    EXPECT_EQ(colors.getColor(QString()), opaqueBlack);

    // One call of the three-argument form: the packed input and the two outputs it has to produce.
    struct SplitRow
    {
        unsigned int argb;
        const char* name;
        unsigned char alpha;
    };
    // The top byte goes to alpha and the lower 24 bits are looked up by themselves. 0x808B0000
    // splits into 0x80 and 8B0000, which is "dark red". 0x40123456 has no match, so the name falls
    // back to "black" while the alpha stays 0x40.
    const SplitRow splitRows[] = {
        {0x808B0000u, "dark red", 0x80},
        {0xFF8B0000u, "dark red", 0xFF},
        {0x00FFFFFFu, "white", 0x00},
        {0x40123456u, "black", 0x40},
    };
    for (const SplitRow& row : splitRows) {
        SCOPED_TRACE(QString::number(row.argb, 16).toStdString());
        // Both outputs start with values that no row expects, so an output left unwritten shows up
        // as a failure.
        QString name = "unchanged";
        unsigned char alpha = 0x11;
        colors.getColor(row.argb, name, alpha);
        EXPECT_EQ(name, row.name);
        EXPECT_EQ(alpha, row.alpha);
    }
}

TEST(Plugin_GuiItem_Colors, SharedInstanceHoldsTheWholeTable)
{
    // Built at library load: usable before anything else touches it.
    for (const NamedColor& entry : expectedTable) {
        SCOPED_TRACE(entry.name);
        // The QString argument selects the lookup by name, and the plain QRgb in the next line the
        // lookup by value. A row must survive both directions.
        EXPECT_EQ(Plugin_GuiItem_colors.getColor(QString(entry.name)), entry.value);
        EXPECT_EQ(Plugin_GuiItem_colors.getColor(entry.value), entry.name);
    }
}

TEST(Plugin_GuiItem_Colors, OptionsMapNamesToValuesInAlphabeticalOrder)
{
    const QMap<QString, QVariant> options = Plugin_GuiItem_Colors().options();

    QStringList expectedNames;
    for (const NamedColor& entry : expectedTable)
        expectedNames << entry.name;
    // QMap keeps its keys sorted, so the table order is lost in the options and the expected names
    // have to be sorted the same way before the comparison.
    expectedNames.sort();
    EXPECT_EQ(options.keys(), expectedNames);
    EXPECT_EQ(options.firstKey(), "black");
    EXPECT_EQ(options.lastKey(), "yellow");

    for (const NamedColor& entry : expectedTable) {
        SCOPED_TRACE(entry.name);
        const QVariant value = options.value(entry.name);
        // The stored type matters as well as the number: opaque colours such as 0xFF000000 do not
        // fit into a signed int.
        EXPECT_EQ(value.userType(), int(QMetaType::UInt));
        EXPECT_EQ(value.toUInt(), entry.value);
    }
}

TEST(Plugin_GuiItem_Colors, FillComboBoxAppendsInTableOrder)
{
    QComboBox box;
    // Two entries are there beforehand to prove that filling appends and does not clear the box.
    // The table's 16 rows then start at index 2.
    box.addItem("none", 0u);
    box.addItem("custom", 0x12345678u);

    Plugin_GuiItem_Colors().fillComboBox(box);

    const int tableSize = int(sizeof(expectedTable) / sizeof(expectedTable[0]));
    // A wrong count ends the test here, because the loop below would otherwise read entries that
    // do not exist.
    ASSERT_EQ(box.count(), 2 + tableSize);
    EXPECT_EQ(box.itemText(0), "none");
    EXPECT_EQ(box.itemText(1), "custom");
    EXPECT_EQ(box.itemData(1).toUInt(), 0x12345678u);
    for (int i = 0; i < tableSize; ++i) {
        SCOPED_TRACE(expectedTable[i].name);
        EXPECT_EQ(box.itemText(2 + i), expectedTable[i].name);
        EXPECT_EQ(box.itemData(2 + i).toUInt(), expectedTable[i].value);
    }
}

namespace {

using Scale = QRgb (*)(double, double, double);

// One call of a scale with the hue it must give. The function is part of the row, so linear and
// logarithmic cases share one table and one check.
struct ScaleRow
{
    const char* what;
    Scale scale;
    double value;
    double min;
    double max;
    double hue; // expected hue as a fraction of the circle
};

const Scale linear = &Plugin_GuiItem_ColorScale::getColorFromIndex;
const Scale log10Scale = &Plugin_GuiItem_ColorScale::getColorFromIndexLog10;
const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();

// Compares by hue and not by exact colour. Full saturation and full brightness are required too,
// since the hue alone would also accept a pale or dark shade.
void expectHue(const ScaleRow& row)
{
    SCOPED_TRACE(row.what);
    const QRgb rgb = row.scale(row.value, row.min, row.max);
    EXPECT_EQ(qAlpha(rgb), 0xFF);
    const QColor color(rgb);
    EXPECT_EQ(color.hsvSaturation(), 255);
    EXPECT_EQ(color.value(), 255);
    // The colour passes through 8-bit channels: allow a tenth of a degree.
    EXPECT_NEAR(color.hsvHueF(), row.hue, 0.1 / 360.0);
}

} // namespace

TEST(Plugin_GuiItem_ColorScale, MapsValuesToHuesFromBlueToRed)
{
    // The hue runs from 2/3 (blue) down to 0 (red) as t goes from 0 to 1. For -7.5 in -10..0, t is
    // 0.25 and the hue 0.5. The logarithmic scale spans 0.1 to max: for 10 with max 100, t is (1 +
    // 1) / (2 + 1) = 2/3, giving 2/3 - 4/9 = 2/9.
    const ScaleRow rows[] = {
        {"linear middle is green", linear, 5, 0, 10, 1.0 / 3.0},
        {"linear at min is blue", linear, 0, 0, 10, 2.0 / 3.0},
        {"linear below min is blue", linear, -3, 0, 10, 2.0 / 3.0},
        {"linear at max is red", linear, 10, 0, 10, 0},
        {"linear above max is red", linear, 12, 0, 10, 0},
        {"linear negative range", linear, -7.5, -10, 0, 2.0 / 3.0 - 0.25 * 2.0 / 3.0},
        {"log 10 in 1..100", log10Scale, 10, 1, 100, 2.0 / 9.0},
        {"log at max is red", log10Scale, 100, 1, 100, 0},
        {"log above max is red", log10Scale, 1000, 1, 100, 0},
        // The scale starts at 0.1; min only clamps: 0.5 becomes 1, t = 1/3.
        {"log below min clamps to min", log10Scale, 0.5, 1, 100, 2.0 / 3.0 - 2.0 / 9.0},
        {"log zero is blue", log10Scale, 0, 0, 100, 2.0 / 3.0},
        {"log negative is blue", log10Scale, -5, -10, 100, 2.0 / 3.0},
    };
    for (const ScaleRow& row : rows)
        expectHue(row);
    // Outside the range the end colours must be met bit for bit, without the tolerance used above.
    EXPECT_EQ(linear(-3, 0, 10), opaqueBlue);
    EXPECT_EQ(linear(12, 0, 10), opaqueRed);
}

// Each row would reach QColor with a NaN hue or one outside [0, 1]; all of
// them must give a defined colour, blue unless clamping decides otherwise.
TEST(Plugin_GuiItem_ColorScale, DegenerateInputGivesADefinedColour)
{
    const double blue = 2.0 / 3.0;
    // Finite limits can still overflow: 1.5e308 - (-1.5e308) is beyond the largest double and
    // becomes infinity. Infinite values are different from infinite limits, as they clamp to a
    // usable end: minus infinity in 1..100 becomes 1, so t is 1/3 and the hue 4/9.
    const ScaleRow rows[] = {
        {"linear empty range", linear, 3, 5, 5, blue},
        {"linear empty range at zero", linear, 0, 0, 0, blue},
        {"linear NaN value", linear, notANumber, 0, 10, blue},
        {"linear NaN min", linear, 5, notANumber, 10, blue},
        {"linear NaN max", linear, 5, 0, notANumber, blue},
        {"linear infinite range", linear, 5, -infinity, infinity, blue},
        {"linear infinite min", linear, 5, -infinity, 10, blue},
        {"linear infinite max", linear, 5, 0, infinity, blue},
        {"linear range too wide for a double", linear, 1e308, -1.5e308, 1.5e308, blue},
        {"linear infinite value clamps to max", linear, infinity, 0, 10, 0},
        {"linear minus infinite value clamps to min", linear, -infinity, 0, 10, blue},
        {"log below 0.1", log10Scale, 0.05, 0.01, 100, blue},
        {"log tiny value", log10Scale, 1e-300, 0, 100, blue},
        {"log exactly 0.1", log10Scale, 0.1, 0, 100, blue},
        {"log max below 0.1", log10Scale, 0.05, 0.01, 0.08, blue},
        {"log range at 0.1", log10Scale, 0.1, 0.1, 0.1, blue},
        {"log inverted range with max below 0.1", log10Scale, 5, 1, 0.05, blue},
        {"log NaN value", log10Scale, notANumber, 1, 100, blue},
        {"log NaN min", log10Scale, 10, notANumber, 100, blue},
        {"log NaN max", log10Scale, 10, 1, notANumber, blue},
        {"log infinite range", log10Scale, 10, -infinity, infinity, blue},
        {"log infinite max", log10Scale, 10, 1, infinity, blue},
        {"log infinite value clamps to max", log10Scale, infinity, 1, 100, 0},
        {"log minus infinite value clamps to min", log10Scale, -infinity, 1, 100, 2.0 / 3.0 - 2.0 / 9.0},
    };
    for (const ScaleRow& row : rows)
        expectHue(row);
}

// The scale reads its colours from a table: every value must still give
// exactly the colour that QColor converts from the same hue.
TEST(Plugin_GuiItem_ColorScale, GivesQColorsOwnConversionForEveryHue)
{
    // Blue to red passes through roughly a thousand distinct 8-bit colours, so 200001 samples hit
    // each of them many times and also land close to the places where one changes into the next.
    const int steps = 200000;
    int mismatches = 0;
    for (int step = 0; step <= steps; ++step) {
        const double t = double(step) / steps;
        double hue = 2.0 / 3.0 - t * (2.0 / 3.0);
        // QColor::fromHsvF takes hues from 0 to 1, so a negative one is moved up by a full turn,
        // which is the same colour.
        if (hue < 0)
            hue += 1.0;
        const QRgb expected = QColor::fromHsvF(hue, 1.0, 1.0, 1.0).rgb();
        // The counter goes up only on a mismatch, and just the first five are printed. The total
        // is checked after the loop, so a broken table does not flood the output.
        if (linear(t, 0.0, 1.0) != expected && ++mismatches <= 5)
            ADD_FAILURE() << "t = " << t << ": " << std::hex << linear(t, 0.0, 1.0) << " != " << expected;
    }
    EXPECT_EQ(mismatches, 0);
}
