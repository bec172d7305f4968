// libFuzzer target for the Generic protocol's line assembler: the input picks
// an eol, a start key, a chunking and the sink's answers, the rest is the
// stream. Every run is checked against the reference splitter of the tests;
// any difference aborts.
#include "LineSplitterReference.h"
#include "PProtocol_Generic_LineAssembler.h"

#include <QHash>

#include <cstdint>
#include <cstdlib>

namespace {

using Assembler = PProtocol_Generic_LineAssembler;

class CheckingSink : public Assembler::Sink
{
public:
    explicit CheckingSink(quint32 seed)
        : seed(seed)
    {
    }

    bool lineReceived(const char* line, int size) override
    {
        const QByteArray bytes(line, size);
        if (size <= 0)
            std::abort();
        events.append({LineEvent::Line, bytes});
        const bool accepted = accepts(bytes, seed);
        if (accepted)
            handedOut += bytes;
        return accepted;
    }

    void undecoded(const char* bytes, int size, bool wholeLine) override
    {
        if (size <= 0)
            std::abort();
        // Pieces are merged at once, as the comparison does, so that a long
        // line in 1-byte chunks does not make an event per byte.
        if (!wholeLine && !events.isEmpty() && events.last().kind == LineEvent::Undecoded)
            events.last().bytes.append(bytes, size);
        else
            events.append({wholeLine ? LineEvent::WholeUndecoded : LineEvent::Undecoded, QByteArray(bytes, size)});
        handedOut.append(bytes, size);
    }

    static bool accepts(const QByteArray& bytes, quint32 seed) { return qHash(bytes, seed) % 4 != 0; }

    quint32 seed;
    QVector<LineEvent> events;
    QByteArray handedOut;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8)
        return 0;
    static const QByteArray eols[] = {"\n", "\r\n", "", "\r", "aab", QByteArray("\0\xff", 2), ";;", "\n\r\n"};
    static const QByteArray keys[] = {"", "#", "$!", "\n", "a"};
    const QByteArray eol = eols[data[0] % (sizeof eols / sizeof eols[0])];
    const QByteArray startKey = keys[data[1] % (sizeof keys / sizeof keys[0])];
    // Now and then a run that reaches the pending cap, which short inputs
    // never do; it is rare and cut into large chunks only, to keep the hunt
    // fast.
    const bool longRun = (data[3] & 63) == 63;
    unsigned chunkMode = data[2] % 4;
    if (longRun)
        chunkMode |= 1;
    const quint32 seed = quint32(data[4]) | quint32(data[5]) << 8 | quint32(data[6]) << 16 | quint32(data[7]) << 24;
    QByteArray stream(reinterpret_cast<const char*>(data + 8), int(size - 8));
    if (longRun)
        stream.insert(int(seed % quint32(stream.size() + 1)),
                      QByteArray(Assembler::maxPendingSize - 2 + int(data[3] >> 6), 'x'));

    Assembler assembler;
    assembler.setEol(eol);
    assembler.setStartKey(startKey);
    CheckingSink sink(seed);
    LineSplitterReference reference(eol, startKey, Assembler::maxPendingSize,
                                    [seed](const QByteArray& bytes) { return CheckingSink::accepts(bytes, seed); });

    quint32 state = seed | 1;
    int pos = 0;
    while (pos < stream.size()) {
        state = state * 1664525u + 1013904223u;
        int chunkSize = 1;
        if (chunkMode == 1)
            chunkSize = 1 + int((state >> 8) % 4096);
        else if (chunkMode == 2)
            chunkSize = 1 + int((state >> 8) % 8);
        else if (chunkMode == 3)
            chunkSize = 1 + int((state >> 8) % 100000);
        const QByteArray chunk = QByteArray::fromRawData(stream.constData() + pos, qMin(chunkSize, stream.size() - pos));
        pos += chunk.size();
        assembler.feed(chunk.constData(), chunk.size(), sink);
        reference.feed(chunk);
        if (assembler.pending().size() > Assembler::maxPendingSize || assembler.pending() != reference.pending())
            std::abort();
    }
    if (sink.events != reference.events())
        std::abort();
    if (sink.handedOut + assembler.pending() != stream)
        std::abort();
    return 0;
}
