/*
 * Builds Bb frames byte by byte and reads header fields back out of them. frames() turns id and
 * data into one message, cuts it into payloads of at most 254 bytes and gives each a header;
 * wire() then joins a frame into the bytes to send. The functions share no state.
 */
#include "BbReference.h"

namespace BbReference {

namespace {

quint8 byteAt(const QByteArray& bytes, int index)
{
    return quint8(bytes.at(index));
}

} // namespace

QByteArray header(int senderPort, int receiverPort, int length, int type, int ackCode, int ackSequence, int sequence,
                  const QByteArray& payload)
{
    // Bits 6-9 of the little-endian word of bytes 4 and 5 hold the
    // acknowledged sequence; bits 2-5 of byte 5 the frame's own.
    const quint16 word = quint16((type & 7) | (ackCode & 7) << 3 | (ackSequence & 15) << 6 | (sequence & 15) << 10);
    int sum = 0;
    for (char byte : payload)
        sum += quint8(byte);
    QByteArray bytes(8, '\0');
    bytes[0] = char(0xDE);
    bytes[1] = char(senderPort);
    bytes[2] = char(receiverPort);
    bytes[3] = char(length);
    bytes[4] = char(word & 0xFF);
    bytes[5] = char(word >> 8);
    // Payload and checksum add up to 0 modulo 256: a sum of 300 gives 212. The outer modulo turns
    // the 256 of a zero sum into 0.
    bytes[6] = char((256 - sum % 256) % 256);
    int headerSum = 0;
    for (int i = 0; i < 7; ++i)
        headerSum += byteAt(bytes, i);
    // For ack(1, 1) the nonzero bytes so far are DE, 48 and 04, together 298, so 299 modulo 256
    // gives 2B.
    bytes[7] = char((headerSum + 1) % 256);
    return bytes;
}

QByteArray ack(int code, int ackSequence)
{
    return header(0, 0, 0, 0, code, ackSequence, 1, QByteArray());
}

QByteArray message(int id, const QByteArray& data)
{
    const quint32 total = quint32(data.size()) + 8;
    QByteArray bytes;
    bytes.append(char(id & 0xFF)).append(char(id >> 8)).append('\0').append('\0');
    for (int i = 0; i < 4; ++i)
        bytes.append(char((total >> (8 * i)) & 0xFF));
    return bytes + data;
}

QVector<Frame> frames(int local, int remote, int id, const QByteArray& data)
{
    const QByteArray whole = message(id, data);
    QVector<Frame> result;
    int offset = 0;
    // Exactly 254 bytes stay out of the loop and go as a single frame; 300 bytes of data make 308,
    // cut into 254 of type 2 and 54 of type 4.
    while (whole.size() - offset > 254) {
        const QByteArray part = whole.mid(offset, 254);
        result.append({header(local, remote, 254, offset == 0 ? 2 : 3, 0, 0, 1, part), part});
        offset += 254;
    }
    const QByteArray rest = whole.mid(offset);
    result.append({header(local, remote, rest.size(), offset == 0 ? 1 : 4, 0, 0, 1, rest), rest});
    return result;
}

QByteArray wire(const Frame& frame)
{
    if (frame.payload.isEmpty())
        return frame.header;
    return frame.header + char(0xDF) + frame.payload;
}

int frameType(const QByteArray& header)
{
    return byteAt(header, 4) & 7;
}

int ackCode(const QByteArray& header)
{
    return (byteAt(header, 4) >> 3) & 7;
}

int ackSequence(const QByteArray& header)
{
    // The low two bits are at the top of byte 4, the high two at the bottom of byte 5: 9 is stored
    // as 1 and 2.
    return (byteAt(header, 4) >> 6) | (byteAt(header, 5) & 3) << 2;
}

bool headerChecksumOk(const QByteArray& header)
{
    int sum = 1;
    for (int i = 0; i < 7; ++i)
        sum += byteAt(header, i);
    return header.size() == 8 && quint8(sum) == byteAt(header, 7);
}

} // namespace BbReference
