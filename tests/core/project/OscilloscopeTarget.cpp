/*
 * Decodes commands at fixed byte offsets, keeps their settings in the object's fields and encodes
 * replies and sample blocks from them. answer() picks the action by the first 16-bit word;
 * acquire() then works from the running, single, depth and assigned values left behind. Signals
 * have to be added before a command can assign them to a channel.
 */
#include "OscilloscopeTarget.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

// The target's own little-endian writer and reader.
void put16(QByteArray& message, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    message.append(bytes, 2);
}

void put32(QByteArray& message, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    message.append(bytes, 4);
}

void putFloat(QByteArray& message, float value)
{
    quint32 bits;
    // Copies the bit pattern; a numeric conversion would turn 0.5 into 0.
    std::memcpy(&bits, &value, 4);
    put32(message, bits);
}

// Does no bounds check: the caller makes sure that offset + 2 lies within the message, as answer()
// does by testing the size first.
quint16 get16(const QByteArray& message, int offset)
{
    return qFromLittleEndian<quint16>(message.constData() + offset);
}

quint32 get32(const QByteArray& message, int offset)
{
    return qFromLittleEndian<quint32>(message.constData() + offset);
}

float getFloat(const QByteArray& message, int offset)
{
    const quint32 bits = get32(message, offset);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

constexpr int blockSize = 48;
// A runaway depth from a test still ends: no acquisition is longer.
constexpr quint32 longestAcquisition = 1u << 16;

} // namespace

OscilloscopeTarget::OscilloscopeTarget(int channelCount)
    : channelCount(channelCount)
    , assigned(channelCount, 0x00FF)
{
}

void OscilloscopeTarget::addSignal(quint16 id, const QByteArray& name, Wave wave)
{
    targetSignals.append({id, name, std::move(wave)});
}

// The first match wins if an id was added twice. The pointer goes into targetSignals, so don't
// keep it across addSignal().
const OscilloscopeTarget::TargetSignal* OscilloscopeTarget::findSignal(quint16 id) const
{
    for (const TargetSignal& targetSignal : targetSignals)
        if (targetSignal.id == id)
            return &targetSignal;
    return nullptr;
}

QByteArray OscilloscopeTarget::stateReply() const
{
    QByteArray reply;
    put16(reply, 0x1101);
    putFloat(reply, level);
    putFloat(reply, period);
    put32(reply, 0);
    put32(reply, depth);
    // Bit 0 is running, bit 1 single, bits 2-3 mode and bits 4-5 slope, the layout that the
    // control command is decoded with. Running with mode 1 and slope 1 gives 1 + 4 + 16 = 21.
    const int flags = (running ? 1 : 0) | (single ? 2 : 0) | ((mode & 3) << 2) | ((slope & 3) << 4);
    put16(reply, quint16(flags));
    put16(reply, interval);
    put16(reply, triggerChannel);
    put16(reply, quint16(channelCount));
    put16(reply, 0);
    return reply;
}

QByteArray OscilloscopeTarget::signalInfoReply(quint16 id) const
{
    QByteArray reply;
    put16(reply, 0x1103);
    put16(reply, id);
    reply.append(14, '\0');
    const TargetSignal* found = findSignal(id);
    // Cutting at 255 and padding to 256 leaves at least one zero byte after the name. An unknown
    // id gives a name field of zeros only.
    QByteArray name = found ? found->name.left(255) : QByteArray();
    name.append(256 - name.size(), '\0');
    reply.append(name);
    return reply;
}

QByteArray OscilloscopeTarget::assignmentReply(quint16 channel) const
{
    QByteArray reply;
    put16(reply, 0x1106);
    put16(reply, channel);
    put16(reply, channel < assigned.size() ? assigned[channel] : 0x00FF);
    put32(reply, 0);
    return reply;
}

QList<QByteArray> OscilloscopeTarget::answer(const QByteArray& command)
{
    commands.append(command);
    QList<QByteArray> replies;
    if (command.size() < 2)
        return replies;
    switch (get16(command, 0)) {
    case 0x1102:
        if (command.size() < 6)
            break;
        replies.append(stateReply());
        for (const TargetSignal& targetSignal : targetSignals)
            replies.append(signalInfoReply(targetSignal.id));
        for (int channel = 0; channel < channelCount; ++channel)
            replies.append(assignmentReply(quint16(channel)));
        break;
    case 0x1100: {
        // The last field read starts at byte 14 and takes two bytes, hence 16. A shorter command
        // changes no setting.
        if (command.size() < 16)
            break;
        level = getFloat(command, 2);
        depth = get32(command, 6);
        const quint16 flags = get16(command, 10);
        running = (flags & 1) != 0;
        single = (flags & 2) != 0;
        mode = (flags >> 2) & 3;
        slope = (flags >> 4) & 3;
        interval = get16(command, 12);
        triggerChannel = get16(command, 14);
        break;
    }
    case 0x1105: {
        if (command.size() < 6)
            break;
        const quint16 channel = get16(command, 2);
        const quint16 signalId = get16(command, 4);
        // Must come before assigned is indexed; such a channel gets no confirmation either.
        if (channel >= channelCount)
            break;
        // 0x00FF is let through without a lookup so that a channel can be cleared. After an
        // unknown id the reply still goes out, carrying the old assignment.
        if (signalId == 0x00FF || findSignal(signalId))
            assigned[channel] = signalId;
        replies.append(assignmentReply(channel));
        break;
    }
    default:
        break;
    }
    return replies;
}

QList<QByteArray> OscilloscopeTarget::acquire()
{
    QList<QByteArray> blocks;
    if (!running)
        return blocks;
    // Each acquisition starts the waves further on, so that two look apart.
    const quint32 phase = quint32(acquisitions) * 7;
    // Counted after phase is taken, so the first acquisition starts at index 0 and the second at
    // 7.
    ++acquisitions;
    // Comes after the running check, so a call while stopped keeps the previous values.
    lastAcquisition.clear();
    const quint32 samples = std::min(depth, longestAcquisition);
    for (int channel = 0; channel < channelCount; ++channel) {
        const TargetSignal* source = findSignal(assigned[channel]);
        if (!source)
            continue;
        QVector<float>& values = lastAcquisition[quint16(channel)];
        for (quint32 first = 0; first < samples; first += blockSize) {
            // A depth of 100 gives blocks of 48, 48 and 4 samples, with first at 0, 48 and 96.
            const int count = int(std::min<quint32>(blockSize, samples - first));
            QByteArray block;
            put16(block, 0x1109);
            put16(block, quint16(channel));
            put16(block, source->id);
            block.append(char(count));
            block.append('\0');  // flags, set below on the last block of a single shot
            put16(block, 0);
            put32(block, first);
            for (int k = 0; k < count; ++k) {
                // Channels share phase and index, so their samples line up in time.
                const float value = source->wave(phase + first + quint32(k));
                values.append(value);
                putFloat(block, value);
            }
            // Fills a short block with zeros, so that each has 14 header bytes plus 192 of values;
            // count tells how many are real.
            block.append((blockSize - count) * 4, '\0');
            blocks.append(block);
        }
    }
    // Byte 7 follows three 16-bit words and the count byte. Only the last block of the last
    // channel with a signal is marked. Without blocks the single shot stays pending and running
    // stays set.
    if (single && !blocks.isEmpty()) {
        blocks.last()[7] = '\x01';
        running = false;
    }
    return blocks;
}
