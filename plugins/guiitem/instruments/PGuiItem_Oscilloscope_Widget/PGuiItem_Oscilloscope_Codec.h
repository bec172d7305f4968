#ifndef PGUIITEM_OSCILLOSCOPE_CODEC_H
#define PGUIITEM_OSCILLOSCOPE_CODEC_H

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The bytes of the oscilloscope's conversation with the target: builds the
// three commands and parses the four replies into plain values. Every field is
// little-endian, floats are IEEE binary32. A reply is parsed only when it holds
// every byte that is read; otherwise the parse answers false and leaves its
// result untouched, so a short or oversized message can never be read past
// its end.
class PGuiItem_Oscilloscope_Codec
{
public:
    // Message ids (bytes 0-1 of every message).
    static constexpr quint16 controlId = 0x1100;
    static constexpr quint16 stateId = 0x1101;
    static constexpr quint16 refreshId = 0x1102;
    static constexpr quint16 signalInfoId = 0x1103;
    static constexpr quint16 assignId = 0x1105;
    static constexpr quint16 assignmentId = 0x1106;
    static constexpr quint16 samplesId = 0x1109;

    // Bytes a reply must hold to be parsed, id included.
    static constexpr int stateLength = 26;
    static constexpr int assignmentLength = 6;
    static constexpr int samplesHeaderLength = 14;
    static constexpr int signalInfoHeaderLength = 18;
    static constexpr int maxSamples = 48;
    static constexpr int maxNameLength = 256;

    // Run, single shot, trigger mode and slope as the control flags carry
    // them (bit 0, bit 1, bits 2-3, bits 4-5).
    struct Flags
    {
        bool run = false;
        bool single = false;
        int mode = 0;
        int slope = 0;
    };

    // The settings a control command sends.
    struct Control
    {
        float level = 0.0f;
        quint32 depth = 0;
        quint16 flags = 0;
        quint16 interval = 0;
        quint16 triggerChannel = 0;
    };

    struct State
    {
        float level = 0.0f;
        float period = 0.0f;
        quint32 depth = 0;
        quint8 flags = 0;  // low byte of the control flags; the high byte is not read
        quint16 interval = 0;
        quint16 triggerChannel = 0;
        quint16 channelCount = 0;
    };

    struct SignalInfo
    {
        quint16 signalId = 0;
        QString name;  // cut at its zero byte, the end of the reply or 256 bytes; read as UTF-8
    };

    struct Assignment
    {
        quint16 channelId = 0;
        quint16 signalId = 0;
    };

    struct Samples
    {
        quint16 channelId = 0;
        quint16 signalId = 0;
        int n = 0;  // 0..maxSamples
        quint8 flags = 0;
        quint32 firstIndex = 0;
        float values[maxSamples] = {};

        // Bit 0 of the flags: the last message of a single-shot acquisition.
        bool lastOfSingle() const { return (flags & 0x01) != 0; }
    };

    // Mode and slope go in with "& 3", so the unset value -1 sends 3.
    static quint16 packFlags(bool run, bool single, int mode, int slope);
    static Flags unpackFlags(quint8 lowByte);

    static QByteArray controlCommand(const Control& control);
    static QByteArray refreshCommand();
    static QByteArray assignCommand(quint16 channelId, quint16 signalId);

    // False (and id untouched) for a message under 2 bytes.
    static bool readId(const QByteArray& message, quint16* id);

    // Each parse checks the id too: a message with another id answers false.
    static bool parseState(const QByteArray& message, State* state);
    static bool parseSignalInfo(const QByteArray& message, SignalInfo* info);
    static bool parseAssignment(const QByteArray& message, Assignment* assignment);
    // Allocates nothing: samples arrive at tens of thousands a second.
    static bool parseSamples(const QByteArray& message, Samples* samples);

    // The X value of sample k of a message: the first index plus k added in
    // unsigned 32 bits and read as a signed number, so indices near 2^31 wrap
    // instead of overflowing.
    static qint32 sampleIndex(quint32 firstIndex, int k);
};

#endif // PGUIITEM_OSCILLOSCOPE_CODEC_H
