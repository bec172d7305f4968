/*
 * Maps the properties of one oscilloscope trace onto its plotted channel and turns blocks of
 * samples into points on it. A property name decides the route: trace properties go to
 * plotChannel, mostly through the PGuiItem_PlotChannel helpers, and the others to the base widget;
 * reads split the same way. A write first reads the current value and does nothing when it is
 * equal, otherwise it stores the value, raises the data change and returns what a read then gives.
 */
#include "PGuiItem_OscilloscopeChannel_Widget.h"

#include "PGuiItem_Oscilloscope_Codec.h"
#include "PGuiItem_PlotChannel.h"
#include "xyGraph.h"

#include <QPointF>

namespace {

const QString keyFormatString = QStringLiteral("format-string");
const QString keyFillChar = QStringLiteral("format-fill-char");
const QString keyVisible = QStringLiteral("visible");

bool isOwnProperty(const QString& name)
{
    return name == keyVisible || PGuiItem_PlotChannel::isOwnProperty(name);
}

} // namespace

PGuiItem_OscilloscopeChannel_Widget::PGuiItem_OscilloscopeChannel_Widget(PluginInterface_GuiItem* plugin)
    : Plugin_GuiItem_Widget(plugin, QStringLiteral("oscilloscopeChannel"), false, false, false,
                            QStringLiteral("horizontal"))
{
    displayName = QStringLiteral("Oscilloscope Channel");
    // Qt resources compiled into a static library need this explicit call, or the linker may drop
    // their registration.
    Q_INIT_RESOURCE(PGuiItem_OscilloscopeChannel_Widget);

    // The oscilloscope feeds the channel; no signal binds to it.
    for (const char* key : {"data-in", "data-out", "auto-connect", "title", "update-method"})
        setKavrioPropertyEnable(QString::fromLatin1(key), false);
    PGuiItem_PlotChannel::appendProperties(this);
}

PGuiItem_OscilloscopeChannel_Widget::~PGuiItem_OscilloscopeChannel_Widget()
{
    // The destructor body runs before the members are destroyed, so plotChannel still exists while
    // the parent removes this child.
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
    if (name == keyFormatString) {
        // The legend fills in one value.
        if (text.count(QLatin1Char('%')) > 1) {
            // The test counts percent signs, not placeholders: "%1 V" has one and is kept, "%1 %"
            // has two and becomes "%1".
            log(QvLog_Interface::Type_error,
                QStringLiteral("Property '%1' only supports one argument '%1', found: '%2'. Value set to default")
                    .arg(name, text));
            plotChannel.setFormatString(QStringLiteral("%1"));
        } else {
            plotChannel.setFormatString(text);
        }
    } else if (name == keyVisible) {
        // Only the exact text "yes" shows the trace; "Yes" or an empty value hides it and reads
        // back as "no".
        plotChannel.visible = text == QLatin1String("yes");
        // Plot area and legend make room for the visible channels at once;
        // only the oscilloscope hands the channel to a canvas.
        if (getTreeItemParent() && getTreeItemParent()->getObjectType() == QLatin1String("oscilloscope")
            && plotChannel.graph)
            plotChannel.graph->layoutChannels();
    } else {
        PGuiItem_PlotChannel::apply(this, plotChannel, name, value);
    }
    raiseDataChanged();
    return getKavrioProperty(name);
}

QVariant PGuiItem_OscilloscopeChannel_Widget::getKavrioProperty(QString name) const
{
    if (name == keyFillChar) {
        // An unset fill character is a null QChar and reads as an empty string, so writing an
        // empty string again counts as no change.
        const QChar fill = plotChannel.getFormatFillChar();
        return fill.isNull() ? QVariant(QString()) : QVariant(fill);
    }
    if (name == keyVisible)
        return plotChannel.visible ? QStringLiteral("yes") : QStringLiteral("no");
    if (PGuiItem_PlotChannel::isOwnProperty(name))
        return PGuiItem_PlotChannel::read(plotChannel, name);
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
    // A firstIndex of 1000 with count 3 gives x = 1000, 1001 and 1002; a count of zero or less
    // never touches samples. A double holds every 32-bit index exactly.
    for (int k = 0; k < count; ++k)
        plotChannel.add(QPointF(double(PGuiItem_Oscilloscope_Codec::sampleIndex(quint32(firstIndex), k)),
                                double(samples[k])));
}
