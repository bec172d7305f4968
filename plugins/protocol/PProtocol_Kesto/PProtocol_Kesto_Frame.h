#ifndef PPROTOCOL_KESTO_FRAME_H
#define PPROTOCOL_KESTO_FRAME_H

#include <QByteArray>
#include <QtGlobal>

// The SPI frames of the Kesto protocol as they travel in text lines: a 24-bit
// word preceded by its CRC-8, written as eight lowercase hexadecimal digits
// ("cc" CRC, "wwwwww" word). The words are built here too, so that what a
// frame may carry (7 address bits in a write, 16 data bits) is decided in
// one place.
class PProtocol_Kesto_Frame
{
public:
    // Addresses a write frame can carry (bits 23-17 of its word).
    static constexpr quint32 maxWriteAddress = 0x7F;
    // Addresses an address frame can carry (bits 15-0).
    static constexpr quint32 maxReadAddress = 0xFFFF;

    // Register write: bits 23-17 the address, bit 16 set, bits 15-0 the
    // data's low 16 bits. The address must not exceed maxWriteAddress.
    static quint32 writeWord(quint32 address, quint64 data);
    // The low 16 bits in bits 15-0, bits 23-16 clear.
    static quint32 addressWord(quint64 address) { return quint32(address & 0xFFFF); }
    static quint32 dataWord(quint64 data) { return quint32(data & 0xFFFF); }

    // CRC-8, polynomial 0x1D, initial value 0xFF, final XOR 0xFF, over the
    // bytes 0x00 and the word's bits 7-0, 15-8 and 23-16 in that order.
    static quint8 crc(quint32 word);
    // The eight digits of the word's frame.
    static QByteArray text(quint32 word);

    // The value of 1 to 8 hexadecimal digits (a frame as text); false for
    // anything else: empty, too long, other characters, prefixes or signs.
    static bool parse(const QString& text, quint32& value);
};

#endif // PPROTOCOL_KESTO_FRAME_H
