#ifndef OSCILLOSCOPEREPLIES_H
#define OSCILLOSCOPEREPLIES_H

// The replies of an oscilloscope target, byte by byte, for the tests and
// benchmarks that feed the oscilloscope item: the item's codec only builds
// commands. Fields are little-endian, floats IEEE binary32. Header only.
#include <QByteArray>
#include <QVector>
#include <QtEndian>

#include <cstring>

namespace OscilloscopeReplies {

inline void put16(QByteArray& message, int offset, quint16 value)
{
    qToLittleEndian(value, message.data() + offset);
}

inline void put32(QByteArray& message, int offset, quint32 value)
{
    qToLittleEndian(value, message.data() + offset);
}

inline void putFloat(QByteArray& message, int offset, float value)
{
    quint32 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    put32(message, offset, bits);
}

// The fields of a state reply; the defaults describe a stopped target with
// no channels.
struct State
{
    float level = 0.0f;
    float period = 0.001f;
    quint32 depth = 512;
    quint8 flags = 0;
    quint16 interval = 1;
    quint16 trigger = 0;
    quint16 count = 0;
};

// The high byte of the flags, which the item does not read, is all ones.
inline QByteArray stateReply(const State& state)
{
    QByteArray message(28, '\0');
    put16(message, 0, 0x1101);
    putFloat(message, 2, state.level);
    putFloat(message, 6, state.period);
    put32(message, 14, state.depth);
    message[18] = char(state.flags);
    message[19] = char(0xFF);
    put16(message, 20, state.interval);
    put16(message, 22, state.trigger);
    put16(message, 24, state.count);
    return message;
}

// The full 256-byte name field, the name cut at 256 bytes.
inline QByteArray signalInfoReply(quint16 signalId, const QByteArray& name)
{
    QByteArray message(274, '\0');
    put16(message, 0, 0x1103);
    put16(message, 2, signalId);
    std::memcpy(message.data() + 18, name.constData(), size_t(qMin(name.size(), 256)));
    return message;
}

inline QByteArray assignmentReply(quint16 channelId, quint16 signalId)
{
    QByteArray message(10, '\0');
    put16(message, 0, 0x1106);
    put16(message, 2, channelId);
    put16(message, 4, signalId);
    return message;
}

// Room for 48 samples whatever the count; `values` are the first ones.
inline QByteArray samplesReply(quint16 channelId, quint16 signalId, quint32 first, const QVector<float>& values,
                               quint8 flags = 0)
{
    QByteArray message(206, '\0');
    put16(message, 0, 0x1109);
    put16(message, 2, channelId);
    put16(message, 4, signalId);
    message[6] = char(values.size());
    message[7] = char(flags);
    put32(message, 10, first);
    for (int k = 0; k < values.size(); ++k)
        putFloat(message, 14 + 4 * k, values[k]);
    return message;
}

} // namespace OscilloscopeReplies

#endif // OSCILLOSCOPEREPLIES_H
