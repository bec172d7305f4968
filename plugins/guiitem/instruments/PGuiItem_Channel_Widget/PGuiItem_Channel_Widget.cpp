#include "PGuiItem_Channel_Widget.h"

#include "DataItem.h"
#include "KavrioProperty.h"
#include "Plugin_GuiItem_Colors.h"
#include "Signal_PortIn.h"
#include "xyGraph.h"

#include <QDoubleValidator>
#include <QIntValidator>

namespace {

const QString keyOffsetX = QStringLiteral("offset-x");
const QString keyOffsetY = QStringLiteral("offset-y");
const QString keyUnitPerDivisionY = QStringLiteral("unit-per-division-y");
const QString keyPenWidth = QStringLiteral("pen-width");
const QString keyColor = QStringLiteral("color");
const QString keyFormatString = QStringLiteral("format-string");
const QString keyFieldWidth = QStringLiteral("format-field-width");
const QString keyFillChar = QStringLiteral("format-fill-char");
const QString keyPrecision = QStringLiteral("format-precision");
const QString keyFloatFormat = QStringLiteral("format-format");

// Bits, bit fields, floats and every integer type.
constexpr int acceptedTypes = 0x7F93;

bool isOwnProperty(const QString& name)
{
    for (const QString* key : {&keyOffsetX, &keyOffsetY, &keyUnitPerDivisionY, &keyPenWidth, &keyColor,
                               &keyFormatString, &keyFieldWidth, &keyFillChar, &keyPrecision, &keyFloatFormat}) {
        if (name == *key)
            return true;
    }
    return false;
}

} // namespace

PGuiItem_Channel_Widget::PGuiItem_Channel_Widget(PluginInterface_GuiItem* plugin)
    : Plugin_GuiItem_Widget(plugin, QStringLiteral("channel"), false, false, false, QStringLiteral("horizontal"))
{
    displayName = QStringLiteral("Graph Channel");
    Q_INIT_RESOURCE(PGuiItem_Channel_Widget);

    for (const QString* key : {&keyFormatString, &keyFieldWidth, &keyFillChar, &keyPrecision, &keyFloatFormat})
        setKavrioPropertyEnable(*key, true);
    // Every value is plotted as it arrives, and the line shows only in its
    // graph.
    for (const char* key : {"data-out", "visible", "update-method"})
        setKavrioPropertyEnable(QString::fromLatin1(key), false);

    const struct
    {
        const QString& key;
        KavrioProperty::InputType inputType;
        const char* defaultValue;
        const char* doc;
    } rows[] = {
        {keyOffsetX, KavrioProperty::InputType_lineEdit, "0", "Channel specific X offset."},
        {keyOffsetY, KavrioProperty::InputType_lineEdit, "0", "Channel specific Y offset."},
        {keyUnitPerDivisionY, KavrioProperty::InputType_lineEdit, "1",
         "Channel specific unit per division on the Y axis."},
        {keyPenWidth, KavrioProperty::InputType_lineEdit, "0", "With of the pen used to draw the channel"},
        {keyColor, KavrioProperty::InputType_comboBox, "black", "Color used to draw the channel"},
    };
    for (const auto& row : rows) {
        auto* property = appendProperty(
            new KavrioProperty(row.key, row.inputType, true, QString::fromLatin1(row.defaultValue), false, false));
        property->setDoc(QString::fromLatin1(row.doc));
        if (row.key == keyPenWidth)
            property->setValidator(new QIntValidator(0, 10));
        else if (row.key == keyColor)
            property->setOptions(Plugin_GuiItem_colors.options());
        else
            property->setValidator(new QDoubleValidator());
    }
    kavrioProperty(QStringLiteral("enabled"))->setDefaultValue(QStringLiteral("disabled"));
    running = true;
}

PGuiItem_Channel_Widget::~PGuiItem_Channel_Widget()
{
    if (AbstractTreeItem* parent = getTreeItemParent())
        parent->removeChild(this);
}

void PGuiItem_Channel_Widget::reload()
{
    Plugin_GuiItem_Widget::reload();
    graphChannel.name = title();
    const QString unitText = unit();
    graphChannel.setUnitY(unitText.isEmpty() ? QString() : QLatin1Char(' ') + unitText);
}

QVariant PGuiItem_Channel_Widget::setKavrioProperty(QString name, QVariant value)
{
    if (!isOwnProperty(name))
        return Plugin_GuiItem_Widget::setKavrioProperty(name, value);
    if (getKavrioProperty(name) == value)
        return value;

    const QString text = value.toString();
    // The offsets are kept negated: the plotted line adds them to a point.
    if (name == keyOffsetX) {
        graphChannel.offsetX = -value.toDouble();
    } else if (name == keyOffsetY) {
        graphChannel.offsetY = -value.toDouble();
    } else if (name == keyUnitPerDivisionY) {
        graphChannel.scaleY = value.toDouble();
    } else if (name == keyPenWidth) {
        graphChannel.setWidth(value.toInt());
    } else if (name == keyColor) {
        graphChannel.setColor(text);
    } else if (name == keyFormatString) {
        // The legend fills in one value.
        if (text.count(QLatin1Char('%')) > 1) {
            log(QvLog_Interface::Type_error,
                QStringLiteral("Property '%1' only supports one argument '%2', found: '%3'. Value set to default")
                    .arg(name, QStringLiteral("%1"), text));
            graphChannel.setFormatString(QStringLiteral("%1"));
        } else {
            graphChannel.setFormatString(text);
        }
    } else if (name == keyFieldWidth) {
        graphChannel.setFormatFieldWidth(value.toInt());
    } else if (name == keyFillChar) {
        graphChannel.setFormatFillChar(text.isEmpty() ? QChar() : text.at(0));
    } else if (name == keyPrecision) {
        graphChannel.setFormatPrecision(value.toInt());
    } else if (name == keyFloatFormat) {
        const QChar first = text.size() == 1 ? text.at(0) : QChar();
        const bool known = first == QLatin1Char('e') || first == QLatin1Char('E') || first == QLatin1Char('f')
                           || first == QLatin1Char('G');
        graphChannel.setFormatFormat(known ? first.toLatin1() : 'g');
    }
    // The graph repaints on its tick only what has changed there.
    if (graphChannel.graph)
        graphChannel.graph->update();
    raiseDataChanged();
    return getKavrioProperty(name);
}

QVariant PGuiItem_Channel_Widget::getKavrioProperty(QString name) const
{
    if (name == keyOffsetX)
        return -graphChannel.offsetX;
    if (name == keyOffsetY)
        return -graphChannel.offsetY;
    if (name == keyUnitPerDivisionY)
        return graphChannel.scaleY;
    if (name == keyPenWidth)
        return graphChannel.getWidth();
    if (name == keyColor)
        return graphChannel.getColor();
    if (name == keyFormatString)
        return graphChannel.getFormatString();
    if (name == keyFieldWidth)
        return graphChannel.getFormatFieldWidth();
    if (name == keyFillChar) {
        const QChar fill = graphChannel.getFormatFillChar();
        return fill.isNull() ? QString() : QString(fill);
    }
    if (name == keyPrecision)
        return graphChannel.getFormatPrecision();
    if (name == keyFloatFormat)
        return QString(QLatin1Char(graphChannel.getFormatFormat()));
    return Plugin_GuiItem_Widget::getKavrioProperty(name);
}

QString PGuiItem_Channel_Widget::getValue()
{
    if (graphChannel.points.empty())
        return QStringLiteral("0");
    return QString::number(graphChannel.last(), 'g', 6);
}

bool PGuiItem_Channel_Widget::acceptsDataItem(DataItem* signal)
{
    return signal && (signal->typeId & acceptedTypes);
}

AbstractTreeItem* PGuiItem_Channel_Widget::createInstance()
{
    return new PGuiItem_Channel_Widget(getPlugin());
}

QString PGuiItem_Channel_Widget::getIconPath() const
{
    return getDocPath() + QStringLiteral("/channelImages/toolIcon.png");
}

bool PGuiItem_Channel_Widget::acceptTreeItemParent(AbstractTreeItem* parent) const
{
    return parent && parent->getObjectType() == QLatin1String("graph");
}

// Integers reach the plot as 32-bit floats, as every value of a line does.

void PGuiItem_Channel_Widget::receiveValue(Signal_PortIn* port, quint64 value, bool)
{
    receiveValue(port, float(value), true);
}

void PGuiItem_Channel_Widget::receiveValue(Signal_PortIn* port, qint64 value, bool)
{
    receiveValue(port, float(value), true);
}

void PGuiItem_Channel_Widget::receiveValue(Signal_PortIn* port, float value, bool)
{
    if (!running || !port)
        return;
    // The record's stamp counts milliseconds since midnight; the time axis
    // counts seconds.
    graphChannel.add(QPointF(port->value.time() / 1000.0, double(value)));
}
