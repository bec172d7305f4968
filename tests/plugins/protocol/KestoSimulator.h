#ifndef KESTOSIMULATOR_H
#define KESTOSIMULATOR_H

#include <QByteArray>
#include <QList>
#include <QVector>
#include <QtGlobal>

// The remote controller of a Kesto link, written apart from the protocol
// plug-in: its own bitwise CRC-8 and frame texts, and a register memory. It
// takes request lines "R <frame>" and "W <frame>" (one SPI frame each) and
// answers each frame as an SPI slave would: an echo line "E <frame>" with
// the frame as it arrived, then an SPI-frame line "S <frame>" with what the
// slave shifted out during that transfer, which is the answer to the
// transfer before (a read's register value comes with the next transfer).
class KestoSimulator
{
public:
    // CRC-8, polynomial 0x1D, initial 0xFF, final XOR 0xFF, over 0x00 and
    // the word's bytes from the lowest: bit by bit, no table.
    static quint8 crc8(quint32 word);
    // "ccwwwwww" in lowercase hexadecimal.
    static QByteArray frame(quint32 word);
    static quint32 writeWord(quint32 address, quint32 data) { return (address << 17) | 0x10000u | (data & 0xFFFF); }

    // Bytes from the link; complete lines are answered, the answer bytes are
    // returned (empty while silent). Lines it does not know are counted.
    QByteArray feed(const QByteArray& bytes);

    // Register memory, by address (16 bits).
    QVector<quint16> memory = QVector<quint16>(0x10000, 0);
    // No answers at all.
    bool silent = false;
    // Each request line as it arrived, without its eol.
    QList<QByteArray> requests;
    int unknownLines = 0;

private:
    QByteArray answer(const QByteArray& line);

    QByteArray pending;
    quint32 shiftOut = 0;
};

#endif // KESTOSIMULATOR_H
