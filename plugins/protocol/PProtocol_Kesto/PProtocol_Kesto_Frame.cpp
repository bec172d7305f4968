/*
 * Builds and reads the hexadecimal text of SPI frames. A word from one of the word builders goes
 * through text, which puts the table-driven CRC in front and writes the digits, while parse turns
 * digits back into a number without checking the CRC. Everything is stateless, so calls may come
 * in any order.
 */
#include "PProtocol_Kesto_Frame.h"

#include <QString>

#include <array>

namespace {

constexpr quint8 polynomial = 0x1D;

// One table step per byte: a frame text is built for every request, and the
// auto-get may poll quickly.
constexpr std::array<quint8, 256> makeTable()
{
    // Entry n is the CRC register after shifting n through eight bit steps; for byte 0x01 the set
    // bit falls out on the last step, giving 0x1D.
    std::array<quint8, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
        quint8 crc = quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80) ? quint8((crc << 1) ^ polynomial) : quint8(crc << 1);
        table[std::size_t(byte)] = crc;
    }
    return table;
}

constexpr std::array<quint8, 256> crcTable = makeTable();

const char hexDigits[] = "0123456789abcdef";

} // namespace

quint32 PProtocol_Kesto_Frame::writeWord(quint32 address, quint64 data)
{
    // Address 0x05 with data 0x1234 gives 0x0B1234. The mask cuts off higher address bits, so 0x80
    // would silently address register 0.
    return ((address << 17) & 0xFE0000u) | 0x010000u | dataWord(data);
}

quint8 PProtocol_Kesto_Frame::crc(quint32 word)
{
    const quint8 bytes[4] = {0x00, quint8(word), quint8(word >> 8), quint8(word >> 16)};
    quint8 crc = 0xFF;
    for (quint8 byte : bytes)
        crc = crcTable[std::size_t(crc ^ byte)];
    return quint8(crc ^ 0xFF);
}

QByteArray PProtocol_Kesto_Frame::text(quint32 word)
{
    const quint32 frame = (quint32(crc(word)) << 24) | (word & 0xFFFFFF);
    QByteArray digits(8, Qt::Uninitialized);
    // Filled from the right: i = 7 takes the lowest four bits, i = 0 the top four of the CRC.
    for (int i = 7; i >= 0; --i)
        digits[i] = hexDigits[(frame >> (4 * (7 - i))) & 0xF];
    return digits;
}

bool PProtocol_Kesto_Frame::parse(const QString& text, quint32& value)
{
    // Eight digits fill 32 bits, so the shifts below lose nothing.
    if (text.isEmpty() || text.size() > 8)
        return false;
    quint32 result = 0;
    for (QChar character : text) {
        const ushort code = character.unicode();
        int digit;
        if (code >= '0' && code <= '9')
            digit = code - '0';
        else if (code >= 'a' && code <= 'f')
            digit = code - 'a' + 10;
        else if (code >= 'A' && code <= 'F')
            digit = code - 'A' + 10;
        else
            return false;
        result = (result << 4) | quint32(digit);
    }
    // Assigned only on success; a failed parse leaves the caller's variable untouched.
    value = result;
    return true;
}
