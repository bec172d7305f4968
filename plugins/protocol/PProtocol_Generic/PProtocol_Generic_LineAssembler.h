#ifndef PPROTOCOL_GENERIC_LINEASSEMBLER_H
#define PPROTOCOL_GENERIC_LINEASSEMBLER_H

#include <QByteArray>

// Placeholder until the assembler lands: the interface the core is written
// against. Replaced by the real class.
class PProtocol_Generic_LineAssembler
{
public:
    class Sink
    {
    public:
        virtual ~Sink();
        virtual bool lineReceived(const char* line, int size) = 0;
        virtual void undecoded(const char* bytes, int size, bool wholeLine) = 0;
    };
    static const int maxPendingSize = 64 * 1024;
    void setEol(const QByteArray& eol);
    QByteArray eol() const;
    void setStartKey(const QByteArray& startKey);
    QByteArray startKey() const;
    void clear();
    const QByteArray& pending() const;
    void feed(const char* chunk, int size, Sink& sink);
};

#endif // PPROTOCOL_GENERIC_LINEASSEMBLER_H
