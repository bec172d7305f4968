/*
 * Turns a stream of bytes into operations on one link engine with three clients and checks that it
 * keeps its bounds. Each operation feeds crafted frames, real messages, noise or acknowledgements
 * into the receive ring, starts a send, or moves the clock, which stands still otherwise. Whatever
 * the engine sends is thrown away. Finished messages are collected after each operation and
 * checked against their client's buffer. At the end the engine gets time to settle, and must then
 * have read everything and be in a known state. The first failure ends the run and is the one
 * reported.
 */
#include "BbFuzzDriver.h"

#include "BbClock.h"
#include "BbLink.h"
#include "BbReference.h"
#include "Fifo.h"

#include <QByteArray>

#include <memory>
#include <vector>

namespace {

// The engine works on the buffer and the outgoing bytes through plain pointers, so both must stay
// in place as long as the client uses them.
struct FuzzClient
{
    BbLink_Client client;
    std::unique_ptr<std::uint8_t[]> buffer;
    std::uint32_t size = 0;
    QByteArray outgoing;
};

} // namespace

BbFuzzDriver::BbFuzzDriver(std::function<std::uint8_t()> next, std::function<bool()> exhausted)
    : next(std::move(next))
    , exhausted(std::move(exhausted))
{
}

// Returns true when no check failed. The failure text may be null and is written only on a
// failure. The byte source must go on giving values after it is exhausted, since that is asked
// only between operations.
bool BbFuzzDriver::run(int maxOperations, QString* failure)
{
    BbClock clock = BbClock::driven(100);
    BbLink link;
    BbLink_init(&link, 2000);
    BbLink_setClock(&link, &clock);

    // Clients on ports 1, 2 and 5 with buffers of 640, 40 and 1 bytes.
    const struct
    {
        int local;
        int remote;
        std::uint32_t size;
    } layout[] = {{1, 2, 640}, {2, 1, 40}, {5, 9, 1}};
    FuzzClient clients[3];
    for (int i = 0; i < 3; ++i) {
        clients[i].size = layout[i].size;
        // Allocated at its exact size, so a memory checker can notice a write even one byte past
        // the end.
        clients[i].buffer = std::make_unique<std::uint8_t[]>(layout[i].size);
        BbLink_registerClient(&link, &clients[i].client, std::uint8_t(layout[i].local), std::uint8_t(layout[i].remote),
                              clients[i].buffer.get(), clients[i].size);
    }

    auto byte = [this] { return next(); };
    // Gives 0 to bound - 1 from two bytes: 1 and 1 make 257, which is 1 for a bound of 64. A bound
    // of 1 or less gives 0 and uses up no input.
    auto number = [&](int bound) { return bound <= 1 ? 0 : (int(byte()) * 256 + byte()) % bound; };
    bool ok = true;
    auto fail = [&](const QString& reason) {
        if (ok && failure)
            *failure = reason;
        // Also ends the loops below, and keeps a later failure from replacing the first text.
        ok = false;
    };
    auto collect = [&] {
        for (FuzzClient& fuzzClient : clients) {
            std::uint16_t id = 0;
            const std::uint8_t* data = nullptr;
            std::uint32_t length = 0;
            if (!BbLink_getMessage(&fuzzClient.client, &id, &data, &length))
                continue;
            ++messagesDelivered;
            if (length > fuzzClient.size)
                fail(QStringLiteral("message of %1 bytes delivered from a %2-byte buffer").arg(length).arg(fuzzClient.size));
            // The 8 bytes of the message header count as received too: a message of 100 bytes
            // needs at least 108.
            if (length + 8 > fuzzClient.client.receivedCount)
                fail(QStringLiteral("message of %1 bytes from %2 received").arg(length).arg(fuzzClient.client.receivedCount));
            if (data != fuzzClient.buffer.get())
                fail(QStringLiteral("message outside its buffer"));
            BbLink_releaseMessage(&fuzzClient.client);
        }
    };
    auto feed = [&](const QByteArray& bytes) {
        bytesFed += bytes.size();
        int offset = 0;
        int guard = 0;
        while (offset < bytes.size() && ok) {
            const int chunk = 1 + number(64);
            const int piece = std::min(chunk, int(bytes.size()) - offset);
            // The write returns what did not fit. With a piece of 40 and 15 left over, the offset
            // moves on by 25 and the 15 are offered again after the engine has run.
            const int left = link.receiveFifo->write(bytes.constData() + offset, piece, 0);
            offset += piece - left;
            const int steps = 1 + byte() % 4;
            for (int i = 0; i < steps; ++i) {
                BbLink_process(&link);
                // Nobody reads the sending side, so it is emptied here before it can fill up.
                link.sendFifo->empty();
            }
            if (++guard > 100000)
                fail(QStringLiteral("the receive ring does not drain"));
        }
    };

    for (int operation = 0; operation < maxOperations && ok && !exhausted(); ++operation) {
        switch (byte() % 8) {
        case 0:
        case 1:
        case 2: {
            // A frame, every field chosen, both checksums right for the
            // bytes that follow (which need not be as many as it says).
            const int sender = byte() % 4 == 0 ? byte() : byte() % 12;
            const int receiver = byte() % 4 == 0 ? byte() : byte() % 12;
            const int type = byte() % 8;
            const int length = byte() % 8 == 0 ? 255 : number(256);
            QByteArray payload;
            if (byte() % 3 == 0 && length >= 8) {
                // With a message header whose total is chosen.
                const int total = byte() % 2 ? number(1300) : int(byte()) * 65536 + number(65536);
                payload = BbReference::message(0x1000 + byte(), QByteArray());
                // Writes the total into bytes 4 to 7, lowest byte first: 1299 becomes 0x13, 0x05,
                // 0, 0. It need not match the data that follows.
                for (int i = 0; i < 4; ++i)
                    payload[4 + i] = char((total >> (8 * i)) & 0xFF);
            }
            while (payload.size() < length)
                payload.append(char(byte()));
            // In one case of four the payload is cut to a random length, while the header still
            // announces the full one.
            const int sent = byte() % 4 == 0 ? number(length + 2) : length;
            payload = payload.left(sent);
            const QByteArray header = BbReference::header(sender, receiver, length, type, byte() % 8, byte() % 16,
                                                          byte() % 16, payload);
            QByteArray wire = header;
            if (byte() % 8 != 0)
                wire.append(char(0xDF));
            wire.append(payload);
            // Spoils one byte after the checksums were made, so they no longer have to match.
            if (byte() % 6 == 0 && !wire.isEmpty())
                wire[number(wire.size())] = char(byte() % 2 ? 0xDE : byte());
            feed(wire);
            break;
        }
        case 3: {
            // A real message to one of the clients, maybe segmented.
            const int index = byte() % 3;
            // Up to 699 bytes, more than even the largest buffer of 640, so messages too long for
            // their client occur as well.
            const QByteArray data(number(700), char(byte()));
            for (const BbReference::Frame& frame :
                 BbReference::frames(layout[index].remote, layout[index].local, 0x1000 + byte(), data))
                feed(BbReference::wire(frame));
            break;
        }
        case 4: {
            QByteArray raw;
            const int count = number(300);
            for (int i = 0; i < count; ++i)
                raw.append(char(byte()));
            feed(raw);
            break;
        }
        case 5:
            feed(BbReference::ack(byte() % 8, byte() % 16));
            break;
        case 6: {
            FuzzClient& sender = clients[byte() % 3];
            // The data of a message under way must stay as it is.
            if (sender.client.sendWaiting)
                break;
            // Replacing the array frees the old bytes, hence the check for a waiting send before
            // it.
            sender.outgoing = QByteArray(number(700), char(byte()));
            if (BbLink_prepareSend(&sender.client, std::uint16_t(0x1000 + byte()),
                                   reinterpret_cast<const std::uint8_t*>(sender.outgoing.constData()),
                                   std::uint32_t(sender.outgoing.size())))
                BbLink_send(&sender.client);
            break;
        }
        default:
            // The rare jump of 2100 is longer than the 2000 given to BbLink_init; the usual step
            // is below 50.
            clock.advance(byte() % 16 == 0 ? 2100 : byte() % 50);
            if (byte() % 2)
                collect();
            break;
        }
        collect();
    }

    // Whatever came, the engine reads it all and settles.
    for (int i = 0; i < 600 && ok; ++i) {
        BbLink_process(&link);
        link.sendFifo->empty();
        // 600 rounds of 5 add up to 3000, again beyond that 2000.
        clock.advance(5);
        collect();
    }
    if (link.receiveFifo->getCount() != 0)
        fail(QStringLiteral("%1 bytes left unread").arg(link.receiveFifo->getCount()));
    if (link.sendState < 0 || link.sendState > 6 || link.receiveState < 0 || link.receiveState > 2)
        fail(QStringLiteral("state %1/%2").arg(link.sendState).arg(link.receiveState));
    // The clients are taken off before the link is destroyed, while their buffers still exist.
    for (FuzzClient& fuzzClient : clients)
        BbLink_unregisterClient(&fuzzClient.client);
    BbLink_destroy(&link);
    return ok;
}
