/*
 * Plays the target on a Kesto line: it collects bytes into lines, keeps register contents and
 * answers each valid request with an echo and an SPI frame. That frame carries the result of the
 * request before, held in shiftOut. While silent it drops the answers but still carries out the
 * requests.
 */
#include "KestoSimulator.h"

quint8 KestoSimulator::crc8(quint32 word)
{
    const quint8 bytes[] = {0x00, quint8(word & 0xFF), quint8((word >> 8) & 0xFF), quint8((word >> 16) & 0xFF)};
    quint8 crc = 0xFF;
    for (quint8 byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80) ? quint8((crc << 1) ^ 0x1D) : quint8(crc << 1);
    }
    return quint8(crc ^ 0xFF);
}

QByteArray KestoSimulator::frame(quint32 word)
{
    // The extra bit above the field keeps leading zeros: 0x0A becomes 10a, and mid(1) leaves 0a.
    return QByteArray::number(crc8(word) | 0x100, 16).mid(1) + QByteArray::number((word & 0xFFFFFF) | 0x1000000, 16).mid(1);
}

QByteArray KestoSimulator::feed(const QByteArray& bytes)
{
    pending += bytes;
    QByteArray out;
    int end;
    while ((end = pending.indexOf('\n')) >= 0) {
        const QByteArray line = pending.left(end);
        pending.remove(0, end + 1);
        requests.append(line);
        const QByteArray answered = answer(line);
        if (!silent)
            out += answered;
    }
    return out;
}

QByteArray KestoSimulator::answer(const QByteArray& line)
{
    if (line.size() != 10 || (line[0] != 'R' && line[0] != 'W') || line[1] != ' ') {
        ++unknownLines;
        return QByteArray();
    }
    bool ok = false;
    const quint32 word = line.mid(2).toUInt(&ok, 16) & 0xFFFFFF;
    if (!ok) {
        ++unknownLines;
        return QByteArray();
    }
    // Must be built before shiftOut changes below, or a read would be answered in its own frame.
    const QByteArray result = "E " + line.mid(2) + "\nS " + frame(shiftOut) + "\n";
    if (word & 0x10000u) {
        // 0x0B1234 has bit 16 set and 5 in the seven bits above, so 0x1234 goes into register 5.
        memory[int((word >> 17) & 0x7F)] = quint16(word & 0xFFFF);
        shiftOut = 0;
    } else {
        shiftOut = memory.at(int(word & 0xFFFF));
    }
    return result;
}
