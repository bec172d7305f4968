#ifndef LINESPLITTERREFERENCE_H
#define LINESPLITTERREFERENCE_H

#include <QByteArray>
#include <QVector>

#include <functional>

// What a line assembler hands out, in order. A refused line shows as Line
// followed by WholeUndecoded with the same bytes.
struct LineEvent
{
    enum Kind { Line, WholeUndecoded, Undecoded };
    Kind kind;
    QByteArray bytes;

    bool operator==(const LineEvent& other) const { return kind == other.kind && bytes == other.bytes; }
};

// Pieces of default-receive bytes that are not whole lines form one run;
// where such a run is cut is no part of the assembler's contract.
QVector<LineEvent> mergeUndecodedRuns(const QVector<LineEvent>& events);

// An independent model of the line assembler for the tests: it reads the
// same chunks one byte at a time through a small state machine and predicts
// every event and the pending line. It keeps whole lines in memory and is
// meant for test streams only.
class LineSplitterReference
{
public:
    LineSplitterReference(const QByteArray& eol, const QByteArray& startKey, int maxPendingSize,
                          std::function<bool(const QByteArray&)> accepts);

    void feed(const QByteArray& chunk);
    // Default-receive pieces that follow each other come as one run.
    const QVector<LineEvent>& events() const { return predicted; }
    QByteArray pending() const;

private:
    enum class State { LineStart, Keyed, NotKeyed, TooLong };

    void forward(const QByteArray& bytes);

    QByteArray eol;
    QByteArray startKey;
    int maxPendingSize;
    std::function<bool(const QByteArray&)> accepts;

    State state = State::LineStart;
    QByteArray line;      // every byte of the line in progress
    int forwardedSize = 0; // of a line too long: bytes of it already forwarded
    bool crossedChunk = false;
    QVector<LineEvent> predicted;
};

#endif // LINESPLITTERREFERENCE_H
