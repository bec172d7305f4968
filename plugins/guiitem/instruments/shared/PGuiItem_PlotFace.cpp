/*
 * Moves a plot canvas's view and its channels' points into storable form and back. writeView and
 * takeView share six map keys, and takeView is all or nothing: it reads and checks every value
 * before it touches the canvas, then has the canvas rebuild what depends on the view. traceText
 * and takeTrace share one byte format, two doubles for a point and so 16 bytes, wrapped in base64;
 * a change to one side needs the same change in the other.
 */
#include "PGuiItem_PlotFace.h"

#include "xyGraph.h"

#include <QByteArray>
#include <QDataStream>

#include <cmath>

namespace {

const QString keyZoomX = QStringLiteral("view-zoom-x");
const QString keyZoomY = QStringLiteral("view-zoom-y");
const QString keyPanX = QStringLiteral("view-pan-x");
const QString keyPanY = QStringLiteral("view-pan-y");
const QString keyScrollX = QStringLiteral("view-scroll-x");
const QString keyScrollChX = QStringLiteral("view-scroll-ch-x");

// A missing key yields an invalid variant, whose conversion clears the flag. The finite test is
// still needed, since a stored NaN or infinity converts without complaint. The target is
// overwritten even when the answer is false.
bool finiteValue(const QVariantMap& state, const QString& key, double* value)
{
    bool valid = false;
    *value = state.value(key).toDouble(&valid);
    return valid && std::isfinite(*value);
}

} // namespace

void PGuiItem_PlotFace::writeView(const xyGraph* canvas, QVariantMap& state)
{
    const xyGraphView& view = canvas->view;
    state.insert(keyZoomX, view.zoomX);
    state.insert(keyZoomY, view.zoomY);
    state.insert(keyPanX, view.panX);
    state.insert(keyPanY, view.panY);
    state.insert(keyScrollX, view.scrollX);
    state.insert(keyScrollChX, view.scrollChX);
}

void PGuiItem_PlotFace::takeView(xyGraph* canvas, const QVariantMap& state)
{
    // Held in locals until all six have passed, so one bad key cannot leave a new zoom beside an
    // old pan.
    double zoomX = 0.0;
    double zoomY = 0.0;
    double panX = 0.0;
    double panY = 0.0;
    double scrollX = 0.0;
    double scrollChX = 0.0;
    if (!finiteValue(state, keyZoomX, &zoomX) || !finiteValue(state, keyZoomY, &zoomY)
        || !finiteValue(state, keyPanX, &panX) || !finiteValue(state, keyPanY, &panY)
        || !finiteValue(state, keyScrollX, &scrollX) || !finiteValue(state, keyScrollChX, &scrollChX))
        return;
    // Within the zoom a wheel may reach: outside it the grid has no lines or
    // more than can be drawn.
    if (zoomX < xyGraphView::minimumZoom || zoomX > xyGraphView::maximumZoom || zoomY < xyGraphView::minimumZoom
        || zoomY > xyGraphView::maximumZoom)
        return;
    xyGraphView& view = canvas->view;
    view.zoomX = zoomX;
    view.zoomY = zoomY;
    view.panX = panX;
    view.panY = panY;
    view.scrollX = scrollX;
    view.scrollChX = scrollChX;
    // These steps work from the fields just set, so they come after the last assignment, with the
    // repaint at the end.
    view.updateChannelPan();
    view.rebuildGrid();
    canvas->layoutChannels();
    canvas->update();
}

QString PGuiItem_PlotFace::traceText(const xyGraphChannel& channel)
{
    // At the limit of 100000 points the raw data is 1600000 bytes, which makes 2133336 characters
    // of base64.
    if (channel.points.empty() || channel.points.size() > size_t(maximumTracePoints))
        return QString();
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setFloatingPointPrecision(QDataStream::DoublePrecision);
    for (const QPointF& point : channel.points)
        stream << point.x() << point.y();
    return QString::fromLatin1(bytes.toBase64());
}

void PGuiItem_PlotFace::takeTrace(xyGraphChannel& channel, const QString& text)
{
    // The decoder skips characters outside the base64 alphabet instead of failing, so the size
    // test below has to catch damaged text: 40 bytes, for example, leave a remainder of 8 and are
    // refused. Empty text, which traceText gives for an empty channel, also leaves the present
    // points alone.
    const QByteArray bytes = QByteArray::fromBase64(text.toLatin1());
    constexpr int pointSize = 2 * int(sizeof(double));
    if (bytes.isEmpty() || bytes.size() % pointSize != 0 || bytes.size() / pointSize > maximumTracePoints)
        return;
    // Cleared after the checks, so refused text costs no points.
    channel.clear();
    QDataStream stream(bytes);
    stream.setFloatingPointPrecision(QDataStream::DoublePrecision);
    for (int count = bytes.size() / pointSize; count > 0; --count) {
        double x = 0.0;
        double y = 0.0;
        stream >> x >> y;
        channel.add(QPointF(x, y));
    }
}
