#include "PGuiItem_OscilloscopeChannel_Widget.h"

#include "KavrioProperty.h"
#include "PGuiItem_Oscilloscope_Codec.h"
#include "Plugin_GuiItem_Colors.h"
#include "xyGraph.h"

#include <QDoubleValidator>
#include <QIntValidator>
#include <QPointF>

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
const QString keyVisible = QStringLiteral("visible");

bool isOwnProperty(const QString& name)
{
    for (const QString* key : {&keyOffsetX, &keyOffsetY, &keyUnitPerDivisionY, &keyPenWidth, &keyColor,
                               &keyFormatString, &keyFieldWidth, &keyFillChar, &keyPrecision, &keyFloatFormat,
                               &keyVisible}) {
        if (name == *key)
            return true;
    }
    return false;
}

} // namespace

PGuiItem_OscilloscopeChannel_Widget::PGuiItem_OscilloscopeChannel_Widget(PluginInterface_GuiItem* plugin)
    : Plugin_GuiItem_Widget(plugin, QStringLiteral("oscilloscopeChannel"), false, false, false,
                            QStringLiteral("horizontal"))
{
    displayName = QStringLiteral("Oscilloscope Channel");
    Q_INIT_RESOURCE(PGuiItem_OscilloscopeChannel_Widget);

    // The oscilloscope feeds the channel; no signal binds to it.
    for (const char* key : {"data-in", "data-out", "auto-connect", "title", "update-method"})
        setKavrioPropertyEnable(QString::fromLatin1(key), false);
    for (const QString* key : {&keyFormatString, &keyFieldWidth, &keyFillChar, &keyPrecision, &keyFloatFormat})
        setKavrioPropertyEnable(*key, true);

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
}

PGuiItem_OscilloscopeChannel_Widget::~PGuiItem_OscilloscopeChannel_Widget()
{
    if (AbstractTreeItem* parent = getTreeItemParent())
        parent->removeChild(this);
}

QVariant PGuiItem_OscilloscopeChannel_Widget::setKavrioProperty(QString name, QVariant value)
{
    if (getKavrioProperty(name) == value)
        return value;
    if (!isOwnProperty(name)) {
        Plugin_GuiItem_Widget::setKavrioProperty(name, value);
        raiseDataChanged();
        return getKavrioProperty(name);
    }

    const QString text = value.toString();
    // The offsets are kept negated: the plotted channel adds them to a point.
    if (name == keyOffsetX) {
        plotChannel.offsetX = -value.toReal();
    } else if (name == keyOffsetY) {
        plotChannel.offsetY = -value.toReal();
    } else if (name == keyUnitPerDivisionY) {
        // 0 is kept as given: the plotted channel then places no point and
        // the canvas draws nothing of it, rather than dividing by zero.
        plotChannel.scaleY = value.toReal();
    } else if (name == keyPenWidth) {
        plotChannel.setWidth(value.toInt());
    } else if (name == keyColor) {
        plotChannel.setColor(text);
    } else if (name == keyFormatString) {
        // The legend fills in one value.
        if (text.count(QLatin1Char('%')) > 1) {
            log(QvLog_Interface::Type_error,
                QStringLiteral("Property '%1' only supports one argument '%1', found: '%2'. Value set to default")
                    .arg(name, text));
            plotChannel.setFormatString(QStringLiteral("%1"));
        } else {
            plotChannel.setFormatString(text);
        }
    } else if (name == keyFieldWidth) {
        plotChannel.setFormatFieldWidth(value.toInt());
    } else if (name == keyFillChar) {
        plotChannel.setFormatFillChar(text.isEmpty() ? QChar() : text.at(0));
    } else if (name == keyPrecision) {
        plotChannel.setFormatPrecision(value.toInt());
    } else if (name == keyFloatFormat) {
        const QChar first = text.size() == 1 ? text.at(0) : QChar();
        const bool known = first == QLatin1Char('e') || first == QLatin1Char('E') || first == QLatin1Char('f')
                           || first == QLatin1Char('G');
        plotChannel.setFormatFormat(known ? first.toLatin1() : 'g');
    } else if (name == keyVisible) {
        plotChannel.visible = text == QLatin1String("yes");
        // Plot area and legend make room for the visible channels at once;
        // only the oscilloscope hands the channel to a canvas.
        if (getTreeItemParent() && getTreeItemParent()->getObjectType() == QLatin1String("oscilloscope")
            && plotChannel.graph)
            plotChannel.graph->layoutChannels();
    }
    raiseDataChanged();
    return getKavrioProperty(name);
}

QVariant PGuiItem_OscilloscopeChannel_Widget::getKavrioProperty(QString name) const
{
    if (name == keyOffsetX)
        return -plotChannel.offsetX;
    if (name == keyOffsetY)
        return -plotChannel.offsetY;
    if (name == keyUnitPerDivisionY)
        return plotChannel.scaleY;
    if (name == keyPenWidth)
        return plotChannel.getWidth();
    if (name == keyColor)
        return plotChannel.getColor();
    if (name == keyFormatString)
        return plotChannel.getFormatString();
    if (name == keyFieldWidth)
        return plotChannel.getFormatFieldWidth();
    if (name == keyFillChar) {
        const QChar fill = plotChannel.getFormatFillChar();
        return fill.isNull() ? QVariant(QString()) : QVariant(fill);
    }
    if (name == keyPrecision)
        return plotChannel.getFormatPrecision();
    if (name == keyFloatFormat)
        return QString(QLatin1Char(plotChannel.getFormatFormat()));
    if (name == keyVisible)
        return plotChannel.visible ? QStringLiteral("yes") : QStringLiteral("no");
    return Plugin_GuiItem_Widget::getKavrioProperty(name);
}

bool PGuiItem_OscilloscopeChannel_Widget::acceptsDataItem(DataItem*)
{
    return false;
}

AbstractTreeItem* PGuiItem_OscilloscopeChannel_Widget::createInstance()
{
    return new PGuiItem_OscilloscopeChannel_Widget(getPlugin());
}

QString PGuiItem_OscilloscopeChannel_Widget::getIconPath() const
{
    return getDocPath() + QStringLiteral("/channelImages/toolIcon.png");
}

bool PGuiItem_OscilloscopeChannel_Widget::acceptTreeItemParent(AbstractTreeItem* parent) const
{
    return parent && parent->getObjectType() == QLatin1String("oscilloscope");
}

void PGuiItem_OscilloscopeChannel_Widget::appendSamples(int firstIndex, const float* samples, int count)
{
    for (int k = 0; k < count; ++k)
        plotChannel.add(QPointF(double(PGuiItem_Oscilloscope_Codec::sampleIndex(quint32(firstIndex), k)),
                                double(samples[k])));
}
