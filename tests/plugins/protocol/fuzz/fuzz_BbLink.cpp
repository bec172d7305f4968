// libFuzzer target for the Bb link engine's receive side. The first byte
// picks the mode: raw bytes straight into the receive ring of an engine
// with clients on three ports (and its own messages going out), or the
// structure-aware driver of the tests, which reads every choice (frames
// with random fields and fixed-up checksums, splits, insertions, clock
// steps) from the rest of the input. Any violation aborts; a write past a
// buffer is caught by the address sanitiser.
#include "BbClock.h"
#include "BbFuzzDriver.h"
#include "BbLink.h"
#include "Fifo.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

void rawRun(const uint8_t* data, size_t size)
{
    BbClock clock = BbClock::driven(0);
    BbLink link;
    BbLink_init(&link, 50);
    BbLink_setClock(&link, &clock);
    const std::uint32_t sizes[] = {640, 40, 9};
    const std::uint8_t ports[][2] = {{1, 2}, {2, 1}, {7, 7}};
    BbLink_Client clients[3];
    std::unique_ptr<std::uint8_t[]> buffers[3];
    for (int i = 0; i < 3; ++i) {
        buffers[i] = std::make_unique<std::uint8_t[]>(sizes[i]);
        BbLink_registerClient(&link, &clients[i], ports[i][0], ports[i][1], buffers[i].get(), sizes[i]);
    }
    static const std::uint8_t outgoing[300] = {};
    BbLink_prepareSend(&clients[0], 0x1001, outgoing, sizeof outgoing);
    BbLink_send(&clients[0]);

    // Once the input is in, the engine must read the ring empty: at least
    // one byte a step (a flood of start bytes costs a step each), so a
    // few thousand steps are plenty; more means it hangs.
    size_t offset = 0;
    int idle = 0;
    while (offset < size || (idle < 5000 && link.receiveFifo->getCount() != 0) || idle < 100) {
        if (offset < size) {
            const int chunk = 1 + data[offset] % 64;
            const int piece = int(std::min<size_t>(size_t(chunk), size - offset));
            offset += size_t(piece - link.receiveFifo->write(data + offset, piece, 0));
        } else {
            ++idle;
        }
        BbLink_process(&link);
        link.sendFifo->empty();
        clock.advance(1);
        for (int i = 0; i < 3; ++i) {
            std::uint16_t id;
            const std::uint8_t* message;
            std::uint32_t length;
            if (BbLink_getMessage(&clients[i], &id, &message, &length)) {
                if (length > sizes[i] || message != buffers[i].get())
                    std::abort();
                BbLink_releaseMessage(&clients[i]);
            }
        }
    }
    if (link.receiveFifo->getCount() != 0)
        std::abort();
    for (BbLink_Client& client : clients)
        BbLink_unregisterClient(&client);
    BbLink_destroy(&link);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    if (data[0] & 1) {
        rawRun(data + 1, size - 1);
        return 0;
    }
    size_t position = 1;
    BbFuzzDriver driver([&] { return position < size ? data[position++] : std::uint8_t(0); },
                        [&] { return position >= size; });
    QString failure;
    if (!driver.run(1000, &failure))
        std::abort();
    return 0;
}
