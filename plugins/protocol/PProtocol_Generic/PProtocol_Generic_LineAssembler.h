#ifndef PPROTOCOL_GENERIC_LINEASSEMBLER_H
#define PPROTOCOL_GENERIC_LINEASSEMBLER_H

#include <QByteArray>

// Cuts the bytes of the Generic core's data-in signal, which arrive in
// arbitrary chunks, into lines ending with the eol bytes, and hands them to a
// sink: complete lines that start with the start key (any line when no key is
// set) to be decoded, everything else byte-exact for default-receive.
//
// A line starting with the key whose eol has not come yet waits in the
// pending line; it keeps that judgement until its eol arrives, and an eol
// whose bytes are split across chunks is found. A line starting with another
// byte is forwarded at once: up to its eol as a whole line, or the rest of the
// chunk when its eol is not in it (nothing of it waits, so the next chunk
// starts a new line).
//
// Memory stays bounded: a pending line that would grow beyond
// maxPendingSize is forwarded and never decoded, and so is the rest of that
// line up to its eol (a fragment of it is no line of its own). While the eol
// is empty nothing can be cut, and each chunk is forwarded as it came.
class PProtocol_Generic_LineAssembler
{
public:
    // Receives what the assembler cuts out of the stream. Pointers are valid
    // only during the call. A sink must not change the assembler from within
    // a call; settings changed meanwhile apply from the next chunk on.
    class Sink
    {
    public:
        virtual ~Sink();
        // A complete line, eol included, that starts with the start key (any
        // line when no key is set). Returns true when it was decoded; false
        // hands the line to undecoded(line, size, true).
        virtual bool lineReceived(const char* line, int size) = 0;
        // Bytes for default-receive, never empty. wholeLine: a complete line
        // (the core then calls handleUndecodedData()); otherwise a piece of a
        // line without its eol in the chunk, or of a line too long to decode.
        virtual void undecoded(const char* bytes, int size, bool wholeLine) = 0;
    };

    static const int maxPendingSize = 64 * 1024;

    // Bytes, escapes already converted by the caller. A pending line is read
    // again under the new eol with the next chunk, as if it came in front of
    // it; its first line keeps its judgement.
    void setEol(const QByteArray& eol);
    QByteArray eol() const;
    // Only its first byte counts. A pending line keeps the judgement it got.
    void setStartKey(const QByteArray& startKey);
    QByteArray startKey() const;
    // Drops the pending line and forgets a line too long to decode.
    void clear();
    const QByteArray& pending() const;
    void feed(const char* chunk, int size, Sink& sink);

private:
    void feedLines(const char* chunk, int size, Sink& sink, bool startsKeyed);
    int continueLine(const char* chunk, int size, Sink& sink);
    void extendLine(const char* chunk, int size, Sink& sink);
    int findEol(const char* bytes, int size) const;

    QByteArray eolBytes;
    QByteArray startKeyBytes;
    // The line that started with the key and waits for its eol; it never
    // holds a complete eol, so a search only needs to look at its last bytes.
    QByteArray pendingLine;
    // Set while the line in progress is too long to decode: its bytes go to
    // default-receive as they come, up to its eol. tooLongTail keeps the last
    // bytes already forwarded that may begin its eol.
    bool lineTooLong = false;
    QByteArray tooLongTail;
    // The eol changed while a line was pending: that line may hold the new
    // eol anywhere, so it is searched from its start.
    bool rescanPending = false;
};

#endif // PPROTOCOL_GENERIC_LINEASSEMBLER_H
