/*
 * Models a line assembler by collecting each line byte by byte until it ends with the eol. The
 * state set at a line's first byte lasts across chunks and decides whether the finished line is
 * offered to the accepts callback or handed over as undecoded. A keyed line waits at a chunk's end
 * until it outgrows the pending room. Since cuts change the events, both sides must get the same
 * chunks.
 */
#include "LineSplitterReference.h"

#include <utility>

QVector<LineEvent> mergeUndecodedRuns(const QVector<LineEvent>& events)
{
    QVector<LineEvent> merged;
    for (const LineEvent& event : events) {
        if (event.kind == LineEvent::Undecoded && !merged.isEmpty() && merged.last().kind == LineEvent::Undecoded)
            merged.last().bytes += event.bytes;
        else
            merged.append(event);
    }
    return merged;
}

LineSplitterReference::LineSplitterReference(const QByteArray& eol, const QByteArray& startKey, int maxPendingSize,
                                             std::function<bool(const QByteArray&)> accepts)
    : eol(eol)
    , startKey(startKey)
    , maxPendingSize(maxPendingSize)
    , accepts(std::move(accepts))
{
}

void LineSplitterReference::forward(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    if (!predicted.isEmpty() && predicted.last().kind == LineEvent::Undecoded)
        predicted.last().bytes += bytes;
    else
        predicted.append({LineEvent::Undecoded, bytes});
}

QByteArray LineSplitterReference::pending() const
{
    return state == State::Keyed ? line : QByteArray();
}

void LineSplitterReference::feed(const QByteArray& chunk)
{
    if (chunk.isEmpty())
        return;
    // An empty eol needs its own path: every array ends with an empty one, so the loop below would
    // take each byte as a line.
    if (eol.isEmpty()) {
        forward(pending());
        state = State::LineStart;
        line.clear();
        forward(chunk);
        return;
    }

    for (const char byte : chunk) {
        if (state == State::LineStart) {
            // Only the key's first byte decides: with the key "$!", a line "$x" is Keyed too.
            state = startKey.isEmpty() || byte == startKey.at(0) ? State::Keyed : State::NotKeyed;
            line.clear();
            forwardedSize = 0;
            crossedChunk = false;
        }
        line.append(byte);
        if (!line.endsWith(eol))
            continue;
        switch (state) {
        case State::Keyed:
            // Only a line that had to wait is bounded by the pending room.
            if (crossedChunk && line.size() > maxPendingSize) {
                forward(line);
            } else {
                predicted.append({LineEvent::Line, line});
                if (!accepts(line))
                    predicted.append({LineEvent::WholeUndecoded, line});
            }
            break;
        case State::NotKeyed:
            predicted.append({LineEvent::WholeUndecoded, line});
            break;
        case State::TooLong:
            forward(line.mid(forwardedSize));
            break;
        case State::LineStart:
            break;
        }
        state = State::LineStart;
    }

    // The chunk ends inside a line.
    switch (state) {
    case State::NotKeyed:
        // The rest of this line is judged afresh: with the key "#", chunks "ab" and "#c\n" make
        // "#c\n" a Keyed line.
        forward(line);
        state = State::LineStart;
        break;
    case State::Keyed:
        crossedChunk = true;
        if (line.size() > maxPendingSize) {
            // With maxPendingSize 4, "abcde" goes out here and forwardedSize becomes 5; a next
            // chunk "fg\n" then forwards just "fg\n".
            forward(line);
            forwardedSize = line.size();
            state = State::TooLong;
        }
        break;
    case State::TooLong:
        forward(line.mid(forwardedSize));
        forwardedSize = line.size();
        break;
    case State::LineStart:
        break;
    }
}
