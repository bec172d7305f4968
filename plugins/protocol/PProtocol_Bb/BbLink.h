#ifndef BBLINK_H
#define BBLINK_H

#include "BbLink_Client.h"

#include <cstdint>
#include <memory>

class BbClock;
class Fifo;

// The Bb link engine: frames, acknowledgements, checksums, segmentation and
// time-outs between up to eleven port-addressed clients and a byte stream.
// Plain code without Qt objects: received bytes are read from the receive
// ring and bytes to send are written into the send ring; the owner moves
// bytes between the rings and the wire and calls BbLink_process once per
// tick. Nothing is allocated after BbLink_init, and no ring access waits.
//
// Frame header (8 bytes, little-endian fields):
//   0 0xDE | 1 sender port | 2 receiver port | 3 payload length (0..254)
//   4 bits 0-2 frame type, bits 3-5 acknowledgement code
//   4-5 bits 6-9 acknowledged sequence | 5 bits 2-5 own sequence
//   6 payload checksum | 7 header checksum
// A payload follows only after the receiver answered code 4, behind the
// marker 0xDF. A message is an 8-byte message header (id, reserved, total
// length) and its data, carried in one single frame or in first, middle and
// last segments of 254 bytes at most.
struct BbLink
{
    enum FrameType : std::uint8_t
    {
        Frame_ack = 0,
        Frame_single = 1,
        Frame_first = 2,
        Frame_middle = 3,
        Frame_last = 4
    };
    enum AckCode : std::uint8_t
    {
        Ack_none = 0,
        Ack_headerChecksum = 1,
        Ack_refused = 2,
        Ack_busy = 3,
        Ack_sendPayload = 4,
        Ack_payloadChecksum = 5,
        Ack_payloadAccepted = 6
    };

    static constexpr std::uint8_t startByte = 0xDE;
    static constexpr std::uint8_t markerByte = 0xDF;
    static constexpr int headerSize = 8;
    static constexpr int maxPayload = 254;
    static constexpr int ringSize = 272;
    static constexpr int portCount = 11;
    static constexpr int serviceBufferSize = 32;
    static constexpr std::uint16_t firstMessageId = 0x1000;

    std::unique_ptr<Fifo> receiveFifo;
    std::unique_ptr<Fifo> sendFifo;
    bool inSync = true;

    // --- Send side -----------------------------------------------------------------
    int sendState = 0;
    std::uint8_t sendHeader[headerSize] = {};
    int sendHeaderWritten = 0;
    std::uint8_t sendAck = Ack_none;
    std::uint8_t sendFinalAck = Ack_none;
    int sendPayloadWritten = 0;
    BbLink_Client* served = nullptr;
    std::uint8_t pendingAckCode = Ack_none;
    std::uint8_t pendingAckSequence = 0;
    bool ackWriting = false;
    std::uint8_t ackHeader[headerSize] = {};
    int ackWritten = 0;
    std::int64_t sendDeadline = 0;

    // --- Receive side ----------------------------------------------------------------
    int receiveState = 0;
    std::uint8_t receiveHeader[headerSize] = {};
    int receiveHeaderRead = 0;
    // The last accepted data header, whose payload is awaited or read.
    std::uint8_t receiveFrame[headerSize] = {};
    // The client that receives that payload.
    BbLink_Client* receiveClient = nullptr;
    int receivePayloadRead = 0;
    std::uint8_t receivePayloadSum = 0;
    std::uint8_t receiveSequence = 0;
    std::int64_t receiveDeadline = 0;
    bool payloadAwaited = false;

    // Milliseconds, never negative.
    std::int64_t timeout = 0;
    const BbClock* clock = nullptr;

    BbLink_Client* clients[portCount] = {};
    BbLink_Client service;
    std::uint8_t serviceBuffer[serviceBufferSize] = {};
    bool serviceInstalled = false;
};

// Creates the rings, clears all state and installs the service client on
// port 0, through which acknowledgement frames (ports 0 to 0) pass.
void BbLink_init(BbLink* link, std::int64_t timeoutMs);
// Detaches every client but the service client and frees the rings.
void BbLink_destroy(BbLink* link);
// The time-out of frame answers, frame reception and queued messages;
// negative counts as 0.
void BbLink_setTimeout(BbLink* link, std::int64_t timeoutMs);
// The clock the deadlines are read from; null: the program's monotonic one.
void BbLink_setClock(BbLink* link, const BbClock* clock);
std::int64_t BbLink_now(const BbLink* link);
// now + time-out, saturating instead of overflowing.
std::int64_t BbLink_deadline(const BbLink* link);

// False for a local port above 10, a remote port above 254, a port 0 while
// the service client is installed, or a local port that another client
// holds. A registered client starts with everything cleared.
bool BbLink_registerClient(BbLink* link, BbLink_Client* client, std::uint8_t localPort, std::uint8_t remotePort,
                           std::uint8_t* receiveBuffer, std::uint32_t receiveSize);
// Takes the client out of its link: a message it is sending fails, a frame
// it is receiving is dropped, and the link keeps no pointer to it.
void BbLink_unregisterClient(BbLink_Client* client);

// Stores id and data of the next message; false while a message waits or
// for an id below 0x1000. The data must stay valid until the message is done.
bool BbLink_prepareSend(BbLink_Client* client, std::uint16_t messageId, const std::uint8_t* data,
                        std::uint32_t length);
// Queues the prepared message for sending; false while a message waits,
// for the service client and for a client that is not registered.
bool BbLink_send(BbLink_Client* client);
// One step of the receive side, then one of the send side.
void BbLink_process(BbLink* link);
// True when a step would do nothing now: no message waits or is under way,
// no answer is pending, no frame is being received and both rings are
// empty. Only new bytes or a new message end it, so its owner may stop
// stepping until then. A complete message is not counted: its owner
// collects it when it can.
bool BbLink_isIdle(const BbLink* link);
// The complete message the client holds: id, its buffer and the data length.
bool BbLink_getMessage(BbLink_Client* client, std::uint16_t* messageId, const std::uint8_t** data,
                       std::uint32_t* length);
// Frees the client for the next message.
void BbLink_releaseMessage(BbLink_Client* client);

// The data header of the next frame of the served client's message.
void BbLink_buildHeader(BbLink* link);
// The acknowledgement frame of the pending acknowledgement, when there is one.
bool BbLink_buildAck(BbLink* link);

#endif // BBLINK_H
