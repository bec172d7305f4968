#ifndef PGUIITEM_IMAGEBUFFER_DECODER_H
#define PGUIITEM_IMAGEBUFFER_DECODER_H

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QtGlobal>

// Turns one image-buffer packet (layout in PGuiItem_ImageBuffer_Types.h)
// into a false-colour picture: one opaque pixel a point, coloured by the
// value on the colour scale between zMin and zMax. Plain code over bytes:
// every size is reckoned in 64 bits and checked against the packet before a
// point is read, so no packet can make it read past its end or allocate
// beyond the resolution limit.
class PGuiItem_ImageBuffer_Decoder
{
public:
    // Bytes of one point of a format code; 0 for a code outside the table.
    static int pointSize(int dataFormat);

    // Decodes `packet` into `picture`. True with the new picture; false with
    // a null picture and the warning text in `warning` (left empty for an
    // empty packet, which is no fault). `log10` colours index_int32 points on
    // the logarithmic scale; the other formats are always linear. A picture
    // of the right size that is not shared is written in place, so a repaint
    // of the same size allocates nothing.
    static bool decode(const QByteArray& packet, double zMin, double zMax, bool log10, QImage& picture,
                       QString& warning);
};

#endif // PGUIITEM_IMAGEBUFFER_DECODER_H
