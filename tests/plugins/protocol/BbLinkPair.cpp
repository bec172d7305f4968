/*
 * Moves bytes between Bb link engines and a test through the engines' ring buffers. A single side
 * empties its send ring into a byte array after each engine step. A pair runs both engines first
 * and copies ring to ring afterwards, past the sides' own step, so what it carries does not show
 * up in take().
 */
#include "BbLinkPair.h"

BbSide::BbSide(BbClock* clock, std::int64_t timeoutMs)
{
    BbLink_init(&link, timeoutMs);
    BbLink_setClock(&link, clock);
}

BbSide::~BbSide()
{
    BbLink_destroy(&link);
}

void BbSide::step(int count)
{
    for (int i = 0; i < count; ++i) {
        BbLink_process(&link);
        char bytes[BbLink::ringSize];
        const int held = link.sendFifo->getCount();
        link.sendFifo->read(bytes, held, 0);
        sent.append(bytes, held);
    }
}

void BbSide::feed(const QByteArray& bytes)
{
    int offset = 0;
    while (offset < bytes.size()) {
        // What write returns found no room: of 100 bytes with 30 left over, the next piece starts
        // at 70.
        const int left = link.receiveFifo->write(bytes.constData() + offset, bytes.size() - offset, 0);
        offset = bytes.size() - left;
        if (left > 0)
            step();
    }
}

QByteArray BbSide::take()
{
    QByteArray bytes = sent;
    sent.clear();
    return bytes;
}

BbPair::BbPair(std::int64_t timeoutMs)
    : a(&clock, timeoutMs)
    , b(&clock, timeoutMs)
{
}

void BbPair::step()
{
    BbLink_process(&a.link);
    BbLink_process(&b.link);
    if (!wired)
        return;
    char bytes[BbLink::ringSize];
    for (auto [from, to] : {std::make_pair(&a, &b), std::make_pair(&b, &a)}) {
        // Bytes beyond the receiver's room stay in the send ring for a later step.
        const int room = BbLink::ringSize - to->link.receiveFifo->getCount();
        const int count = std::min(room, from->link.sendFifo->getCount());
        from->link.sendFifo->read(bytes, count, 0);
        to->link.receiveFifo->write(bytes, count, 0);
    }
}

bool BbPair::stepUntil(const std::function<bool()>& done, int limit)
{
    for (int i = 0; i < limit; ++i) {
        if (done())
            return true;
        step();
        clock.advance(1);
    }
    return done();
}
