/*
 * Translates between plain structs and the byte messages of the oscilloscope. Commands start as a
 * zero-filled array of fixed size and get their fields written at fixed offsets; replies are
 * checked for length and id first and only then copied out. Bytes are shifted in and out one by
 * one, so neither the host's byte order nor the odd alignment of some fields matters. No state is
 * kept between calls.
 */
#include "PGuiItem_Oscilloscope_Codec.h"

#include <cstring>

namespace {

quint16 readU16(const char* bytes)
{
    const auto* b = reinterpret_cast<const uchar*>(bytes);
    // The low byte comes first: bytes 01 11 give 0x1101.
    return static_cast<quint16>(b[0] | (b[1] << 8));
}

quint32 readU32(const char* bytes)
{
    const auto* b = reinterpret_cast<const uchar*>(bytes);
    // Each byte is widened before its shift: as a plain int, a top byte of 0x80 or more shifted by
    // 24 would run into the sign bit.
    return static_cast<quint32>(b[0]) | (static_cast<quint32>(b[1]) << 8) |
           (static_cast<quint32>(b[2]) << 16) | (static_cast<quint32>(b[3]) << 24);
}

float readFloat(const char* bytes)
{
    const quint32 bits = readU32(bytes);
    float value;
    // Copies the bit pattern unchanged; reading the integer through a float pointer would break
    // the aliasing rules.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void writeU16(char* bytes, quint16 value)
{
    bytes[0] = static_cast<char>(value & 0xFF);
    bytes[1] = static_cast<char>(value >> 8);
}

void writeU32(char* bytes, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

void writeFloat(char* bytes, float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    writeU32(bytes, bits);
}

bool hasId(const QByteArray& message, quint16 id)
{
    // The length test has to come first, as readU16 reads two bytes unchecked.
    return message.size() >= 2 && readU16(message.constData()) == id;
}

} // namespace

quint16 PGuiItem_Oscilloscope_Codec::packFlags(bool run, bool single, int mode, int slope)
{
    // Run with mode 1 and slope 1 gives 0x01 | 0x04 | 0x10 = 0x15.
    return static_cast<quint16>((run ? 0x01 : 0) | (single ? 0x02 : 0) | ((mode & 3) << 2) |
                                ((slope & 3) << 4));
}

PGuiItem_Oscilloscope_Codec::Flags PGuiItem_Oscilloscope_Codec::unpackFlags(quint8 lowByte)
{
    Flags flags;
    flags.run = (lowByte & 0x01) != 0;
    flags.single = (lowByte & 0x02) != 0;
    // An unset mode or slope that was packed from -1 comes back as 3, not as -1.
    flags.mode = (lowByte >> 2) & 3;
    flags.slope = (lowByte >> 4) & 3;
    return flags;
}

QByteArray PGuiItem_Oscilloscope_Codec::controlCommand(const Control& control)
{
    // The fields fill the message without padding: 2 + 4 + 4 + 2 + 2 + 2 = 16 bytes.
    QByteArray message(16, '\0');
    char* bytes = message.data();
    writeU16(bytes, controlId);
    writeFloat(bytes + 2, control.level);
    writeU32(bytes + 6, control.depth);
    writeU16(bytes + 10, control.flags);
    writeU16(bytes + 12, control.interval);
    writeU16(bytes + 14, control.triggerChannel);
    return message;
}

QByteArray PGuiItem_Oscilloscope_Codec::refreshCommand()
{
    // Bytes 2 to 5 stay zero; the id is the whole request.
    QByteArray message(6, '\0');
    writeU16(message.data(), refreshId);
    return message;
}

QByteArray PGuiItem_Oscilloscope_Codec::assignCommand(quint16 channelId, quint16 signalId)
{
    QByteArray message(6, '\0');
    char* bytes = message.data();
    writeU16(bytes, assignId);
    writeU16(bytes + 2, channelId);
    writeU16(bytes + 4, signalId);
    return message;
}

bool PGuiItem_Oscilloscope_Codec::readId(const QByteArray& message, quint16* id)
{
    if (message.size() < 2)
        return false;
    *id = readU16(message.constData());
    return true;
}

bool PGuiItem_Oscilloscope_Codec::parseState(const QByteArray& message, State* state)
{
    // The last field ends at byte 25, hence the 26 bytes. Bytes 10 to 13 and 19 are skipped.
    if (message.size() < stateLength || !hasId(message, stateId))
        return false;
    const char* bytes = message.constData();
    state->level = readFloat(bytes + 2);
    state->period = readFloat(bytes + 6);
    state->depth = readU32(bytes + 14);
    state->flags = static_cast<quint8>(bytes[18]);
    state->interval = readU16(bytes + 20);
    state->triggerChannel = readU16(bytes + 22);
    state->channelCount = readU16(bytes + 24);
    return true;
}

bool PGuiItem_Oscilloscope_Codec::parseSignalInfo(const QByteArray& message, SignalInfo* info)
{
    if (message.size() < signalInfoHeaderLength || !hasId(message, signalInfoId))
        return false;
    const char* bytes = message.constData();
    // A reply of 30 bytes leaves room for 12 name bytes; one of exactly 18 leaves 0 and gives an
    // empty name.
    const int room = qMin(message.size() - signalInfoHeaderLength, maxNameLength);
    const char* name = bytes + signalInfoHeaderLength;
    const void* zero = std::memchr(name, 0, static_cast<size_t>(room));
    const int nameLength = zero ? static_cast<int>(static_cast<const char*>(zero) - name) : room;
    info->signalId = readU16(bytes + 2);
    info->name = QString::fromUtf8(name, nameLength);
    return true;
}

bool PGuiItem_Oscilloscope_Codec::parseAssignment(const QByteArray& message, Assignment* assignment)
{
    if (message.size() < assignmentLength || !hasId(message, assignmentId))
        return false;
    const char* bytes = message.constData();
    assignment->channelId = readU16(bytes + 2);
    assignment->signalId = readU16(bytes + 4);
    return true;
}

bool PGuiItem_Oscilloscope_Codec::parseSamples(const QByteArray& message, Samples* samples)
{
    if (message.size() < samplesHeaderLength || !hasId(message, samplesId))
        return false;
    const char* bytes = message.constData();
    // Read as unsigned: as a signed char, a count of 200 would become -56 and pass the test
    // against maxSamples.
    const int n = static_cast<uchar>(bytes[6]);
    // Both limits matter: the first protects the fixed values array, the second the message. 48
    // samples need 14 + 4 * 48 = 206 bytes.
    if (n > maxSamples || message.size() < samplesHeaderLength + 4 * n)
        return false;
    samples->channelId = readU16(bytes + 2);
    samples->signalId = readU16(bytes + 4);
    samples->n = n;
    samples->flags = static_cast<quint8>(bytes[7]);
    samples->firstIndex = readU32(bytes + 10);
    // Entries from n on keep what they held, so a reader must stop at n.
    for (int k = 0; k < n; ++k)
        samples->values[k] = readFloat(bytes + samplesHeaderLength + 4 * k);
    return true;
}

qint32 PGuiItem_Oscilloscope_Codec::sampleIndex(quint32 firstIndex, int k)
{
    // 0x7FFFFFFF plus 1 gives 0x80000000, which reads as -2147483648.
    const quint32 index = firstIndex + static_cast<quint32>(k);
    qint32 signedIndex;
    std::memcpy(&signedIndex, &index, sizeof signedIndex);
    return signedIndex;
}
