// The image buffer and the radar map of the GUI item plug-in (their classes
// linked in, the items cloned from the plug-in's templates as the workbench
// makes them), fed packets through a real char signal:
//  - image buffer: one frame written and the 1920 x 1080 item rendered into
//    an image (decode at the repaint, frame and scaled picture drawn), for
//    800 x 600 and 3840 x 2160 points of float32 and uint64 values that
//    change from point to point; next to a bare QImage of as many points
//    filled and drawn scaled into the same target rectangle, in alternating
//    rounds of the same run (BenchRounds). Goals: at most 10 times the
//    reference's time, and 800 x 600 within 16 ms a frame;
//  - radar map: a packet of 65,535 records (25 x 25 ellipses) written and the
//    1920 x 1080 item rendered into an image, next to as many bare
//    antialiased 25 x 25 ellipses painted into an image of the same size.
//    Goal: at most 3 times the reference's time;
//  - a shown item of each kind fed 10,000 packets/s for 2 s: repaints per
//    second (goal: at most 60) beside a bare QWidget::update at the same
//    rate, and whether the item ends showing the last packet (its last paint
//    came after the last write, and its picture or targets are that
//    packet's).
#include "BenchItemFeed.h"
#include "BenchLinkedTemplates.h"
#include "BenchRounds.h"
#include "BenchStream.h"
#include "BenchWorkbench.h"
#include "PGuiItem_ImageBuffer_Types.h"
#include "PGuiItem_ImageBuffer_Widget.h"
#include "PGuiItem_RadarMap_Types.h"
#include "PGuiItem_RadarMap_Widget.h"
#include "Plugin_GuiItem_ColorScale.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QResizeEvent>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace RadarTypes = PGuiItem_RadarMap_Types;

const QSize itemSize(1920, 1080);
constexpr int rounds = 5;
constexpr double goalImageTimes = 10.0;
constexpr double goalSmallFrameMs = 16.0;
constexpr double goalRadarTimes = 3.0;
constexpr double goalRepaintsPerSecond = 60.0;
constexpr int radarRecords = 65535;
// Records of a streamed radar packet: the random radar-map channel's default.
constexpr int streamRadarRecords = 100;
// Distinct packets a stream cycles through, so the last one can be told.
constexpr int streamPackets = 8;

// A fixed pseudo-random sequence (a linear congruential generator), so every
// run sends the same points.
class Sequence
{
public:
    explicit Sequence(quint32 seed)
        : state(seed)
    {
    }
    // Uniform in [0, 1).
    double next()
    {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 24);
    }

private:
    quint32 state;
};

// An image-buffer packet of width x height points of the format, values in
// [0, 100) changing from point to point; point 0 holds `firstValue`.
QByteArray imagePacket(int format, int width, int height, quint32 seed, double firstValue)
{
    const int size = format == PGuiItem_ImageBuffer_RawDataFormat_index_uint64 ? 8 : 4;
    const qint64 points = qint64(width) * height;
    QByteArray bytes(int(PGUIITEM_IMAGEBUFFER_HEADER_SIZE + points * size), '\0');
    auto* data = reinterpret_cast<uchar*>(bytes.data());
    data[0] = PGuiItem_ImageBuffer_version_1;
    data[1] = uchar(format);
    qToLittleEndian<quint16>(quint16(width), data + 2);
    qToLittleEndian<quint16>(quint16(height), data + 4);
    Sequence sequence(seed);
    uchar* point = data + PGUIITEM_IMAGEBUFFER_HEADER_SIZE;
    for (qint64 k = 0; k < points; ++k, point += size) {
        const double value = k == 0 ? firstValue : 100.0 * sequence.next();
        if (size == 8) {
            qToLittleEndian<quint64>(quint64(value), point);
        } else {
            const float single = float(value);
            quint32 bits;
            std::memcpy(&bits, &single, sizeof bits);
            qToLittleEndian<quint32>(bits, point);
        }
    }
    return bytes;
}

// The value point `index` of a packet from imagePacket holds.
double imagePoint(const QByteArray& packet, qint64 index)
{
    const auto* data = reinterpret_cast<const uchar*>(packet.constData());
    if (data[1] == PGuiItem_ImageBuffer_RawDataFormat_index_uint64)
        return double(qFromLittleEndian<quint64>(data + PGUIITEM_IMAGEBUFFER_HEADER_SIZE + 8 * index));
    const quint32 bits = qFromLittleEndian<quint32>(data + PGUIITEM_IMAGEBUFFER_HEADER_SIZE + 4 * index);
    float single;
    std::memcpy(&single, &bits, sizeof single);
    return double(single);
}

// Whether the picture is the packet's, probed at its first and last point,
// on the item's default scale (0 to 100, linear).
bool showsImagePacket(const QImage& picture, const QByteArray& packet, int width, int height)
{
    if (picture.width() != width || picture.height() != height)
        return false;
    const qint64 last = qint64(width) * height - 1;
    return picture.pixel(0, 0) == Plugin_GuiItem_ColorScale::getColorFromIndex(imagePoint(packet, 0), 0, 100)
           && picture.pixel(width - 1, height - 1)
                  == Plugin_GuiItem_ColorScale::getColorFromIndex(imagePoint(packet, last), 0, 100);
}

struct RadarRecord
{
    float angle;
    float distance;
    quint32 red, green, blue;
};

// A radar-map packet of 25 x 25 ellipses (width and height bytes 255 on the
// default scale factor 25) within the default limits, alpha 248; record 0
// has the given red.
QByteArray radarPacket(int count, quint32 seed, quint32 firstRed)
{
    QByteArray bytes(RadarTypes::headerSize + count * RadarTypes::rawData0Size, '\0');
    bytes[RadarTypes::versionOffset] = char(RadarTypes::version1);
    bytes[RadarTypes::rawDataTypeOffset] = char(RadarTypes::rawDataType0);
    qToLittleEndian<quint16>(quint16(count), bytes.data() + RadarTypes::rawDataLengthOffset);
    Sequence sequence(seed);
    char* record = bytes.data() + RadarTypes::headerSize;
    for (int k = 0; k < count; ++k, record += RadarTypes::rawData0Size) {
        const float angle = float(120.0 * sequence.next());
        const float distance = float(100.0 * sequence.next());
        const quint32 red = k == 0 ? firstRed : quint32(32 * sequence.next());
        const quint32 bits = RadarTypes::packBits(quint32(256 * sequence.next()), red, quint32(32 * sequence.next()),
                                                  quint32(32 * sequence.next()), 31, RadarTypes::formEllipse);
        std::memcpy(record + RadarTypes::angleOffset, &angle, 4);
        std::memcpy(record + RadarTypes::distanceOffset, &distance, 4);
        qToLittleEndian<quint32>(bits, record + RadarTypes::bitsOffset);
        record[RadarTypes::widthOffset] = char(255);
        record[RadarTypes::heightOffset] = char(255);
    }
    return bytes;
}

// The char signal "packets" and one item of the kind reading it, at the
// item size.
template <class Item>
class Feed : public BenchItemFeed<Item>
{
public:
    bool build(const QString& kind)
    {
        if (!BenchItemFeed<Item>::build(kind, QStringLiteral("packets")))
            return false;
        this->item->resize(itemSize);
        // A hidden widget gets its resize event only when shown: the frame
        // and the map's geometry are built here for rendering.
        QResizeEvent resized(itemSize, QSize());
        QApplication::sendEvent(this->item, &resized);
        return true;
    }
};

// Notes, at every paint of the widgets it is installed on, the number of the
// last write made by then: a last paint stamped with the last write showed
// the last packet.
class PaintStamp : public QObject
{
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            shownWrite = lastWrite;
        return false;
    }
    quint64 lastWrite = 0;
    quint64 shownWrite = 0;
};

// Frames per round: about 12 M points, at least 3 frames.
int framesPerRound(qint64 points)
{
    return int(std::max<qint64>(3, 12000000 / points));
}

// One frame written into the 1920 x 1080 image buffer and the item rendered,
// against a QImage of as many points filled and drawn scaled into the item's
// picture rectangle of an image of the same size.
void BM_ImageBufferFrame(benchmark::State& state)
{
    const int format = int(state.range(0));
    const int width = int(state.range(1));
    const int height = int(state.range(2));
    Feed<PGuiItem_ImageBuffer_Widget> feed;
    if (!feed.build(QStringLiteral("imageBuffer"))) {
        state.SkipWithError("no image buffer item on a char signal");
        return;
    }
    PGuiItem_ImageBuffer_Widget* item = feed.item;
    const QByteArray packets[2] = {imagePacket(format, width, height, 1, 10.0),
                                   imagePacket(format, width, height, 2, 90.0)};
    const QRect pictureRect(item->pictureLeft() + 1, item->pictureTop() + 1, int(item->getDataWidth()),
                            int(item->getDataHeight()));
    const int frames = framesPerRound(qint64(width) * height);
    QImage target(itemSize, QImage::Format_ARGB32_Premultiplied);
    QImage bare(width, height, QImage::Format_RGB32);
    const QRgb bareColors[2] = {qRgb(0, 0, 255), qRgb(255, 0, 0)};
    int sent = 0;

    BenchRounds measured;
    bool carried = true;
    for (auto _ : state) {
        carried = measured.run(
            rounds,
            [&](bool& referenceIntact) {
                QElapsedTimer clock;
                clock.start();
                for (int frame = 0; frame < frames; ++frame) {
                    target.fill(Qt::white);
                    bare.fill(bareColors[frame % 2]);
                    QPainter painter(&target);
                    painter.setRenderHint(QPainter::Antialiasing, true);
                    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
                    painter.drawImage(pictureRect, bare);
                }
                const double rate = frames / (double(clock.nsecsElapsed()) / 1e9);
                referenceIntact = target.pixel(pictureRect.center()) == bareColors[(frames - 1) % 2];
                return rate;
            },
            [&](bool& measuredIntact) {
                QElapsedTimer clock;
                clock.start();
                for (int frame = 0; frame < frames; ++frame) {
                    feed.writer.writeBytes(packets[++sent % 2]);
                    target.fill(Qt::white);
                    item->render(&target);
                }
                const double rate = frames / (double(clock.nsecsElapsed()) / 1e9);
                measuredIntact = showsImagePacket(item->getPicture(), packets[sent % 2], width, height);
                return rate;
            });
    }
    if (!carried) {
        state.SkipWithError("a round did not draw");
        return;
    }
    measured.report(state, "imageBuffer", "QImage fill", "frames/s", 1.0, "last shown");
    const double itemMs = 1000.0 / state.counters["imageBuffer_frames/s"];
    const double times = state.counters["QImage fill_frames/s"] / state.counters["imageBuffer_frames/s"];
    state.counters["imageBuffer ms/frame"] = itemMs;
    state.counters["QImage fill ms/frame"] = 1000.0 / state.counters["QImage fill_frames/s"];
    state.counters["times"] = times;
    const bool small = width * height <= 800 * 600;
    state.counters["goal met"] = times <= goalImageTimes && (!small || itemMs <= goalSmallFrameMs) ? 1.0 : 0.0;
}
BENCHMARK(BM_ImageBufferFrame)
    ->ArgNames({"format", "width", "height"})
    ->Args({PGuiItem_ImageBuffer_RawDataFormat_index_float32, 800, 600})
    ->Args({PGuiItem_ImageBuffer_RawDataFormat_index_uint64, 800, 600})
    ->Args({PGuiItem_ImageBuffer_RawDataFormat_index_float32, 3840, 2160})
    ->Args({PGuiItem_ImageBuffer_RawDataFormat_index_uint64, 3840, 2160})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A packet of 65,535 ellipses written into the 1920 x 1080 radar map (decode
// and placement) and the item rendered, against as many antialiased 25 x 25
// ellipses of the same colours painted into an image of the same size.
void BM_RadarMapFrame(benchmark::State& state)
{
    Feed<PGuiItem_RadarMap_Widget> feed;
    if (!feed.build(QStringLiteral("radarMap"))) {
        state.SkipWithError("no radar map item on a char signal");
        return;
    }
    PGuiItem_RadarMap_Widget* item = feed.item;
    const QByteArray packets[2] = {radarPacket(radarRecords, 1, 3), radarPacket(radarRecords, 2, 29)};
    // The reference's ellipses: centres spread over the image, the colours
    // of the first packet's records.
    struct Ellipse
    {
        QRectF box;
        QColor color;
    };
    std::vector<Ellipse> ellipses;
    ellipses.reserve(radarRecords);
    Sequence spread(3);
    for (int k = 0; k < radarRecords; ++k) {
        const char* record = packets[0].constData() + RadarTypes::headerSize + k * RadarTypes::rawData0Size;
        const quint32 bits = qFromLittleEndian<quint32>(record + RadarTypes::bitsOffset);
        const auto channel = [bits](int shift) { return int((bits >> shift) & RadarTypes::channelMask) * 8; };
        const QPointF centre(spread.next() * itemSize.width(), spread.next() * itemSize.height());
        ellipses.push_back({QRectF(centre - QPointF(12.5, 12.5), QSizeF(25, 25)),
                            QColor(channel(RadarTypes::redShift), channel(RadarTypes::greenShift),
                                   channel(RadarTypes::blueShift), channel(RadarTypes::alphaShift))});
    }
    constexpr int frames = 2;
    QImage target(itemSize, QImage::Format_ARGB32_Premultiplied);
    int sent = 0;

    BenchRounds measured;
    bool carried = true;
    for (auto _ : state) {
        carried = measured.run(
            rounds,
            [&](bool& referenceIntact) {
                QElapsedTimer clock;
                clock.start();
                for (int frame = 0; frame < frames; ++frame) {
                    target.fill(Qt::white);
                    QPainter painter(&target);
                    painter.setRenderHint(QPainter::Antialiasing, true);
                    for (const Ellipse& ellipse : ellipses) {
                        painter.setPen(QPen(ellipse.color, 1.0));
                        painter.setBrush(ellipse.color);
                        painter.drawEllipse(ellipse.box);
                    }
                }
                const double rate = frames / (double(clock.nsecsElapsed()) / 1e9);
                referenceIntact = target.pixel(ellipses.back().box.center().toPoint()) != qRgb(255, 255, 255);
                return rate;
            },
            [&](bool& measuredIntact) {
                QElapsedTimer clock;
                clock.start();
                for (int frame = 0; frame < frames; ++frame) {
                    feed.writer.writeBytes(packets[++sent % 2]);
                    target.fill(Qt::white);
                    item->render(&target);
                }
                const double rate = frames / (double(clock.nsecsElapsed()) / 1e9);
                // Every record became a target, the first one of the last
                // packet with its red.
                measuredIntact = item->targets.size() == radarRecords
                                 && item->targets.front().first.red() == (sent % 2 ? 29 : 3) * 8;
                return rate;
            });
    }
    if (!carried) {
        state.SkipWithError("a round did not draw");
        return;
    }
    measured.report(state, "radarMap", "ellipses", "frames/s", 1.0, "last shown");
    const double times = state.counters["ellipses_frames/s"] / state.counters["radarMap_frames/s"];
    state.counters["radarMap ms/frame"] = 1000.0 / state.counters["radarMap_frames/s"];
    state.counters["ellipses ms/frame"] = 1000.0 / state.counters["ellipses_frames/s"];
    state.counters["times"] = times;
    state.counters["goal met"] = times <= goalRadarTimes ? 1.0 : 0.0;
}
BENCHMARK(BM_RadarMapFrame)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A shown item fed 10,000 packets/s for 2 s, cycling through `packets`:
// repaints per second, whether it ends showing the last packet (`shows`
// tells from the item's state), and a bare widget of the same size asked for
// an update at the same rate.
template <class Item>
void streamInto(benchmark::State& state, Feed<Item>& feed, const std::vector<QByteArray>& packets,
                const std::function<bool(const QByteArray&)>& shows)
{
    Item* item = feed.item;
    item->show();
    benchDrainEvents();
    PaintStamp stamp;
    item->installEventFilter(&stamp);
    const PaintedStream painted = streamPaintedAt10kHzFor2s(item, [&](quint64 n) {
        feed.writer.writeBytes(packets[size_t(n % packets.size())]);
        stamp.lastWrite = n;
    });
    item->removeEventFilter(&stamp);
    painted.report(state, std::string(), "repaints/s");
    const QByteArray& last = packets[size_t(painted.writes % packets.size())];
    state.counters["last shown"] = stamp.shownWrite == painted.writes && shows(last) ? 1.0 : 0.0;
    state.counters["goal met"] = painted.paintsPerSecond() <= goalRepaintsPerSecond ? 1.0 : 0.0;
    reportBareUpdateStream(state, item->size());
}

// Float32 frames of the given size into a shown 1920 x 1080 image buffer.
void BM_ImageBufferStream10kHz(benchmark::State& state)
{
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    std::vector<QByteArray> packets;
    for (int k = 0; k < streamPackets; ++k)
        packets.push_back(imagePacket(PGuiItem_ImageBuffer_RawDataFormat_index_float32, width, height,
                                      quint32(k + 1), 100.0 * k / streamPackets));
    for (auto _ : state) {
        Feed<PGuiItem_ImageBuffer_Widget> feed;
        if (!feed.build(QStringLiteral("imageBuffer"))) {
            state.SkipWithError("no image buffer item on a char signal");
            return;
        }
        streamInto<PGuiItem_ImageBuffer_Widget>(state, feed, packets, [&](const QByteArray& last) {
            return feed.item->getBuffer() == last && showsImagePacket(feed.item->getPicture(), last, width, height);
        });
    }
}
BENCHMARK(BM_ImageBufferStream10kHz)
    ->ArgNames({"width", "height"})
    ->Args({800, 600})
    ->Args({3840, 2160})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Packets of 100 ellipses into a shown 1920 x 1080 radar map.
void BM_RadarMapStream10kHz(benchmark::State& state)
{
    std::vector<QByteArray> packets;
    for (int k = 0; k < streamPackets; ++k)
        packets.push_back(radarPacket(streamRadarRecords, quint32(k + 1), quint32(k)));
    for (auto _ : state) {
        Feed<PGuiItem_RadarMap_Widget> feed;
        if (!feed.build(QStringLiteral("radarMap"))) {
            state.SkipWithError("no radar map item on a char signal");
            return;
        }
        streamInto<PGuiItem_RadarMap_Widget>(state, feed, packets, [&](const QByteArray& last) {
            const int firstRed = int((qFromLittleEndian<quint32>(last.constData() + RadarTypes::headerSize
                                                                 + RadarTypes::bitsOffset)
                                      >> RadarTypes::redShift)
                                     & RadarTypes::channelMask);
            return feed.item->targets.size() == streamRadarRecords
                   && feed.item->targets.front().first.red() == firstRed * 8;
        });
    }
}
BENCHMARK(BM_RadarMapStream10kHz)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Silent: a refused packet would warn at every repaint; "last shown" tells.
    return runLinkedItemBenchmarks(argc, argv);
}
