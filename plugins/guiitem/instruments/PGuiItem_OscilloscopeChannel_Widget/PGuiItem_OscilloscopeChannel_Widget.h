#ifndef PGUIITEM_OSCILLOSCOPECHANNEL_WIDGET_H
#define PGUIITEM_OSCILLOSCOPECHANNEL_WIDGET_H

#include "PGuiItem_Doc.h"
#include "Plugin_GuiItem_Widget.h"
#include "xyGraphChannel.h"

// One trace of an oscilloscope: it binds no signal and shows nothing of its
// own. The oscilloscope hands its plotted channel to the canvas, numbers it,
// names it after the target's signal and fills it with the samples the
// target sends; the channel's properties set the trace's offsets, scale, pen,
// legend number format and visibility. It lives only under an oscilloscope.
class PGuiItem_OscilloscopeChannel_Widget : public Plugin_GuiItem_Widget
{
    Q_OBJECT

public:
    explicit PGuiItem_OscilloscopeChannel_Widget(PluginInterface_GuiItem* plugin);
    // Leaves the oscilloscope first, so that its canvas never keeps the
    // plotted channel of a deleted item.
    ~PGuiItem_OscilloscopeChannel_Widget() override;

    QVariant setKavrioProperty(QString name, QVariant value) override;
    QVariant getKavrioProperty(QString name) const override;
    // Nothing binds to a channel: the oscilloscope feeds it.
    bool acceptsDataItem(DataItem* signal) override;
    AbstractTreeItem* createInstance() override;
    QString getDocPath() const override { return PGuiItem_Doc::folder(getObjectType()); }
    QString getIconPath() const override;
    bool acceptTreeItemParent(AbstractTreeItem* parent) const override;

    // Appends the points (firstIndex + k, samples[k]) for k < count; the
    // index is added in unsigned 32 bits and read as signed, so a block near
    // 2^31 wraps instead of overflowing.
    void appendSamples(int firstIndex, const float* samples, int count);

    // The plotted trace, shared with the oscilloscope's canvas.
    xyGraphChannel plotChannel;
};

#endif // PGUIITEM_OSCILLOSCOPECHANNEL_WIDGET_H
