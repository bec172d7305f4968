#include "PProtocol_Generic_LineAssembler.h"

#include <cstring>

namespace {

// Room a pending line gets at once, so that short lines split across chunks
// do not reallocate byte by byte.
const int initialPendingCapacity = 256;

// The last keep bytes of before followed by chunk (fewer when there are not
// that many).
QByteArray lastBytes(const QByteArray& before, const char* chunk, int size, int keep)
{
    if (size >= keep)
        return QByteArray(chunk + size - keep, keep);
    QByteArray tail = before.right(keep - size);
    tail.append(chunk, size);
    return tail;
}

} // namespace

PProtocol_Generic_LineAssembler::Sink::~Sink() = default;

void PProtocol_Generic_LineAssembler::setEol(const QByteArray& eol)
{
    if (eol == eolBytes)
        return;
    eolBytes = eol;
    if (!pendingLine.isEmpty())
        rescanPending = true;
    // Bytes already forwarded cannot be read again; a line too long to decode
    // now ends at the first new eol that arrives whole after the change.
    tooLongTail.clear();
}

QByteArray PProtocol_Generic_LineAssembler::eol() const
{
    return eolBytes;
}

void PProtocol_Generic_LineAssembler::setStartKey(const QByteArray& startKey)
{
    startKeyBytes = startKey;
}

QByteArray PProtocol_Generic_LineAssembler::startKey() const
{
    return startKeyBytes;
}

void PProtocol_Generic_LineAssembler::clear()
{
    pendingLine.clear();
    lineTooLong = false;
    tooLongTail.clear();
    rescanPending = false;
}

const QByteArray& PProtocol_Generic_LineAssembler::pending() const
{
    return pendingLine;
}

void PProtocol_Generic_LineAssembler::feed(const char* chunk, int size, Sink& sink)
{
    if (!chunk || size <= 0)
        return;

    if (eolBytes.isEmpty()) {
        // Nothing can be cut without an eol (an empty one would be found at
        // every position without ever moving on).
        if (!pendingLine.isEmpty())
            sink.undecoded(pendingLine.constData(), pendingLine.size(), false);
        clear();
        sink.undecoded(chunk, size, false);
        return;
    }

    if (rescanPending) {
        rescanPending = false;
        if (!pendingLine.isEmpty()) {
            QByteArray joined = pendingLine;
            joined.append(chunk, size);
            pendingLine.clear();
            feedLines(joined.constData(), joined.size(), sink, true);
            return;
        }
    }
    feedLines(chunk, size, sink, false);
}

// startsKeyed: the bytes begin with a pending line read again, which keeps
// the judgement it got when it started.
void PProtocol_Generic_LineAssembler::feedLines(const char* chunk, int size, Sink& sink, bool startsKeyed)
{
    int pos = 0;
    if (lineTooLong || !pendingLine.isEmpty())
        pos = continueLine(chunk, size, sink);

    // Lines that lie whole in the chunk go out from the chunk itself: no copy,
    // no allocation per line.
    const int eolSize = eolBytes.size();
    while (pos < size) {
        const char* line = chunk + pos;
        const int rest = size - pos;
        const bool keyed = (startsKeyed && pos == 0) || startKeyBytes.isEmpty() || line[0] == startKeyBytes.at(0);
        const int eolAt = findEol(line, rest);
        if (eolAt < 0) {
            if (keyed)
                extendLine(line, rest, sink);
            else
                sink.undecoded(line, rest, false);
            return;
        }
        const int lineSize = eolAt + eolSize;
        if (!keyed || !sink.lineReceived(line, lineSize))
            sink.undecoded(line, lineSize, true);
        pos += lineSize;
    }
}

// The line in progress (pending, or too long and being forwarded) goes on in
// this chunk. Returns the count of the chunk's bytes that belong to it.
int PProtocol_Generic_LineAssembler::continueLine(const char* chunk, int size, Sink& sink)
{
    const QByteArray& held = lineTooLong ? tooLongTail : pendingLine;
    const int eolSize = eolBytes.size();

    // An eol begun by the last bytes held: since the held bytes contain no
    // whole eol, only these starts are left before the chunk's own, and the
    // one with most bytes held starts first.
    int take = -1;
    for (int inHeld = qMin(eolSize - 1, held.size()); inHeld >= 1; --inHeld) {
        const int inChunk = eolSize - inHeld;
        if (inChunk > size)
            break; // later starts need even more of the chunk
        if (std::memcmp(held.constData() + held.size() - inHeld, eolBytes.constData(), size_t(inHeld)) == 0
            && std::memcmp(chunk, eolBytes.constData() + inHeld, size_t(inChunk)) == 0) {
            take = inChunk;
            break;
        }
    }
    if (take < 0) {
        const int eolAt = findEol(chunk, size);
        if (eolAt < 0) {
            extendLine(chunk, size, sink);
            return size;
        }
        take = eolAt + eolSize;
    }

    if (lineTooLong) {
        sink.undecoded(chunk, take, false);
        lineTooLong = false;
        tooLongTail.clear();
    } else if (qint64(pendingLine.size()) + take > maxPendingSize) {
        sink.undecoded(pendingLine.constData(), pendingLine.size(), false);
        sink.undecoded(chunk, take, false);
        pendingLine.clear();
    } else {
        pendingLine.append(chunk, take);
        if (!sink.lineReceived(pendingLine.constData(), pendingLine.size()))
            sink.undecoded(pendingLine.constData(), pendingLine.size(), true);
        pendingLine.resize(0); // keeps the reserved room for the next line
    }
    return take;
}

// The whole chunk belongs to the line in progress (or to a keyed line that
// starts in it), and its eol has not come yet.
void PProtocol_Generic_LineAssembler::extendLine(const char* chunk, int size, Sink& sink)
{
    const int keep = eolBytes.size() - 1;
    if (lineTooLong) {
        tooLongTail = lastBytes(tooLongTail, chunk, size, keep);
        sink.undecoded(chunk, size, false);
        return;
    }
    if (qint64(pendingLine.size()) + size <= maxPendingSize) {
        if (pendingLine.isEmpty())
            pendingLine.reserve(qMax(size, initialPendingCapacity));
        pendingLine.append(chunk, size);
        return;
    }

    // Too long to decode: what is held and what came go to default-receive,
    // and so will the rest of the line up to its eol; only the bytes that may
    // begin that eol are remembered.
    QByteArray tail = lastBytes(pendingLine, chunk, size, keep);
    if (!pendingLine.isEmpty())
        sink.undecoded(pendingLine.constData(), pendingLine.size(), false);
    sink.undecoded(chunk, size, false);
    pendingLine.clear();
    lineTooLong = true;
    tooLongTail = tail;
}

// Index of the first whole eol in bytes, -1 when there is none.
int PProtocol_Generic_LineAssembler::findEol(const char* bytes, int size) const
{
    const int eolSize = eolBytes.size();
    const char* const eol = eolBytes.constData();
    const char* const end = bytes + size;
    const char* at = bytes;
    while (end - at >= eolSize) {
        at = static_cast<const char*>(std::memchr(at, eol[0], size_t(end - at - eolSize + 1)));
        if (!at)
            return -1;
        if (std::memcmp(at + 1, eol + 1, size_t(eolSize - 1)) == 0)
            return int(at - bytes);
        ++at;
    }
    return -1;
}
