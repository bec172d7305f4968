#ifndef BBLINKPAIR_H
#define BBLINKPAIR_H

#include "BbClock.h"
#include "BbLink.h"
#include "Fifo.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <vector>

// One Bb link engine on a driven clock, with what it has sent collected:
// the test plays the wire. feed() puts bytes into the receive ring (in
// pieces the ring takes, stepping the engine in between), step() runs one
// engine step and collects the bytes it wrote.
class BbSide
{
public:
    explicit BbSide(BbClock* clock, std::int64_t timeoutMs = 2000);
    ~BbSide();

    BbSide(const BbSide&) = delete;
    BbSide& operator=(const BbSide&) = delete;

    void step(int count = 1);
    void feed(const QByteArray& bytes);
    // Everything sent since the last take.
    QByteArray take();

    BbLink link;
    QByteArray sent;
};

// A client with a heap buffer of exactly its size, so that a write past it
// is caught by the address sanitiser.
struct BbTestClient
{
    explicit BbTestClient(std::uint32_t size = 640)
        : buffer(size)
    {
    }
    ~BbTestClient() { BbLink_unregisterClient(&client); }
    BbTestClient(const BbTestClient&) = delete;
    BbTestClient& operator=(const BbTestClient&) = delete;
    bool registerOn(BbLink& link, int local, int remote)
    {
        return BbLink_registerClient(&link, &client, std::uint8_t(local), std::uint8_t(remote), buffer.data(),
                                     std::uint32_t(buffer.size()));
    }
    bool send(int id, const QByteArray& data)
    {
        outgoing = data;
        return BbLink_prepareSend(&client, std::uint16_t(id), reinterpret_cast<const std::uint8_t*>(outgoing.constData()),
                                  std::uint32_t(outgoing.size()))
               && BbLink_send(&client);
    }
    // The message it holds, released; false when there is none.
    bool collect(int* id, QByteArray* data)
    {
        std::uint16_t messageId = 0;
        const std::uint8_t* bytes = nullptr;
        std::uint32_t length = 0;
        if (!BbLink_getMessage(&client, &messageId, &bytes, &length))
            return false;
        if (id)
            *id = messageId;
        if (data)
            *data = QByteArray(reinterpret_cast<const char*>(bytes), int(length));
        BbLink_releaseMessage(&client);
        return true;
    }

    BbLink_Client client;
    std::vector<std::uint8_t> buffer;
    QByteArray outgoing;
};

// Two engines wired ring to ring on one driven clock.
class BbPair
{
public:
    explicit BbPair(std::int64_t timeoutMs = 2000);

    // One step of each engine, then the bytes of each go to the other.
    void step();
    // Steps until the condition holds, at most `limit` steps; false then.
    bool stepUntil(const std::function<bool()>& done, int limit = 100000);

    BbClock clock = BbClock::driven(1000);
    BbSide a;
    BbSide b;
    // While false, bytes stay where they were written (a silent line).
    bool wired = true;
};

#endif // BBLINKPAIR_H
