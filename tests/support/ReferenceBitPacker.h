#ifndef REFERENCEBITPACKER_H
#define REFERENCEBITPACKER_H

#include <QByteArray>
#include <QtGlobal>

// The reference bit layout, a bit at a time, sharing nothing with the code
// under test: value bit k lies at frame bit (bitPos + k); frame bit n is bit
// (n mod 8) of byte (n div 8).
inline void referencePack(QByteArray& frame, int bitPos, int width, quint64 value)
{
    for (int k = 0; k < width; ++k) {
        const int bit = bitPos + k;
        if ((value >> k) & 1u)
            frame[bit / 8] = char(static_cast<unsigned char>(frame[bit / 8]) | (1u << (bit % 8)));
    }
}

inline quint64 referenceUnpack(const QByteArray& frame, int bitPos, int width)
{
    quint64 value = 0;
    for (int k = 0; k < width; ++k) {
        const int bit = bitPos + k;
        if ((static_cast<unsigned char>(frame[bit / 8]) >> (bit % 8)) & 1u)
            value |= quint64(1) << k;
    }
    return value;
}

// The bits a value of this width keeps.
inline quint64 widthMask(int width)
{
    return width >= 64 ? ~quint64(0) : (quint64(1) << width) - 1;
}

#endif // REFERENCEBITPACKER_H
