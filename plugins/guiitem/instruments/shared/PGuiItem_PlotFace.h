#ifndef PGUIITEM_PLOTFACE_H
#define PGUIITEM_PLOTFACE_H

#include <QString>
#include <QVariantMap>

class xyGraph;
class xyGraphChannel;

// What a plotting item's canvas shows beyond its properties, as face state
// (see Plugin_GuiItem_Widget::faceState): the user's zoom and move of the
// view, and the traces. Shared by the graph and the oscilloscope.
class PGuiItem_PlotFace
{
public:
    // Zoom, pan and the horizontal scroll, under "view-*" keys.
    static void writeView(const xyGraph* canvas, QVariantMap& state);
    // Puts the view back; keys missing or not finite leave it as it is.
    static void takeView(xyGraph* canvas, const QVariantMap& state);
    // The channel's points, oldest first, as base64 text of the raw numbers
    // (exact, any value); empty beyond maximumTracePoints, which are too
    // many to carry through a drag.
    static QString traceText(const xyGraphChannel& channel);
    // Replaces the channel's points by those of the text, as many as the
    // canvas's depth keeps; text that is not such a trace changes nothing.
    static void takeTrace(xyGraphChannel& channel, const QString& text);

    static constexpr int maximumTracePoints = 100000;
};

#endif // PGUIITEM_PLOTFACE_H
