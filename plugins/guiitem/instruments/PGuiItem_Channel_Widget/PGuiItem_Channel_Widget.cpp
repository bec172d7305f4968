/*
 * Turns the values of one bound signal into the points of a plotted line. The integer receivers
 * convert to float and hand over to the float receiver, which stamps the value with the port's
 * time and adds it to graphChannel. Binding to another signal empties that channel, and reload()
 * copies title and unit into it. Properties the line owns go through PGuiItem_PlotChannel, the
 * rest through the base class.
 */
#include "PGuiItem_Channel_Widget.h"

#include "DataItem.h"
#include "PGuiItem_PlotChannel.h"
#include "Signal_PortIn.h"
#include "xyGraph.h"

namespace {

const QString keyFormatString = QStringLiteral("format-string");
const QString keyFillChar = QStringLiteral("format-fill-char");

// Bits, bit fields, floats and every integer type.
constexpr int acceptedTypes = 0x7F93;

} // namespace

PGuiItem_Channel_Widget::PGuiItem_Channel_Widget(PluginInterface_GuiItem* plugin)
    : Plugin_GuiItem_Widget(plugin, QStringLiteral("channel"), false, false, false, QStringLiteral("horizontal"))
{
    displayName = QStringLiteral("Graph Channel");
    Q_INIT_RESOURCE(PGuiItem_Channel_Widget);

    // Every value is plotted as it arrives, and the line shows only in its
    // graph.
    for (const char* key : {"data-out", "visible", "update-method"})
        setKavrioPropertyEnable(QString::fromLatin1(key), false);
    PGuiItem_PlotChannel::appendProperties(this);
    running = true;
}

PGuiItem_Channel_Widget::~PGuiItem_Channel_Widget()
{
    // The body of a destructor runs before the members are destroyed, so graphChannel still exists
    // while the parent lets go of this child.
    if (AbstractTreeItem* parent = getTreeItemParent())
        parent->removeChild(this);
}

bool PGuiItem_Channel_Widget::connectInput(DataItem* signal)
{
    const bool bound = Plugin_GuiItem_Widget::connectInput(signal);
    // The port is asked after the base call, because the points must match what it is bound to
    // now. With no signal on it the points stay, which lets a later rebinding to the same signal
    // keep them.
    DataItem* now = inPort()->getSignal();
    if (!now)
        return bound;
    // A signal that went away in the meantime is another signal too.
    if (plottedSignalKnown && plottedSignal != now) {
        graphChannel.clear();
        if (graphChannel.graph)
            graphChannel.graph->update();
    }
    plottedSignal = now;
    // A QPointer turns null when its object is deleted, so null alone cannot tell "never bound"
    // from "bound to a signal that has gone". This flag keeps the two apart.
    plottedSignalKnown = true;
    return bound;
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
    if (!PGuiItem_PlotChannel::isOwnProperty(name))
        return Plugin_GuiItem_Widget::setKavrioProperty(name, value);
    if (getKavrioProperty(name) == value)
        return value;

    if (name == keyFormatString) {
        // The legend fills in one value.
        const QString text = value.toString();
        // A text such as "%1 of %2" holds two percent signs and is replaced by "%1"; a text with
        // one or none is taken as it is.
        if (text.count(QLatin1Char('%')) > 1) {
            log(QvLog_Interface::Type_error,
                QStringLiteral("Property '%1' only supports one argument '%2', found: '%3'. Value set to default")
                    .arg(name, QStringLiteral("%1"), text));
            graphChannel.setFormatString(QStringLiteral("%1"));
        } else {
            graphChannel.setFormatString(text);
        }
    } else {
        PGuiItem_PlotChannel::apply(this, graphChannel, name, value);
    }
    // The graph repaints on its tick only what has changed there.
    if (graphChannel.graph)
        graphChannel.graph->update();
    raiseDataChanged();
    return getKavrioProperty(name);
}

QVariant PGuiItem_Channel_Widget::getKavrioProperty(QString name) const
{
    if (name == keyFillChar) {
        const QChar fill = graphChannel.getFormatFillChar();
        // A null QChar would make a string of length one holding a zero character, so an unset
        // fill is reported as an empty string.
        return fill.isNull() ? QString() : QString(fill);
    }
    if (PGuiItem_PlotChannel::isOwnProperty(name))
        return PGuiItem_PlotChannel::read(graphChannel, name);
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
    // A float holds 24 significant bits, so 16777217 is plotted as 16777216.
    receiveValue(port, float(value), true);
}

void PGuiItem_Channel_Widget::receiveValue(Signal_PortIn* port, qint64 value, bool)
{
    receiveValue(port, float(value), true);
}

void PGuiItem_Channel_Widget::receiveValue(Signal_PortIn* port, float value, bool)
{
    // The time comes from the port, so a call without one cannot be placed on the axis and is
    // dropped. A stamp of 1500 ms becomes 1.5 s.
    if (!running || !port)
        return;
    // The record's stamp counts milliseconds since midnight; the time axis
    // counts seconds.
    graphChannel.add(QPointF(port->value.time() / 1000.0, double(value)));
}
