#include "PProtocol_Generic_LineAssembler.h"

#include <QHash>

// Plain stand-in for the assembler: the pending line and the new chunk are
// joined and cut from the start. Correct, not tuned for speed. The class
// declares no fields, so the state of each object lives in a table here;
// the owner resets it (setEol, setStartKey, clear) when it starts.

namespace {

struct AssemblerState
{
    QByteArray eol;
    QByteArray startKey;
    QByteArray pending;
};

AssemblerState& stateOf(const PProtocol_Generic_LineAssembler* assembler)
{
    static QHash<const PProtocol_Generic_LineAssembler*, AssemblerState> states;
    return states[assembler];
}

} // namespace

PProtocol_Generic_LineAssembler::Sink::~Sink() = default;

void PProtocol_Generic_LineAssembler::setEol(const QByteArray& eol)
{
    stateOf(this).eol = eol;
}

QByteArray PProtocol_Generic_LineAssembler::eol() const
{
    return stateOf(this).eol;
}

void PProtocol_Generic_LineAssembler::setStartKey(const QByteArray& startKey)
{
    stateOf(this).startKey = startKey;
}

QByteArray PProtocol_Generic_LineAssembler::startKey() const
{
    return stateOf(this).startKey;
}

void PProtocol_Generic_LineAssembler::clear()
{
    stateOf(this).pending.clear();
}

const QByteArray& PProtocol_Generic_LineAssembler::pending() const
{
    return stateOf(this).pending;
}

void PProtocol_Generic_LineAssembler::feed(const char* chunk, int size, Sink& sink)
{
    if (!chunk || size <= 0)
        return;
    AssemblerState& state = stateOf(this);
    const QByteArray eol = state.eol;
    if (eol.isEmpty()) {
        // Nothing ends a line: whatever arrives goes on as it is.
        if (!state.pending.isEmpty()) {
            const QByteArray held = state.pending;
            state.pending.clear();
            sink.undecoded(held.constData(), held.size(), false);
        }
        sink.undecoded(chunk, size, false);
        return;
    }
    // A pending line was judged when it started; it needs no key test again.
    bool judged = !state.pending.isEmpty();
    const QByteArray buffer = state.pending + QByteArray(chunk, size);
    state.pending.clear();
    const char key = state.startKey.isEmpty() ? '\0' : state.startKey.at(0);
    const bool keyed = !state.startKey.isEmpty();
    int pos = 0;
    while (pos < buffer.size()) {
        const int end = buffer.indexOf(eol, pos);
        const int length = end < 0 ? buffer.size() - pos : end + eol.size() - pos;
        const char* line = buffer.constData() + pos;
        if (!judged && keyed && buffer.at(pos) != key) {
            sink.undecoded(line, length, end >= 0);
            pos += length;
            continue;
        }
        judged = false;
        if (end < 0) {
            state.pending = buffer.mid(pos);
            if (state.pending.size() > maxPendingSize) {
                const QByteArray held = state.pending;
                state.pending.clear();
                sink.undecoded(held.constData(), held.size(), false);
            }
            return;
        }
        if (!sink.lineReceived(line, length))
            sink.undecoded(line, length, true);
        pos += length;
    }
}
