// libFuzzer target for the data message handler's unpacking of the frames a
// port delivers. The input chooses two receive messages (identifier, stream
// or fixed), up to eight fields of widths 1 to 64 at bit positions inside
// and far past the frame, an identifier to route the frame by, and then the
// frame's bytes. Every field's signal must get the bit-at-a-time reference
// value when the field fits in the frame and nothing when it does not; a
// stream message's signal gets the frame whole. Any difference aborts.
#include "DataRoadFixtures.h"
#include "FuzzHarness.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

[[noreturn]] void differs(const char* what, int field, quint64 bitPos, int width, quint64 got, quint64 expected)
{
    std::fprintf(stderr, "%s: field %d at bit %llu, width %d: got %llx, expected %llx\n", what, field,
                 static_cast<unsigned long long>(bitPos), width, static_cast<unsigned long long>(got),
                 static_cast<unsigned long long>(expected));
    std::abort();
}

QCoreApplication* application = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    application = new QCoreApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input{data, size};
    const quint8 layout = input.next();
    const bool stream = (layout & 0x80) != 0;
    const int fieldCount = 1 + layout % 8;
    const unsigned int ids[2] = {input.next16(), input.next16()};

    // Declared first: the readers and the fields let go of the signals first.
    std::vector<std::unique_ptr<RawSignal>> signalItems;
    HandlerFixture fixture;
    std::vector<std::unique_ptr<RecordingOwner>> readers;
    DataMessage* messages[2] = {};
    for (int m = 0; m < 2; ++m) {
        messages[m] = fixture.addMessage(QStringLiteral("0x%1").arg(ids[m], 0, 16), QStringLiteral("rx"), 8,
                                         m == 0 && stream);
        if (!messages[m])
            std::abort();
    }
    struct Placed
    {
        int message;
        quint64 bitPos;
        int width;
    };
    std::vector<Placed> placed;
    for (int i = 0; i < fieldCount; ++i) {
        const quint8 shape = input.next();
        const int width = 1 + shape % 64;
        // Mostly inside a short frame, now and then far past any frame.
        quint64 bitPos = input.next16();
        if (!(shape & 0x40))
            bitPos %= 256;
        const int m = (shape & 0x80) ? 1 : 0;
        signalItems.push_back(std::make_unique<RawSignal>(QStringLiteral("s%1").arg(i), unsigned(width)));
        readers.push_back(std::make_unique<RecordingOwner>(QStringLiteral("r%1").arg(i)));
        if (!readers.back()->attach(signalItems.back().get()))
            std::abort();
        if (!fixture.addField(messages[m], signalItems.back().get(), bitPos))
            std::abort();
        placed.push_back({m, bitPos, width});
    }
    const unsigned int routed = (input.next() & 1) ? ids[1] : ids[0];
    const QByteArray frame(reinterpret_cast<const char*>(input.data), int(input.size));

    DataMessage* target = fixture.handler.findRxMessageById(routed);
    fixture.handler.unpackMessage(frame.constData(), frame.size(), target);

    // The message found has that identifier.
    const int chosen = target == messages[0] ? 0 : target == messages[1] ? 1 : -1;
    if (target && target->getId() != routed)
        std::abort();
    bool streamed = false;
    for (int i = 0; i < fieldCount; ++i) {
        const Placed& field = placed[size_t(i)];
        const RecordingOwner& reader = *readers[size_t(i)];
        if (field.message != chosen) {
            if (!reader.values.isEmpty() || !reader.byteArrays.isEmpty())
                differs("a field of another message was written", i, field.bitPos, field.width, 0, 0);
            continue;
        }
        if (chosen == 0 && stream) {
            // The first field with a signal gets the frame, the others nothing.
            const bool expected = !streamed;
            streamed = true;
            // An empty frame may be passed over.
            const bool right = expected ? reader.byteArrays == QList<QByteArray>{frame}
                                              || (frame.isEmpty() && reader.byteArrays.isEmpty())
                                        : reader.byteArrays.isEmpty();
            if (!right)
                differs("stream", i, field.bitPos, field.width, quint64(reader.byteArrays.size()), expected);
            continue;
        }
        const bool fits = field.bitPos + quint64(field.width) <= quint64(frame.size()) * 8;
        if (!fits) {
            if (!reader.values.isEmpty())
                differs("a field past the frame was written", i, field.bitPos, field.width, reader.values.last(), 0);
            continue;
        }
        const quint64 expected = referenceUnpack(frame, int(field.bitPos), field.width);
        // A value equal to the signal's (0 at first) may be passed over.
        const quint64 got = reader.values.isEmpty() ? 0 : reader.values.last();
        if (got != expected || reader.values.size() > 1)
            differs("value", i, field.bitPos, field.width, got, expected);
    }
    return 0;
}
