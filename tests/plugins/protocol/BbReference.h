#ifndef BBREFERENCE_H
#define BBREFERENCE_H

#include <QByteArray>
#include <QVector>

// An encoder of Bb frames written from the wire format alone, apart from the
// link engine, so that the engine's bytes are checked against a second
// reading of the format: frame headers with both checksums, acknowledgement
// frames, and messages cut into single or first, middle and last frames.
namespace BbReference {

struct Frame
{
    QByteArray header;  // 8 bytes
    QByteArray payload; // what follows the marker 0xDF; empty for none
};

// A header with the payload checksum over `payload` and the header checksum.
QByteArray header(int senderPort, int receiverPort, int length, int type, int ackCode, int ackSequence, int sequence,
                  const QByteArray& payload);
// An acknowledgement-only frame (ports 0, length 0, type 0), sequence 1.
QByteArray ack(int code, int ackSequence = 1);
// The message header (id, reserved 0, total = 8 + data) and the data.
QByteArray message(int id, const QByteArray& data);
// The frames of a message from `local` to `remote`, sequence 1, no
// acknowledgement carried.
QVector<Frame> frames(int local, int remote, int id, const QByteArray& data);
// Header + marker + payload, as the bytes of one frame on the wire (the
// marker only when there is a payload).
QByteArray wire(const Frame& frame);

// Field readers of a header.
int frameType(const QByteArray& header);
int ackCode(const QByteArray& header);
int ackSequence(const QByteArray& header);
bool headerChecksumOk(const QByteArray& header);

} // namespace BbReference

#endif // BBREFERENCE_H
