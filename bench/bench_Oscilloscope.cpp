// The oscilloscope item of the GUI item plug-in (its classes linked in, the
// item cloned from the plug-in's template as the workbench makes it) taking
// sample replies of a target on its data-in char signal, one channel
// assigned a signal, each reply 48 samples with the first index advancing:
//  - replies per second through the signal into the item's receiver, with
//    the channel's buffer full at depths 512 and 100,000, next to a memcpy
//    of the same reply bytes, in alternating rounds of the same run
//    (BenchRounds). Goal: at least 100,000 replies/s (4.8 M samples/s);
//  - a shown item fed 10,000 replies/s for 2 s: repaints per second of its
//    canvas (goal: at most 60; its 100 ms tick repaints only a changed
//    picture) beside a bare QWidget::update at the same rate.
#include "BenchItemFeed.h"
#include "BenchLinkedTemplates.h"
#include "BenchRounds.h"
#include "BenchStream.h"
#include "BenchWorkbench.h"
#include "OscilloscopeReplies.h"
#include "PGuiItem_OscilloscopeChannel_Widget.h"
#include "PGuiItem_Oscilloscope_Widget.h"
#include "xyGraph.h"

#include <QElapsedTimer>
#include <QVector>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int samplesPerReply = 48;
constexpr int replyBytes = 14 + 4 * samplesPerReply;
constexpr int repliesPerRound = 20000;
constexpr int rounds = 5;
constexpr double goalRepliesPerSecond = 100000.0;
constexpr double goalRepaintsPerSecond = 60.0;
constexpr quint16 channelId = 0;
constexpr quint16 signalId = 5;

// The value the target sampled at an index: a slow sine.
float sampleAt(quint32 index)
{
    return float(std::sin(double(index) * 0.01));
}

// A running target's state: one channel, the given depth, 1 ms period.
QByteArray runningStateReply(quint32 depth)
{
    OscilloscopeReplies::State state;
    state.depth = depth;
    state.flags = 0x01;
    state.count = 1;
    return OscilloscopeReplies::stateReply(state);
}

// 48 samples of the assigned signal from `first` on.
QByteArray samplesReply(quint32 first)
{
    QVector<float> values(samplesPerReply);
    for (int k = 0; k < samplesPerReply; ++k)
        values[k] = sampleAt(first + quint32(k));
    return OscilloscopeReplies::samplesReply(channelId, signalId, first, values);
}

// The reply signal "reply" and one oscilloscope reading it, told by the
// target's own replies that it has one channel of the given depth showing
// signal 5.
class Scope : public BenchItemFeed<PGuiItem_Oscilloscope_Widget>
{
public:
    bool build(quint32 depth)
    {
        if (!BenchItemFeed::build(QStringLiteral("oscilloscope"), QStringLiteral("reply")))
            return false;
        writer.writeBytes(runningStateReply(depth));
        writer.writeBytes(OscilloscopeReplies::signalInfoReply(signalId, "wave"));
        writer.writeBytes(OscilloscopeReplies::assignmentReply(channelId, signalId));
        return item->getChannels().size() == 1 && curve().signalId == signalId
               && item->getCanvas()->bufferDepth == int(depth);
    }

    const xyGraphChannel& curve() const { return item->getChannels().front()->plotChannel; }

    // Whether the curve holds the `points` samples up to the last one of the
    // reply that began at `lastFirst`, without a gap: the first and last
    // index and the last value are where they belong.
    bool endsOn(quint32 lastFirst, size_t points) const
    {
        const xyGraphChannel& shown = curve();
        const quint32 lastIndex = lastFirst + samplesPerReply - 1;
        const quint32 firstIndex = lastIndex - quint32(points) + 1;
        return shown.points.size() == points && !shown.points.empty()
               && shown.points.front().x() == double(qint32(firstIndex))
               && shown.points.back() == QPointF(double(qint32(lastIndex)), double(sampleAt(lastIndex)));
    }
};

// Replies per second through the receiver with the curve's buffer full, next
// to a memcpy of every reply's bytes.
void BM_SampleReplies(benchmark::State& state)
{
    const quint32 depth = quint32(state.range(0));
    Scope scope;
    if (!scope.build(depth)) {
        state.SkipWithError("no oscilloscope with an assigned channel to feed");
        return;
    }
    // Index 0 starts the curve; the buffer is then filled before timing.
    quint32 next = 0;
    const quint32 fillReplies = depth / samplesPerReply + 1;
    for (quint32 i = 0; i < fillReplies; ++i, next += samplesPerReply)
        scope.writer.writeBytes(samplesReply(next));

    std::vector<QByteArray> replies(repliesPerRound);
    std::vector<char> target(replyBytes);
    BenchRounds measured;
    bool carried = true;
    for (auto _ : state) {
        carried = measured.run(
            rounds,
            [&](bool& referenceIntact) {
                // The round's replies are built here, untimed; both take them.
                for (QByteArray& reply : replies) {
                    reply = samplesReply(next);
                    next += samplesPerReply;
                }
                QElapsedTimer clock;
                clock.start();
                for (const QByteArray& reply : replies) {
                    std::memcpy(target.data(), reply.constData(), replyBytes);
                    benchmark::DoNotOptimize(target.data());
                    benchmark::ClobberMemory();
                }
                const double rate = repliesPerRound / (double(clock.nsecsElapsed()) / 1e9);
                referenceIntact = std::memcmp(target.data(), replies.back().constData(), replyBytes) == 0;
                return rate;
            },
            [&](bool& measuredIntact) {
                const quint64 revisionBefore = scope.curve().getRevision();
                QElapsedTimer clock;
                clock.start();
                for (const QByteArray& reply : replies)
                    scope.writer.writeBytes(reply);
                const double rate = repliesPerRound / (double(clock.nsecsElapsed()) / 1e9);
                // Every sample was added once, and the buffer ends on the last.
                measuredIntact = scope.curve().getRevision() - revisionBefore
                                     == quint64(repliesPerRound) * samplesPerReply
                                 && scope.endsOn(next - samplesPerReply, depth);
                return rate;
            });
    }
    if (!carried) {
        state.SkipWithError("a round lost or changed replies");
        return;
    }
    measured.report(state, "oscilloscope", "memcpy", "samples/s", samplesPerReply, "intact");
    measured.report(state, "oscilloscope", "memcpy", "replies/s", 1.0, "intact");
    state.counters["goal met"] = state.counters["oscilloscope_replies/s"] >= goalRepliesPerSecond ? 1.0 : 0.0;
}
BENCHMARK(BM_SampleReplies)
    ->ArgName("depth")
    ->Arg(512)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A shown oscilloscope fed 10,000 replies/s (480,000 samples/s) for 2 s:
// repaints per second of its canvas, whether it ends on the last sample, and
// a bare widget of the canvas's size asked for an update at the same rate.
void BM_SampleStream10kHz(benchmark::State& state)
{
    const quint32 depth = quint32(state.range(0));
    for (auto _ : state) {
        Scope scope;
        if (!scope.build(depth)) {
            state.SkipWithError("no oscilloscope with an assigned channel to feed");
            return;
        }
        scope.item->resize(900, 500);
        scope.item->show();
        benchDrainEvents();
        QWidget* canvas = scope.item->getCanvas();
        // Write n carries samples from 48·n on; index 0 would clear the curve.
        const PaintedStream painted = streamPaintedAt10kHzFor2s(
            canvas, [&scope](quint64 n) { scope.writer.writeBytes(samplesReply(quint32(n) * samplesPerReply)); });
        painted.report(state, std::string(), "repaints/s");
        const size_t expected = size_t(qMin<quint64>(depth, painted.writes * samplesPerReply));
        state.counters["last shown"] =
            scope.endsOn(quint32(painted.writes) * samplesPerReply, expected) ? 1.0 : 0.0;
        state.counters["goal met"] = painted.paintsPerSecond() <= goalRepaintsPerSecond ? 1.0 : 0.0;
        reportBareUpdateStream(state, canvas->size());
    }
}
BENCHMARK(BM_SampleStream10kHz)
    ->ArgName("depth")
    ->Arg(512)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Silent: a malformed reply would warn once per reply; "intact" tells.
    return runLinkedItemBenchmarks(argc, argv);
}
