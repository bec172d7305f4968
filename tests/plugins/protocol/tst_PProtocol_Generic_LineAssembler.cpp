// The Generic protocol's line assembler alone: the chunk cases of the
// decoder, eols split across chunks, the empty eol, the pending cap, setting
// changes between chunks, and a seeded fuzz pass against an independent
// splitter.
#include "LineSplitterReference.h"
#include "PProtocol_Generic_LineAssembler.h"

#include <QHash>

#include <gtest/gtest.h>

#include <iostream>
#include <ostream>
#include <random>

namespace {

using Assembler = PProtocol_Generic_LineAssembler;
const int maxPending = Assembler::maxPendingSize;

class RecordingSink : public Assembler::Sink
{
public:
    explicit RecordingSink(std::function<bool(const QByteArray&)> accepts = nullptr)
        : accepts(std::move(accepts))
    {
    }

    bool lineReceived(const char* line, int size) override
    {
        const QByteArray bytes(line, size);
        emptyEvents += size <= 0;
        events.append({LineEvent::Line, bytes});
        const bool accepted = !accepts || accepts(bytes);
        if (accepted)
            handedOut += bytes;
        return accepted;
    }

    void undecoded(const char* bytes, int size, bool wholeLine) override
    {
        emptyEvents += size <= 0;
        events.append({wholeLine ? LineEvent::WholeUndecoded : LineEvent::Undecoded, QByteArray(bytes, size)});
        handedOut.append(bytes, size);
    }

    std::function<bool(const QByteArray&)> accepts;
    QVector<LineEvent> events;
    // Every byte handed out once: accepted lines and default-receive bytes.
    QByteArray handedOut;
    int emptyEvents = 0;
};

LineEvent line(const QByteArray& bytes) { return {LineEvent::Line, bytes}; }
LineEvent whole(const QByteArray& bytes) { return {LineEvent::WholeUndecoded, bytes}; }
LineEvent piece(const QByteArray& bytes) { return {LineEvent::Undecoded, bytes}; }

QByteArray run(char byte, int count) { return QByteArray(count, byte); }

} // namespace

// Readable failures: long byte runs are shortened.
void PrintTo(const LineEvent& event, std::ostream* out)
{
    static const char* const kinds[] = {"line", "whole", "piece"};
    QByteArray shown = event.bytes.left(40).toPercentEncoding(" =#:!");
    if (event.bytes.size() > 40)
        shown += "...(" + QByteArray::number(event.bytes.size()) + " bytes)";
    *out << kinds[event.kind] << "(" << shown.constData() << ")";
}

struct ChunkCase
{
    const char* name;
    QByteArray eol;
    QByteArray startKey;
    QList<QByteArray> chunks;
    QVector<LineEvent> expected;
    QByteArray pending;
};

void PrintTo(const ChunkCase& chunkCase, std::ostream* out) { *out << chunkCase.name; }

class LineAssemblerChunks : public ::testing::TestWithParam<ChunkCase>
{
};

// The sink refuses lines that hold "bad", so refusals show in the table.
TEST_P(LineAssemblerChunks, HandsOutEachLineOnce)
{
    const ChunkCase& chunkCase = GetParam();
    Assembler assembler;
    assembler.setEol(chunkCase.eol);
    assembler.setStartKey(chunkCase.startKey);
    RecordingSink sink([](const QByteArray& bytes) { return !bytes.contains("bad"); });
    for (const QByteArray& chunk : chunkCase.chunks)
        assembler.feed(chunk.constData(), chunk.size(), sink);

    EXPECT_EQ(sink.events, chunkCase.expected);
    EXPECT_EQ(assembler.pending(), chunkCase.pending);
    EXPECT_EQ(sink.emptyEvents, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineAssemblerChunks,
    ::testing::Values(
        ChunkCase{"PendingLineCompletedByLaterChunk", "\n", "", {"T1=2", "5\n", "T2=7\n"},
                  {line("T1=25\n"), line("T2=7\n")}, ""},
        ChunkCase{"LineWithoutKeyUndecodedWhole", "\n", "#", {"x=1\n#T=3\n"},
                  {whole("x=1\n"), line("#T=3\n")}, ""},
        ChunkCase{"NoKeyNoEolForwardedAtOnce", "\n", "#", {"abc"}, {piece("abc")}, ""},
        ChunkCase{"KeyedWithoutEolWaits", "\n", "#", {"#abc"}, {}, "#abc"},
        ChunkCase{"OnlyFirstKeyByteCounts", "\n", "#!", {"#x\n!y\n"}, {line("#x\n"), whole("!y\n")}, ""},
        ChunkCase{"RefusedLineUndecodedWhole", "\n", "", {"ba", "d=1\nok\n"},
                  {line("bad=1\n"), whole("bad=1\n"), line("ok\n")}, ""},
        // The eol's bytes come in different chunks; the second chunk also
        // completes a line of its own, which must not be lost with the first.
        ChunkCase{"CrLfSplitAcrossChunks", "\r\n", "", {"T=1\r", "\nT=2\r\n"},
                  {line("T=1\r\n"), line("T=2\r\n")}, ""},
        ChunkCase{"CrLfOneByteChunks", "\r\n", "", {"T", "=", "1", "\r", "\n", "\r", "\r", "\n"},
                  {line("T=1\r\n"), line("\r\r\n")}, ""},
        ChunkCase{"TwoLinesCompletedAfterPendingOne", "\n", "#", {"#a=", "1\n#b=2\nc\n#d"},
                  {line("#a=1\n"), line("#b=2\n"), whole("c\n")}, "#d"},
        ChunkCase{"LoneCrInsideCrLfLine", "\r\n", "", {"a\rb", "\r", "\r\n"}, {line("a\rb\r\r\n")}, ""},
        // "aab" begins inside "xaa" one byte later than its first candidate.
        ChunkCase{"OverlappingEolAcrossChunks", "aab", "", {"xaa", "ab", "aa", "aab"},
                  {line("xaaab"), line("aaaab")}, ""},
        ChunkCase{"EmptyChunkWithKey", "\n", "#", {"", "#a", "", "b\n", ""}, {line("#ab\n")}, ""},
        ChunkCase{"EmptyEolForwardsChunksAsTheyCome", "", "#", {"#T=1\n", "", "x\n"},
                  {piece("#T=1\n"), piece("x\n")}, ""},
        ChunkCase{"NulAndBadUtf8KeptExact", "\n", "",
                  {QByteArray("\0\xff\xc3", 3), QByteArray("(\n\0", 3)},
                  {line(QByteArray("\0\xff\xc3(\n", 5))}, QByteArray(1, '\0')},
        // A pending line filled to the cap still fits; one more byte makes
        // it too long to decode, and it goes out in order.
        ChunkCase{"PendingAtCapStillDecoded", "\n", "", {run('a', maxPending - 1), "\n"},
                  {line(run('a', maxPending - 1) + "\n")}, ""},
        ChunkCase{"PendingBeyondCapForwarded", "\n", "", {run('a', maxPending), "b\nT=1\n"},
                  {piece(run('a', maxPending)), piece("b\n"), line("T=1\n")}, ""},
        // The end of a line too long to decode is no line of its own, even
        // where it looks like one.
        ChunkCase{"TailOfTooLongLineNotDecoded", "\n", "",
                  {run('a', 40000), run('a', 40000), "T=3\n", "T=4\n"},
                  {piece(run('a', 40000)), piece(run('a', 40000)), piece("T=3\n"), line("T=4\n")}, ""},
        ChunkCase{"TooLongLineEndsAtSplitEol", "\r\n", "",
                  {run('a', maxPending + 10) + "\r", "\nT=5\r\n"},
                  {piece(run('a', maxPending + 10) + "\r"), piece("\n"), line("T=5\r\n")}, ""},
        // A line whole in one chunk needs no pending room and is not bounded.
        ChunkCase{"LongLineWithinOneChunkDecoded", "\n", "", {run('a', maxPending + 10) + "\n"},
                  {line(run('a', maxPending + 10) + "\n")}, ""}),
    [](const ::testing::TestParamInfo<ChunkCase>& info) { return std::string(info.param.name); });

// The eol and the key change while a line waits: the waiting bytes are read
// again under the new eol, each line in them handed out once; the first
// keeps the judgement it got, the others are judged by the new key.
TEST(LineAssemblerSettings, EolChangeReadsPendingLineAgain)
{
    Assembler assembler;
    assembler.setEol("\n");
    assembler.setStartKey("#");
    RecordingSink sink;
    assembler.feed("#a;#b;c", 7, sink);
    assembler.setEol(";");
    assembler.setStartKey("$");
    EXPECT_EQ(assembler.pending(), QByteArray("#a;#b;c"));
    assembler.feed("d;$e", 4, sink);
    EXPECT_EQ(sink.events, (QVector<LineEvent>{line("#a;"), whole("#b;"), whole("cd;")}));
    EXPECT_EQ(assembler.pending(), QByteArray("$e"));
}

TEST(LineAssemblerSettings, EolEmptiedForwardsPendingFirst)
{
    Assembler assembler;
    assembler.setEol("\n");
    RecordingSink sink;
    assembler.feed("#a", 2, sink);
    assembler.setEol(QByteArray());
    assembler.feed("b\n", 2, sink);
    EXPECT_EQ(sink.events, (QVector<LineEvent>{piece("#a"), piece("b\n")}));
    EXPECT_TRUE(assembler.pending().isEmpty());
}

TEST(LineAssemblerSettings, PendingLineKeepsItsJudgementAndClearDropsIt)
{
    Assembler assembler;
    assembler.setEol("\n");
    assembler.setStartKey("#");
    RecordingSink sink;
    assembler.feed("#a", 2, sink);
    assembler.setStartKey("$");
    assembler.feed("1\n#b\n$c", 7, sink);
    EXPECT_EQ(sink.events, (QVector<LineEvent>{line("#a1\n"), whole("#b\n")}));
    EXPECT_EQ(assembler.pending(), QByteArray("$c"));

    assembler.clear();
    assembler.feed("d\n", 2, sink);
    EXPECT_TRUE(assembler.pending().isEmpty());
    EXPECT_EQ(sink.events.last(), whole("d\n"));
}

// Random streams in random chunkings, against the reference splitter: the
// same events in the same order, the same pending line after every chunk,
// never more pending than the cap, and every byte handed out exactly once.
namespace {

struct FuzzStats
{
    int inputs = 0;
    qint64 bytes = 0;
};

QByteArray randomStream(std::mt19937& random, const QByteArray& eol, const QByteArray& startKey)
{
    const QByteArray alphabet = QByteArray("T=1x#$;a\r\n ") + QByteArray("\0\xff\xc3\x80", 4);
    QByteArray stream;
    const int lines = int(random() % 40);
    for (int index = 0; index < lines; ++index) {
        if (!startKey.isEmpty() && random() % 2)
            stream += startKey.at(0);
        // Now and then a line around the pending cap: a run of a byte that
        // is in no eol, so that the line really gets that long.
        const unsigned kind = random() % 1000;
        if (kind < 2)
            stream += QByteArray(maxPending - 8 + int(random() % 16), 'x');
        const int length = kind < 100 ? int(random() % 600) : int(random() % 24);
        for (int byte = 0; byte < length; ++byte) {
            const unsigned what = random() % 40;
            if (what == 0 && !eol.isEmpty())
                stream += eol.left(1 + int(random() % eol.size())); // part of an eol
            else
                stream += alphabet.at(int(random() % alphabet.size()));
        }
        if (random() % 8 != 0)
            stream += eol;
    }
    return stream;
}

QList<QByteArray> randomChunks(std::mt19937& random, const QByteArray& stream)
{
    // Streams with a line around the cap are cut into pieces of 1..8 bytes
    // rather than single bytes, to keep the pass short under the sanitizers.
    unsigned mode = random() % 4;
    if (mode == 0 && stream.size() > 16 * 1024)
        mode = 2;
    QList<QByteArray> chunks;
    int pos = 0;
    while (pos < stream.size()) {
        int size = 1;
        if (mode == 1)
            size = 1 + int(random() % 4096);
        else if (mode == 2)
            size = 1 + int(random() % 8);
        else if (mode == 3)
            size = 1 + int(random() % 150000);
        if (random() % 50 == 0)
            chunks.append(QByteArray()); // an empty chunk now and then
        chunks.append(stream.mid(pos, size));
        pos += size;
    }
    return chunks;
}

void fuzzOne(quint32 seed, FuzzStats& stats)
{
    static const QByteArray eols[] = {"\n", "\r\n", "", "\r", "aab", QByteArray("\0\xff", 2), ";;"};
    static const QByteArray keys[] = {"", "#", "$!", "\n", "a"};
    std::mt19937 random(seed);
    const QByteArray eol = eols[random() % (sizeof eols / sizeof eols[0])];
    const QByteArray startKey = keys[random() % (sizeof keys / sizeof keys[0])];
    const QByteArray stream = randomStream(random, eol, startKey);
    const QList<QByteArray> chunks = randomChunks(random, stream);
    // The sink's answer depends on the line's bytes only, so the reference
    // can predict it.
    const auto accepts = [seed](const QByteArray& bytes) { return qHash(bytes, seed) % 4 != 0; };

    Assembler assembler;
    assembler.setEol(eol);
    assembler.setStartKey(startKey);
    RecordingSink sink(accepts);
    LineSplitterReference reference(eol, startKey, maxPending, accepts);
    for (const QByteArray& chunk : chunks) {
        assembler.feed(chunk.constData(), chunk.size(), sink);
        reference.feed(chunk);
        ASSERT_LE(assembler.pending().size(), maxPending) << "seed " << seed;
        ASSERT_EQ(assembler.pending(), reference.pending()) << "seed " << seed;
    }
    ASSERT_EQ(sink.emptyEvents, 0) << "seed " << seed;
    ASSERT_EQ(mergeUndecodedRuns(sink.events), mergeUndecodedRuns(reference.events())) << "seed " << seed;

    const QByteArray seen = sink.handedOut + assembler.pending();
    ASSERT_TRUE(seen == stream) << "seed " << seed << ": " << seen.size() << " bytes seen of " << stream.size();

    ++stats.inputs;
    stats.bytes += stream.size();
}

} // namespace

TEST(LineAssemblerFuzz, MatchesReferenceSplitter)
{
    FuzzStats stats;
    for (quint32 seed = 1; seed <= 1500; ++seed) {
        fuzzOne(seed, stats);
        if (::testing::Test::HasFatalFailure())
            return;
    }
    std::cout << "line assembler fuzz: " << stats.inputs << " inputs, " << stats.bytes << " bytes" << std::endl;
}
