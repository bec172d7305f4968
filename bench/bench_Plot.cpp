// The plot canvas repainting 8 channels of 60,000 points each (a sine over
// a third of the height with +-2 px of noise, pen width 1) into a 1920x1080
// image: while it runs (each tick brings new points and scrolls), and after
// the view changed (every path built again); the reference is a bare
// QPainter::drawPolyline of the same pixel points in the same run.
// Also reported: the changed view with pen width 2 and with a custom dash
// line, an unchanged view, and the path rebuild alone; how many pixels the canvas's trace differs
// from the line through every point; appends per second into a full buffer,
// and the heap held after depth and after 10 x depth appends.
#include "xyGraph.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

constexpr int channelCount = 8;
constexpr int depth = 60000;
const QSize imageSize(1920, 1080);

// A canvas the size of the image, without legend so the plot fills it,
// holding the channels' data; the view is fixed (no autoscroll) with the
// first point on the left edge and the last on the right.
struct Scene
{
    Scene()
        : canvas(nullptr)
    {
        canvas.setLegendPosition(0);
        canvas.resize(imageSize);
        canvas.setAutoscroll(0);
        canvas.setBufferDepth(depth);
        canvas.setScroll(QPointF(0.0, 5.0));
        canvas.layoutChannels();
        QRandomGenerator random(1);
        const double divisionsPerPixel = 10.0 / imageSize.height();
        for (int c = 0; c < channelCount; ++c) {
            xyGraphChannel& channel = channels[size_t(c)];
            canvas.addChannel(&channel);
            channel.pen.setColor(QColor::fromHsv(c * 45, 255, 200));
            for (int i = 0; i < depth; ++i) {
                const double x = i * 10.0 / depth;
                const double noise = (random.bounded(4.0) - 2.0) * divisionsPerPixel;
                channel.add(QPointF(x, 10.0 / 6.0 * std::sin(x * 2.0 + c) + noise));
            }
        }
        image = QImage(imageSize, QImage::Format_ARGB32_Premultiplied);
        for (xyGraphChannel& channel : channels) {
            QPolygon polyline;
            for (const QPointF& point : channel.points)
                polyline.append(channel.scale(point));
            polylines[size_t(&channel - channels.data())] = polyline;
        }
    }

    void repaint()
    {
        image.fill(Qt::white);
        canvas.render(&image);
    }

    void setPen(int width, Qt::PenStyle style)
    {
        for (xyGraphChannel& channel : channels) {
            channel.pen.setWidth(width);
            channel.pen.setStyle(style);
            channel.stroker.setWidth(width);
        }
    }

    std::array<xyGraphChannel, channelCount> channels;
    std::array<QPolygon, channelCount> polylines;
    xyGraph canvas;
    QImage image;
};

std::unique_ptr<Scene> scene;

void BM_PolylineReference(benchmark::State& state)
{
    QImage image(imageSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        for (size_t c = 0; c < channelCount; ++c) {
            painter.setPen(scene->channels[c].pen);
            painter.drawPolyline(scene->polylines[c]);
        }
    }
}
BENCHMARK(BM_PolylineReference)->Unit(benchmark::kMillisecond);

// A view that changed (here a zoom of 1 + 1e-9 and back) builds every path
// again from all points, which the paint before has pushed out of the
// caches.
void BM_CanvasRepaintViewChanged(benchmark::State& state)
{
    scene->setPen(int(state.range(0)), state.range(1) ? Qt::NoPen : Qt::SolidLine);
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        scene->canvas.view.zoomY = flip ? 1.0 + 1e-9 : 1.0;
        scene->canvas.layoutChannels();
        scene->repaint();
    }
    scene->canvas.view.zoomY = 1.0;
    scene->canvas.layoutChannels();
    scene->setPen(1, Qt::SolidLine);
}
BENCHMARK(BM_CanvasRepaintViewChanged)
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({1, 1})
    ->ArgNames({"width", "customDash"})
    ->Unit(benchmark::kMillisecond);

// A running graph: every 100 ms tick brings 600 new points per channel
// (6 kHz), drops as many old ones, scrolls the newest onto the right edge
// and repaints.
void BM_CanvasRepaintRunning(benchmark::State& state)
{
    class TickingCanvas : public xyGraph
    {
    public:
        TickingCanvas()
            : xyGraph(nullptr)
        {
        }
        void tick() { autoscrollTick(); }
    } canvas;
    canvas.setLegendPosition(0);
    canvas.resize(imageSize);
    canvas.setBufferDepth(depth);
    canvas.setScroll(QPointF(0.0, 5.0));
    canvas.layoutChannels();
    std::array<xyGraphChannel, channelCount> channels;
    QRandomGenerator random(2);
    const double divisionsPerPixel = 10.0 / imageSize.height();
    double x = 0.0;
    auto feed = [&](int count) {
        for (int i = 0; i < count; ++i) {
            x += 10.0 / depth;
            for (size_t c = 0; c < channelCount; ++c) {
                const double noise = (random.bounded(4.0) - 2.0) * divisionsPerPixel;
                channels[c].add(QPointF(x, 10.0 / 6.0 * std::sin(x * 2.0 + double(c)) + noise));
            }
        }
    };
    for (xyGraphChannel& channel : channels)
        canvas.addChannel(&channel);
    feed(depth);
    canvas.tick();
    QImage image(imageSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        state.PauseTiming();
        feed(600);
        state.ResumeTiming();
        canvas.tick();
        image.fill(Qt::white);
        canvas.render(&image);
    }
    for (xyGraphChannel& channel : channels)
        canvas.removeChannel(&channel);
}
BENCHMARK(BM_CanvasRepaintRunning)->Unit(benchmark::kMillisecond);

// The share of the rebuild alone: every path built again from all points,
// nothing painted; with the points still in the caches, and as after a
// paint, which has pushed them out.
void BM_PathRebuild(benchmark::State& state)
{
    bool flip = false;
    for (auto _ : state) {
        if (state.range(0)) {
            state.PauseTiming();
            scene->repaint();
            state.ResumeTiming();
        }
        flip = !flip;
        scene->canvas.view.zoomY = flip ? 1.0 + 1e-9 : 1.0;
        scene->canvas.layoutChannels();
        for (xyGraphChannel& channel : scene->channels)
            benchmark::DoNotOptimize(channel.getPath().elementCount());
    }
}
BENCHMARK(BM_PathRebuild)->Arg(0)->Arg(1)->ArgName("afterPaint")->Unit(benchmark::kMillisecond);

void BM_CanvasRepaintUnchanged(benchmark::State& state)
{
    for (auto _ : state)
        scene->repaint();
}
BENCHMARK(BM_CanvasRepaintUnchanged)->Unit(benchmark::kMillisecond);

// The canvas's traces against the lines through every point, both drawn on
// white: pixels that differ, per thousand drawn.
void BM_PictureDifference(benchmark::State& state)
{
    long differing = 0;
    long drawn = 0;
    for (auto _ : state) {
        QImage thinned(imageSize, QImage::Format_RGB32);
        QImage full(imageSize, QImage::Format_RGB32);
        thinned.fill(Qt::white);
        full.fill(Qt::white);
        QPainter thinPainter(&thinned);
        QPainter fullPainter(&full);
        for (size_t c = 0; c < channelCount; ++c) {
            thinPainter.strokePath(scene->channels[c].getPath(), scene->channels[c].pen);
            fullPainter.setPen(scene->channels[c].pen);
            fullPainter.drawPolyline(scene->polylines[c]);
        }
        thinPainter.end();
        fullPainter.end();
        differing = 0;
        drawn = 0;
        for (int y = 0; y < imageSize.height(); ++y) {
            for (int x = 0; x < imageSize.width(); ++x) {
                drawn += full.pixel(x, y) != 0xffffffffu ? 1 : 0;
                differing += thinned.pixel(x, y) != full.pixel(x, y) ? 1 : 0;
            }
        }
    }
    state.counters["drawnPixels"] = double(drawn);
    state.counters["differingPixels"] = double(differing);
    state.counters["perThousand"] = 1000.0 * double(differing) / double(qMax(drawn, 1L));
}
BENCHMARK(BM_PictureDifference)->Iterations(1)->Unit(benchmark::kMillisecond);

// Appends into a full buffer: each drops the oldest point.
void BM_ChannelAddFull(benchmark::State& state)
{
    xyGraph canvas(nullptr);
    xyGraphChannel channel;
    canvas.addChannel(&channel);
    canvas.setBufferDepth(depth);
    for (int i = 0; i < depth; ++i)
        channel.add(QPointF(i, i));
    double x = depth;
    for (auto _ : state) {
        channel.add(QPointF(x, x));
        x += 1.0;
    }
    state.SetItemsProcessed(state.iterations());
    canvas.removeChannel(&channel);
}
BENCHMARK(BM_ChannelAddFull);

// Heap in use after depth appends and after ten times as many.
void BM_ChannelMemory(benchmark::State& state)
{
    for (auto _ : state) {
        xyGraph canvas(nullptr);
        xyGraphChannel channel;
        canvas.addChannel(&channel);
        canvas.setBufferDepth(depth);
        const size_t before = mallinfo2().uordblks;
        for (int i = 0; i < depth; ++i)
            channel.add(QPointF(i, i));
        const size_t afterDepth = mallinfo2().uordblks;
        for (int i = 0; i < 9 * depth; ++i)
            channel.add(QPointF(i, i));
        const size_t afterTen = mallinfo2().uordblks;
        state.counters["bytesAfterDepth"] = double(afterDepth - before);
        state.counters["bytesAfter10xDepth"] = double(afterTen - before);
        canvas.removeChannel(&channel);
    }
}
BENCHMARK(BM_ChannelMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    scene = std::make_unique<Scene>();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    scene.reset();
    return 0;
}
