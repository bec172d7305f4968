/*
 * Maps named properties onto the state of a plotting canvas and back. appendProperties has to run
 * first, because setCanvasDefaults reads the defaults it declares. From then on apply writes a
 * value to the canvas and read takes it from there, so no second copy is kept here.
 * isCanvasProperty tells which names these two handle; "time-per-division-x" is declared with the
 * others but is not among them.
 */
#include "PGuiItem_Plot.h"

#include "KavrioProperty.h"
#include "KavrioProperty_RegexValidator.h"
#include "Plugin_GuiItem_Widget.h"
#include "xyGraph.h"

#include <QColor>
#include <QDoubleValidator>
#include <QIntValidator>
#include <QtDebug>

#include <utility>

namespace {

// Declaration, apply and read share these keys. A new canvas property needs a key here, a place in
// isCanvasProperty and a branch in both apply and read.
const QString keyLegendPos = QStringLiteral("legend-pos");
const QString keyDivisionX = QStringLiteral("division-x");
const QString keyDivisionY = QStringLiteral("division-y");
const QString keyOffsetY = QStringLiteral("offset-y");
const QString keyTimePerDivisionX = QStringLiteral("time-per-division-x");
const QString keyUnitX = QStringLiteral("unit-x");

// These texts are the options offered, the values apply compares with and the values read returns.
// A new position needs a text, a number below and a case in each of those places.
const QString textLeft = QStringLiteral("left");
const QString textTop = QStringLiteral("top");
const QString textRight = QStringLiteral("right");
const QString textBottom = QStringLiteral("bottom");

// The canvas's legend positions.
constexpr int legendLeft = 1;
constexpr int legendTop = 2;
constexpr int legendRight = 4;
constexpr int legendBottom = 8;

} // namespace

void PGuiItem_Plot::appendProperties(Plugin_GuiItem_Widget* item, const char* offsetYDefault,
                                     KavrioProperty::NumberRule timePerDivisionRule)
{
    // Returns the new property so that a validator can be chained to the call. The order of the
    // calls is the order in which the properties are appended.
    auto append = [item](const QString& key, KavrioProperty::InputType inputType, const char* defaultValue,
                         const char* doc) {
        auto* property = item->appendProperty(
            new KavrioProperty(key, inputType, true, QString::fromLatin1(defaultValue), false, false));
        property->setDoc(QString::fromLatin1(doc));
        return property;
    };
    KavrioProperty* legend =
        append(keyLegendPos, KavrioProperty::InputType_comboBox, "top", "Define the legend position");
    legend->setOptions(legendOptions(false));
    legend->setSupportedVersion(Version(QStringLiteral("2.37")), Version(-1, 0, 0));
    append(keyDivisionX, KavrioProperty::InputType_lineEdit, "10", "Number of division on the X axis")
        ->setValidator(new QIntValidator());
    append(keyDivisionY, KavrioProperty::InputType_lineEdit, "10", "Number of division on the Y axis")
        ->setValidator(new QIntValidator());
    append(keyOffsetY, KavrioProperty::InputType_lineEdit, offsetYDefault, "Origin line Y axis offset in division")
        ->setValidator(new QDoubleValidator());
    append(keyTimePerDivisionX, KavrioProperty::InputType_lineEdit, "1", "Time per division on the X axis in s")
        ->setValidator(new QDoubleValidator());
    append(keyUnitX, KavrioProperty::InputType_lineEdit, "s", "Unit label for the X axis")
        ->setValidator(new KavrioProperty_RegexValidator(KavrioProperty_RegexValidator::Pattern_unit));
    // The chains above end in setValidator, so the two properties that also need a number rule are
    // fetched again by key.
    item->kavrioProperty(keyOffsetY)->setNumberRule(KavrioProperty::NumberRule_finite);
    item->kavrioProperty(keyTimePerDivisionX)->setNumberRule(timePerDivisionRule);
}

void PGuiItem_Plot::setCanvasDefaults(const Plugin_GuiItem_Widget* item, xyGraph* canvas)
{
    // Repeats the "top" default of appendProperties as a canvas number. It isn't derived from the
    // property, so a new default there has to be matched here.
    canvas->setLegendPosition(legendTop);
    // The two counts do come from the declared defaults, "10" and "10", and follow any change made
    // there.
    canvas->setDivisions(item->kavrioProperty(keyDivisionX)->getDefaultValue().toInt(),
                         item->kavrioProperty(keyDivisionY)->getDefaultValue().toInt());
    // Half of the 10 default Y divisions, which puts the origin line in the middle. With a default
    // of 8 divisions the middle would be 4.
    canvas->setScroll(QPointF(0.0, 5.0));
    canvas->setUnitX(item->kavrioProperty(keyUnitX)->getDefaultValue().toString());
}

QStringList PGuiItem_Plot::legendOptions(bool besideOnly)
{
    if (besideOnly)
        return {textLeft, textRight};
    return {textLeft, textTop, textRight, textBottom};
}

void PGuiItem_Plot::setStyleSheetDoc(Plugin_GuiItem_Widget* item, const QString& className,
                                     std::initializer_list<StyleColor> colors)
{
    KavrioProperty* styleSheet = item->kavrioProperty(QStringLiteral("style-sheet"));
    if (!styleSheet)
        return;
    auto row = [item](QStringList cells) { return item->appendDocTableRow(std::move(cells), QStringLiteral("td")); };
    QString text = QStringLiteral("Widget class: %1<br/>Elements:<table>  ").arg(className);
    text += item->appendDocTableHeader({QStringLiteral("Element"), QStringLiteral("Class"), QStringLiteral("ID")});
    text += row({QStringLiteral("Title label"), QStringLiteral("QLabel"), QStringLiteral("__title")});
    text += QStringLiteral("</table> css properties:<table>  ");
    text += item->appendDocTableHeader({QStringLiteral("Property name"), QStringLiteral("Assigned to")});
    // The rows follow the caller's order, and a colour left out gets no row. The switch has no
    // default label, so a compiler that checks enum switches can point out a StyleColor added
    // without a case.
    for (StyleColor color : colors) {
        switch (color) {
        case LegendColor:
            text += row({QStringLiteral("qproperty-legend_color"), QStringLiteral("Color of the legend text")});
            break;
        case GridColor:
            text += row({QStringLiteral("qproperty-grid_color"), QStringLiteral("Color of the grid")});
            break;
        case AxisColor:
            text += row({QStringLiteral("qproperty-axis_color"), QStringLiteral("Color of the axis")});
            break;
        }
    }
    text += QStringLiteral("</table> See the <a href=':/help/stylesheet.html'>style sheet</a> page for more "
                           "information on style sheet.");
    styleSheet->setDoc(text);
}

bool PGuiItem_Plot::isCanvasProperty(const QString& name)
{
    // The list holds addresses, so no QString is copied for the comparison.
    for (const QString* key : {&keyLegendPos, &keyDivisionX, &keyDivisionY, &keyOffsetY, &keyUnitX}) {
        if (name == *key)
            return true;
    }
    return false;
}

void PGuiItem_Plot::apply(xyGraph* canvas, const QString& name, const QVariant& value)
{
    // setDivisions takes both counts at once, so the other axis is passed back as it stands: on a
    // 10 x 10 canvas a "division-x" of 8 gives 8 x 10. The scroll position below is handled the
    // same way. Text that is no number converts to 0.
    if (name == keyDivisionX) {
        canvas->setDivisions(value.toInt(), canvas->view.divisionsY);
    } else if (name == keyDivisionY) {
        canvas->setDivisions(canvas->view.divisionsX, value.toInt());
    } else if (name == keyOffsetY) {
        canvas->setScroll(QPointF(canvas->view.scrollChX, value.toDouble()));
    } else if (name == keyUnitX) {
        canvas->setUnitX(value.toString());
    } else if (name == keyLegendPos) {
        const QString text = value.toString();
        if (text == textLeft)
            canvas->setLegendPosition(legendLeft);
        else if (text == textTop)
            canvas->setLegendPosition(legendTop);
        else if (text == textRight)
            canvas->setLegendPosition(legendRight);
        else if (text == textBottom)
            canvas->setLegendPosition(legendBottom);
    }
}

QVariant PGuiItem_Plot::read(const xyGraph* canvas, const QString& name)
{
    if (name == keyDivisionX)
        return canvas->view.divisionsX;
    if (name == keyDivisionY)
        return canvas->view.divisionsY;
    if (name == keyOffsetY)
        return canvas->view.scrollY;
    if (name == keyUnitX)
        return canvas->unitX;
    if (name == keyLegendPos) {
        // The reverse of the legend branch in apply: 4 reads back as "right", the text that
        // produced it.
        switch (canvas->legendPosition) {
        case legendLeft:
            return textLeft;
        case legendTop:
            return textTop;
        case legendRight:
            return textRight;
        case legendBottom:
            return textBottom;
        default:
            return QString();
        }
    }
    // An invalid variant means that the name isn't handled here, unlike the empty string above,
    // which stands for a known name with an unknown position.
    return QVariant();
}

void PGuiItem_Plot::setGridColor(xyGraph* canvas, const QColor& color)
{
    // The frame is drawn in the grid's colour, so both pens are set together.
    canvas->view.gridPen.setColor(color);
    canvas->framePen.setColor(color);
}

void PGuiItem_Plot::setAxisColor(xyGraph* canvas, const QColor& color)
{
    canvas->view.axisPen.setColor(color);
}

void PGuiItem_Plot::addLine(xyGraph* canvas, xyGraphChannel* line, xyGraphChannel* before)
{
    // indexOf gives -1 for a line that isn't in the list, the same value a null `before` gets, so
    // both cases end in an append. With lines A and B on the canvas and `before` set to B, the
    // index is 1 and the new line goes between them.
    canvas->addChannel(line, before ? int(canvas->channels.indexOf(before)) : -1);
}

bool PGuiItem_Plot::refuseChild(const AbstractTreeItem* item, const AbstractTreeItem* child)
{
    // A null child has no path to print, so it is refused without a message.
    if (child)
        qCritical().noquote() << QStringLiteral("Can't add '%1' to '%2'")
                                     .arg(child->getTreeItemFullInfoPath(), item->getTreeItemFullInfoPath());
    return false;
}
