/*
 * Runs two state machines over a pair of byte rings, one receiving and one sending, each given one
 * step per BbLink_process call. The verdict on a received header or payload waits as a pending
 * acknowledgement, which leaves inside the next data header or as a frame of its own. Codes found
 * in received headers land in sendAck or sendFinalAck, where the send machine picks them up. A
 * step does what the rings allow now and keeps its counts for the next call. BbLink_init must run
 * first, and a client must be registered before it can send.
 */
#include "BbLink.h"

#include "BbClock.h"
#include "Fifo.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Only the marker and payload states run under receiveDeadline; looking for a header may take any
// time.
enum ReceiveState
{
    Receive_header = 0,
    Receive_marker = 1,
    Receive_payload = 2
};

// A frame passes these in order and returns to idle, also between the segments of one message. A
// reported header checksum error leads back to Send_header, a payload checksum error to
// Send_marker.
enum SendState
{
    Send_idle = 0,
    Send_build = 1,
    Send_header = 2,
    Send_headerAnswer = 3,
    Send_marker = 4,
    Send_payload = 5,
    Send_payloadAnswer = 6
};

// The sequence number that follows s. The mask is 0x15, not 0x0F, so the
// counter starting at 0 gives 1 and stays there: every frame carries 1.
std::uint8_t successor(std::uint8_t sequence)
{
    std::uint8_t next = std::uint8_t((sequence + 1) & 0x15);
    if (next == 0)
        next = 1;
    return std::uint8_t(next & 0x0F);
}

const std::uint8_t ownSequence = successor(0);

// Starts at 1, adds bytes 0 to 6 and keeps the low eight bits. The header DE 00 00 00 60 04 00
// gives 1 + DE + 60 + 04 = 143 hex, so its byte 7 is 43.
std::uint8_t headerChecksum(const std::uint8_t* header)
{
    unsigned sum = 1;
    for (int i = 0; i < 7; ++i)
        sum += header[i];
    return std::uint8_t(sum);
}

std::uint8_t frameType(const std::uint8_t* header)
{
    return header[4] & 0x07;
}

std::uint8_t ackCode(const std::uint8_t* header)
{
    return (header[4] >> 3) & 0x07;
}

// The four bits straddle two bytes, the low two on top of byte 4 and the high two at the bottom of
// byte 5. Sequence 6 is stored as 80 hex in byte 4 and 01 in byte 5.
std::uint8_t ackSequence(const std::uint8_t* header)
{
    return std::uint8_t(((header[4] >> 6) & 0x03) | ((header[5] & 0x03) << 2));
}

std::uint8_t sequenceOf(const std::uint8_t* header)
{
    return (header[5] >> 2) & 0x0F;
}

// The masks keep the frame type in byte 4 and the own sequence in byte 5, so both must be written
// before this call, and the header checksum after it.
void setAck(std::uint8_t* header, std::uint8_t code, std::uint8_t sequence)
{
    header[4] = std::uint8_t((header[4] & 0x07) | ((code & 0x07) << 3) | ((sequence & 0x03) << 6));
    header[5] = std::uint8_t((header[5] & 0xFC) | ((sequence >> 2) & 0x03));
}

std::uint32_t readLe32(const std::uint8_t* bytes)
{
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16
           | std::uint32_t(bytes[3]) << 24;
}

std::uint16_t readLe16(const std::uint8_t* bytes)
{
    return std::uint16_t(bytes[0] | bytes[1] << 8);
}

std::uint32_t totalLength(const std::uint8_t* messageHeader)
{
    return readLe32(messageHeader + 4);
}

bool isServiceClient(const BbLink* link, const BbLink_Client* client)
{
    return client == &link->service;
}

// A new answer replaces one that has not gone out yet.
void queueAck(BbLink* link, std::uint8_t code, std::uint8_t sequence)
{
    link->pendingAckCode = code;
    link->pendingAckSequence = sequence;
}

// Gives up the whole message, not just the current frame, and leaves the outcome in the client's
// flags. Without a served client it only returns the state to idle.
void failMessage(BbLink* link)
{
    if (BbLink_Client* client = link->served) {
        client->sendWaiting = false;
        client->sendFailed = true;
    }
    link->served = nullptr;
    link->sendState = Send_idle;
}

// --- Receive side ------------------------------------------------------------------------------

void dropFrame(BbLink* link)
{
    // Bytes of the frame already in the buffer do not count; a segmented
    // message that lost a frame cannot be completed any more.
    if (BbLink_Client* client = link->receiveClient) {
        // Before the marker arrives, receivePayloadRead may still hold the count of the previous
        // frame, so it is taken back only in the payload state.
        if (link->receiveState == Receive_payload)
            client->receivedCount -= std::uint32_t(link->receivePayloadRead);
        client->receiveSegmented = false;
    }
    link->receiveClient = nullptr;
    link->receivePayloadRead = 0;
    link->receivePayloadSum = 0;
    link->payloadAwaited = false;
    link->receiveState = Receive_header;
}

// The verdict on a header whose checksum is right; the answer goes out with
// the header's own sequence number.
std::uint8_t judgeHeader(BbLink* link, const std::uint8_t* header, bool payloadWasAwaited)
{
    const std::uint8_t receiverPort = header[2];
    const std::uint8_t length = header[3];
    const std::uint8_t type = frameType(header);
    BbLink_Client* client = receiverPort < BbLink::portCount ? link->clients[receiverPort] : nullptr;
    // The port is compared with the table size before it is used as an index. Both ports must
    // match the registration, and a length of 255 is above the 254 a frame may carry.
    if (!client || length == 255 || header[1] != client->remotePort)
        return BbLink::Ack_refused;
    // The first 8 payload bytes of a message go to the client's receiveHeader, not its buffer,
    // hence the extra 8. A 32-byte buffer admits 40 bytes here, but only 32 in a middle or last
    // frame.
    if ((type == BbLink::Frame_single || type == BbLink::Frame_first) && length > client->receiveSize + 8)
        return BbLink::Ack_refused;
    if ((type == BbLink::Frame_middle || type == BbLink::Frame_last) && length > client->receiveSize)
        return BbLink::Ack_refused;
    // The finished message still occupies the header and buffer, so nothing new is let in until
    // BbLink_releaseMessage.
    if (client->receiveComplete)
        return BbLink::Ack_busy;

    switch (type) {
    case BbLink::Frame_ack:
        // An acknowledgement between a data header and its marker leaves the
        // awaited payload awaited.
        if (payloadWasAwaited && link->receiveClient)
            link->receiveState = Receive_marker;
        // An acknowledgement is never acknowledged itself; otherwise two links would answer each
        // other without end.
        return BbLink::Ack_none;
    case BbLink::Frame_single:
    case BbLink::Frame_first:
        // A payload too short for the message header has no message in it.
        if (length > 0 && length < BbLink::headerSize)
            return BbLink::Ack_refused;
        // receiveHeader is reused when an acknowledgement arrives before the marker, so the
        // length, type and payload checksum needed later are kept in receiveFrame.
        std::memcpy(link->receiveFrame, header, BbLink::headerSize);
        // An empty frame has no marker or payload behind it, so the receiver stays in the header
        // state. The sender likewise goes straight back to idle after code 4.
        if (length != 0) {
            // A new first or single frame throws away whatever was collected of an unfinished
            // message.
            client->receiveComplete = false;
            client->receiveSegmented = false;
            client->receivedCount = 0;
            link->receiveClient = client;
            link->receiveState = Receive_marker;
        }
        return BbLink::Ack_sendPayload;
    case BbLink::Frame_middle:
    case BbLink::Frame_last: {
        // Only behind a first segment, and never beyond the total it gave.
        if (!client->receiveSegmented)
            return BbLink::Ack_refused;
        const std::uint32_t total = totalLength(client->receiveHeader);
        // The sum is formed in 64 bits so that it cannot wrap around and slip under the total.
        if (total > client->receiveSize || std::uint64_t(client->receivedCount) + length > total)
            return BbLink::Ack_refused;
        std::memcpy(link->receiveFrame, header, BbLink::headerSize);
        if (length != 0) {
            link->receiveClient = client;
            link->receiveState = Receive_marker;
        }
        return BbLink::Ack_sendPayload;
    }
    default:
        // Types 5 to 7 mean nothing: dropped without an answer.
        return BbLink::Ack_none;
    }
}

// The header is copied and its read count cleared before judging, so the next header starts
// afresh. Every good header renews the receive deadline, also an acknowledgement that arrives
// while a payload is awaited.
void takeGoodHeader(BbLink* link)
{
    std::uint8_t header[BbLink::headerSize];
    std::memcpy(header, link->receiveHeader, BbLink::headerSize);
    link->receiveHeaderRead = 0;
    link->receiveDeadline = BbLink_deadline(link);
    link->inSync = true;
    link->receiveSequence = sequenceOf(header);
    const bool payloadWasAwaited = link->payloadAwaited;
    link->payloadAwaited = false;

    const std::uint8_t answer = judgeHeader(link, header, payloadWasAwaited);
    if (answer != BbLink::Ack_none)
        queueAck(link, answer, sequenceOf(header));

    // The acknowledgement it carries, when it answers the frame in flight.
    const std::uint8_t inFlight = sequenceOf(link->sendHeader);
    const std::uint8_t code = ackCode(header);
    // Before the first data header is built, the sequence in sendHeader is 0, so no
    // acknowledgement can match. As the link's own frames share one sequence number, the send
    // state decides whether the code answers the header or the payload.
    if (inFlight != 0 && code != BbLink::Ack_none && ackSequence(header) == inFlight) {
        if (link->sendState == Send_headerAnswer)
            link->sendAck = code;
        else if (link->sendState == Send_payloadAnswer)
            link->sendFinalAck = code;
    }
}

void takeBadHeader(BbLink* link)
{
    // Only the first bad header after a good one is answered; a run of noise then stays silent
    // until a good header restores inSync. The sequence is the one expected next, as the bad
    // header's own cannot be relied on.
    if (link->inSync) {
        queueAck(link, BbLink::Ack_headerChecksum, successor(link->receiveSequence));
        link->inSync = false;
    }
    // A start byte inside the bad header may begin the real one.
    for (int i = 1; i < BbLink::headerSize; ++i) {
        if (link->receiveHeader[i] == BbLink::startByte) {
            std::memmove(link->receiveHeader, link->receiveHeader + i, size_t(BbLink::headerSize - i));
            link->receiveHeaderRead = BbLink::headerSize - i;
            return;
        }
    }
    link->receiveHeaderRead = 0;
}

void readHeader(BbLink* link)
{
    Fifo& ring = *link->receiveFifo;
    // Bytes ahead of a start byte are thrown away, which is how the link finds its place again
    // after a dropped frame.
    while (link->receiveHeaderRead == 0) {
        std::uint8_t byte = 0;
        if (ring.read(&byte, 1, 0) != 0)
            return;
        if (byte == BbLink::startByte) {
            link->receiveHeader[0] = byte;
            link->receiveHeaderRead = 1;
        }
    }
    // Asks for no more than the ring holds, so a header may arrive in pieces over several steps;
    // receiveHeaderRead remembers how far it got.
    const int wanted = std::min(BbLink::headerSize - link->receiveHeaderRead, ring.getCount());
    if (wanted > 0) {
        ring.read(link->receiveHeader + link->receiveHeaderRead, wanted, 0);
        link->receiveHeaderRead += wanted;
    }
    if (link->receiveHeaderRead < BbLink::headerSize)
        return;
    if (headerChecksum(link->receiveHeader) == link->receiveHeader[7])
        takeGoodHeader(link);
    else
        takeBadHeader(link);
}

void readMarker(BbLink* link)
{
    std::uint8_t byte = 0;
    if (link->receiveFifo->read(&byte, 1, 0) != 0)
        return;
    if (byte == BbLink::markerByte) {
        link->receivePayloadRead = 0;
        link->receivePayloadSum = 0;
        link->receiveState = Receive_payload;
    } else if (byte == BbLink::startByte) {
        // The sender may slip an acknowledgement frame in before its marker. The start byte is
        // already consumed, so it is stored here and readHeader needs seven more bytes;
        // payloadAwaited lets judgeHeader come back to this state.
        link->receiveHeader[0] = byte;
        link->receiveHeaderRead = 1;
        link->payloadAwaited = true;
        link->receiveState = Receive_header;
    } else {
        // No answer is queued for the lost frame, so the sender learns of it through its own
        // time-out.
        dropFrame(link);
    }
}

void finishPayload(BbLink* link, BbLink_Client* client)
{
    const std::uint8_t sequence = sequenceOf(link->receiveFrame);
    // Sum and checksum add up to 0 modulo 256. A payload sum with low byte F4 needs 0C, and a sum
    // of 0 needs 0, because 100 hex is cut to one byte.
    const std::uint8_t expected = std::uint8_t(0x100 - link->receivePayloadSum);
    if (expected != link->receiveFrame[6]) {
        queueAck(link, BbLink::Ack_payloadChecksum, sequence);
        // The bytes are taken back so that the repeat overwrites them. The sender repeats only
        // marker and payload, hence the return to the marker state with receiveClient and
        // receiveFrame kept.
        client->receivedCount -= std::uint32_t(link->receivePayloadRead);
        link->receivePayloadRead = 0;
        link->receivePayloadSum = 0;
        link->receiveState = Receive_marker;
        return;
    }
    // This accepts the frame, not the message: a last segment that ends short of the total is
    // accepted too, yet never sets receiveComplete.
    queueAck(link, BbLink::Ack_payloadAccepted, sequence);
    link->receiveState = Receive_header;
    link->receiveClient = nullptr;
    const std::uint8_t type = frameType(link->receiveFrame);
    // The total can be read here because judgeHeader refuses opening frames of 1 to 7 bytes, so
    // the first accepted payload fills the whole message header.
    const std::uint32_t total = totalLength(client->receiveHeader);
    client->receiveSegmented =
        (type == BbLink::Frame_first || type == BbLink::Frame_middle) && client->receivedCount < total;
    // A total below the message header's own size never completes.
    if (total < BbLink::headerSize || client->receivedCount != total)
        return;
    client->receiveSegmented = false;
    // Nobody collects the service client's messages: dropped at once, so
    // that it never blocks the acknowledgement frames that pass through it.
    if (isServiceClient(link, client))
        client->receivedCount = 0;
    else
        client->receiveComplete = true;
}

void readPayload(BbLink* link)
{
    BbLink_Client* client = link->receiveClient;
    if (!client) {
        dropFrame(link);
        return;
    }
    Fifo& ring = *link->receiveFifo;
    int owed = link->receiveFrame[3] - link->receivePayloadRead;
    int available = ring.getCount();
    // One pass fills the message header, the next the buffer. For a 20-byte single frame with 15
    // bytes in the ring, 8 go to the header and 7 to the buffer; the remaining 5 wait for a later
    // step.
    while (owed > 0 && available > 0) {
        std::uint8_t* destination;
        int room;
        if (client->receivedCount < BbLink::headerSize) {
            destination = client->receiveHeader + client->receivedCount;
            room = BbLink::headerSize - int(client->receivedCount);
        } else {
            // Positions run on across segments: after a first segment of 254 bytes the next one
            // starts at buffer offset 246.
            const std::uint32_t position = client->receivedCount - BbLink::headerSize;
            destination = client->receiveBuffer + position;
            room = position < client->receiveSize ? int(client->receiveSize - position) : 0;
        }
        const int count = std::min({owed, available, room});
        if (count <= 0 || !destination) {
            // The header checks keep every frame inside the buffer; should
            // one still reach its end, it is dropped, never written past it.
            dropFrame(link);
            return;
        }
        ring.read(destination, count, 0);
        for (int i = 0; i < count; ++i)
            link->receivePayloadSum = std::uint8_t(link->receivePayloadSum + destination[i]);
        client->receivedCount += std::uint32_t(count);
        link->receivePayloadRead += count;
        owed -= count;
        available -= count;
    }
    if (owed == 0)
        finishPayload(link, client);
}

void receiveStep(BbLink* link)
{
    // The comparison is strict, so a time-out of 0 expires only once the clock has moved on. The
    // header state is exempt, as its stored deadline belongs to an earlier frame.
    if (link->receiveState != Receive_header && BbLink_now(link) > link->receiveDeadline) {
        dropFrame(link);
        return;
    }
    switch (link->receiveState) {
    case Receive_header:
        readHeader(link);
        break;
    case Receive_marker:
        readMarker(link);
        break;
    default:
        readPayload(link);
        break;
    }
}

// --- Send side ---------------------------------------------------------------------------------

void writeAck(BbLink* link)
{
    // The ring returns how many bytes did not fit. ackWriting stays set until all eight are in,
    // and the next step goes on from ackWritten.
    const int left = link->sendFifo->write(link->ackHeader + link->ackWritten, BbLink::headerSize - link->ackWritten, 0);
    link->ackWritten = BbLink::headerSize - left;
    if (link->ackWritten == BbLink::headerSize)
        link->ackWriting = false;
}

void startAck(BbLink* link)
{
    if (!BbLink_buildAck(link))
        return;
    link->ackWriting = true;
    link->ackWritten = 0;
    writeAck(link);
}

// The byte at `offset` of the served message: its header, then its data.
const std::uint8_t* messageBytes(const BbLink_Client* client, std::uint32_t offset)
{
    // Lets sentCount run over the message as if header and data were one block: offset 8 is
    // sendData[0].
    return offset < BbLink::headerSize ? client->sendHeader + offset : client->sendData + (offset - BbLink::headerSize);
}

void writePayload(BbLink* link)
{
    BbLink_Client* client = link->served;
    const int frameLength = link->sendHeader[3];
    // A message's opening frame needs at least two writes, since header and data lie in different
    // memory: 20 bytes go out as 8 and then 12. When the ring is full, the rest waits for the next
    // step.
    while (link->sendPayloadWritten < frameLength) {
        int count = frameLength - link->sendPayloadWritten;
        if (client->sentCount < BbLink::headerSize)
            count = std::min(count, BbLink::headerSize - int(client->sentCount));
        const int left = link->sendFifo->write(messageBytes(client, client->sentCount), count, 0);
        const int written = count - left;
        client->sentCount += std::uint32_t(written);
        link->sendPayloadWritten += written;
        if (left > 0)
            break;
    }
    if (link->sendPayloadWritten == frameLength)
        link->sendState = Send_payloadAnswer;
}

void sendStep(BbLink* link)
{
    // A started acknowledgement frame is finished before anything else is written; other bytes in
    // between would break it up for the receiver.
    if (link->ackWriting) {
        writeAck(link);
        return;
    }
    switch (link->sendState) {
    case Send_idle:
        // Lower ports go first. This also runs between segments, so a lower port's message can get
        // in between; each client's own sentCount lets the interrupted message resume where it
        // stopped.
        for (BbLink_Client* client : link->clients) {
            if (client && client->sendWaiting) {
                link->served = client;
                link->sendState = Send_build;
                return;
            }
        }
        // A pending acknowledgement gets a frame of its own only when no message waits, because
        // otherwise the next data header carries it.
        if (!link->served)
            startAck(link);
        return;
    case Send_build:
        BbLink_buildHeader(link);
        // Set once per frame, covering header, marker, payload and both answers. Repeats after a
        // checksum error do not renew it, so they cannot go on without end.
        link->sendDeadline = BbLink_deadline(link);
        link->sendState = Send_header;
        return;
    default:
        break;
    }

    // Idle and build returned above, as the deadline stored then is that of the previous frame.
    if (BbLink_now(link) > link->sendDeadline) {
        failMessage(link);
        return;
    }
    switch (link->sendState) {
    case Send_header: {
        const int left = link->sendFifo->write(link->sendHeader + link->sendHeaderWritten,
                                               BbLink::headerSize - link->sendHeaderWritten, 0);
        link->sendHeaderWritten = BbLink::headerSize - left;
        if (link->sendHeaderWritten == BbLink::headerSize)
            link->sendState = Send_headerAnswer;
        return;
    }
    case Send_headerAnswer:
        switch (link->sendAck) {
        case BbLink::Ack_sendPayload:
            link->sendState = link->sendHeader[3] != 0 ? Send_marker : Send_idle;
            return;
        // The link does not try again after a refusal or a busy answer; the message ends as failed
        // and its owner has to send it anew.
        case BbLink::Ack_refused:
        case BbLink::Ack_busy:
            failMessage(link);
            return;
        case BbLink::Ack_headerChecksum:
            // The code is cleared first, or the same answer would trigger another repeat. The
            // header bytes are unchanged, so an acknowledgement carried in them is repeated as
            // well.
            link->sendAck = BbLink::Ack_none;
            link->sendHeaderWritten = 0;
            link->sendState = Send_header;
            return;
        default:
            // While this side waits, it still answers the peer. If both sides have sent a header
            // at once, neither could go on without this.
            startAck(link);
            return;
        }
    case Send_marker: {
        const std::uint8_t marker = BbLink::markerByte;
        if (link->sendFifo->write(&marker, 1, 0) == 0)
            link->sendState = Send_payload;
        return;
    }
    case Send_payload:
        writePayload(link);
        return;
    case Send_payloadAnswer:
        switch (link->sendFinalAck) {
        case BbLink::Ack_payloadAccepted: {
            const std::uint8_t type = frameType(link->sendHeader);
            // Success is sendWaiting cleared with sendFailed still false. After a first or middle
            // segment both the client and its sentCount stay, and the next steps build the
            // following frame.
            if (type == BbLink::Frame_single || type == BbLink::Frame_last) {
                link->served->sendWaiting = false;
                link->served = nullptr;
            }
            link->sendState = Send_idle;
            return;
        }
        case BbLink::Ack_payloadChecksum:
            // Rewinds to the start of this frame: a middle segment that ran from 254 to 508 goes
            // back to 254. Marker and payload are then sent again under the same header.
            link->served->sentCount -= std::uint32_t(link->sendPayloadWritten);
            link->sendPayloadWritten = 0;
            link->sendFinalAck = BbLink::Ack_none;
            link->sendState = Send_marker;
            return;
        default:
            startAck(link);
            return;
        }
    default:
        return;
    }
}

void writeLe16(std::uint8_t* bytes, std::uint16_t value)
{
    bytes[0] = std::uint8_t(value);
    bytes[1] = std::uint8_t(value >> 8);
}

void writeLe32(std::uint8_t* bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = std::uint8_t(value >> (8 * i));
}

} // namespace

// --- Life ------------------------------------------------------------------------------------------

void BbLink_init(BbLink* link, std::int64_t timeoutMs)
{
    *link = BbLink();
    // A full frame is 8 + 1 + 254 = 263 bytes, below the ring size of 272.
    link->receiveFifo = std::make_unique<Fifo>(BbLink::ringSize, 1);
    link->sendFifo = std::make_unique<Fifo>(BbLink::ringSize, 1);
    // This must follow the reset of the whole link, which clears the time-out. The clock is
    // cleared as well, so BbLink_setClock belongs after BbLink_init.
    BbLink_setTimeout(link, timeoutMs);
    link->sendHeader[0] = BbLink::startByte;
    link->sendHeader[1] = 0xFF;
    link->sendHeader[2] = 0xFF;
    link->ackHeader[0] = BbLink::startByte;
    // Port 0 is free in the empty table: the service client takes it, so
    // that acknowledgement frames (ports 0 to 0) pass the header checks.
    BbLink_Client& service = link->service;
    service = BbLink_Client();
    service.link = link;
    // The service client's buffer and its table entry point into the link itself, so an
    // initialised link must stay at its address.
    service.receiveBuffer = link->serviceBuffer;
    service.receiveSize = BbLink::serviceBufferSize;
    link->clients[0] = &service;
    link->serviceInstalled = true;
}

void BbLink_destroy(BbLink* link)
{
    for (BbLink_Client*& client : link->clients) {
        if (client && !isServiceClient(link, client)) {
            // With its link cleared, a client can no longer send, and a later
            // BbLink_unregisterClient on it does nothing.
            client->link = nullptr;
            client = nullptr;
        }
    }
    link->served = nullptr;
    link->receiveClient = nullptr;
    link->sendState = Send_idle;
    link->receiveState = Receive_header;
    // Without rings, BbLink_process returns at once and BbLink_isIdle reports true.
    link->receiveFifo.reset();
    link->sendFifo.reset();
}

void BbLink_setTimeout(BbLink* link, std::int64_t timeoutMs)
{
    // Takes effect with the next deadline; those already set are stored as points in time and
    // stay.
    link->timeout = std::max<std::int64_t>(timeoutMs, 0);
}

void BbLink_setClock(BbLink* link, const BbClock* clock)
{
    // Only the pointer is kept, so the clock must outlive its use by the link. Deadlines already
    // set remain in the old clock's time.
    link->clock = clock;
}

std::int64_t BbLink_now(const BbLink* link)
{
    return (link->clock ? *link->clock : BbClock::program()).now();
}

std::int64_t BbLink_deadline(const BbLink* link)
{
    const std::int64_t now = BbLink_now(link);
    // Compares before adding, so the sum cannot overflow. At the largest value no clock reading is
    // greater, which means the time-out never expires.
    if (link->timeout > std::numeric_limits<std::int64_t>::max() - now)
        return std::numeric_limits<std::int64_t>::max();
    return now + link->timeout;
}

// --- Clients -------------------------------------------------------------------------------------

bool BbLink_registerClient(BbLink* link, BbLink_Client* client, std::uint8_t localPort, std::uint8_t remotePort,
                           std::uint8_t* receiveBuffer, std::uint32_t receiveSize)
{
    // Every refusal comes before any change, so a failed call leaves an earlier registration of
    // the client as it was.
    if (!link || !client || remotePort > 254 || localPort >= BbLink::portCount)
        return false;
    if ((localPort == 0 || remotePort == 0) && link->serviceInstalled)
        return false;
    // Registering the same client on the same port again succeeds but changes nothing: a different
    // buffer or remote port passed here is ignored.
    if (link->clients[localPort])
        return link->clients[localPort] == client;
    // This has to come before the client is cleared, because the old link and port are needed to
    // find its table entry.
    if (client->link)
        BbLink_unregisterClient(client);
    *client = BbLink_Client();
    client->link = link;
    client->localPort = localPort;
    client->remotePort = remotePort;
    client->receiveBuffer = receiveBuffer;
    // Without a buffer the size counts as 0, so only messages without data fit.
    client->receiveSize = receiveBuffer ? receiveSize : 0;
    link->clients[localPort] = client;
    return true;
}

void BbLink_unregisterClient(BbLink_Client* client)
{
    BbLink* link = client ? client->link : nullptr;
    if (!link || client->localPort >= BbLink::portCount)
        return;
    if (client->localPort == 0 && link->serviceInstalled)
        return;
    if (link->clients[client->localPort] == client)
        link->clients[client->localPort] = nullptr;
    // The link keeps no pointer to a client that may be gone after this.
    if (link->served == client)
        failMessage(link);
    // Catches a message that was queued but not yet served; failMessage has already cleared the
    // flag of a served one.
    if (client->sendWaiting) {
        client->sendWaiting = false;
        client->sendFailed = true;
    }
    if (link->receiveClient == client) {
        // As in dropFrame, the count is taken back only in the payload state. Payload bytes still
        // to come are then skipped by readHeader in search of a start byte.
        if (link->receiveState == Receive_payload)
            client->receivedCount -= std::uint32_t(link->receivePayloadRead);
        link->receiveClient = nullptr;
        link->payloadAwaited = false;
        link->receivePayloadRead = 0;
        if (link->receiveState != Receive_header)
            link->receiveState = Receive_header;
    }
    client->link = nullptr;
}

// --- Messages ------------------------------------------------------------------------------------

bool BbLink_prepareSend(BbLink_Client* client, std::uint16_t messageId, const std::uint8_t* data, std::uint32_t length)
{
    if (!client || client->sendWaiting || messageId < BbLink::firstMessageId)
        return false;
    // The total includes the 8-byte message header and must fit in 32 bits. A length of FFFFFFFA
    // hex would wrap to a total of 2; the largest allowed is FFFFFFF7.
    if (length > std::numeric_limits<std::uint32_t>::max() - BbLink::headerSize || (length > 0 && !data))
        return false;
    writeLe16(client->sendHeader, messageId);
    writeLe16(client->sendHeader + 2, 0);
    writeLe32(client->sendHeader + 4, length + BbLink::headerSize);
    // Only the pointer is stored. The data is read once for the checksum and again for the
    // payload, so a change in between makes the receiver reject the frame.
    client->sendData = data;
    return true;
}

bool BbLink_send(BbLink_Client* client)
{
    if (!client || client->sendWaiting || readLe16(client->sendHeader) < BbLink::firstMessageId)
        return false;
    // No link would ever serve an unregistered client: its waiting flag
    // would stay set and the message would vanish.
    if (!client->link || isServiceClient(client->link, client))
        return false;
    // A count of 0 makes BbLink_buildHeader open a new message. The prepared header is left as it
    // is, so the same message can be sent again without preparing it anew.
    client->sentCount = 0;
    client->sendFailed = false;
    client->sendWaiting = true;
    return true;
}

void BbLink_process(BbLink* link)
{
    if (!link->receiveFifo || !link->sendFifo)
        return;
    // Receiving comes first so that an answer read in this call can already move the send side in
    // the same call.
    receiveStep(link);
    sendStep(link);
}

bool BbLink_isIdle(const BbLink* link)
{
    if (!link->receiveFifo || !link->sendFifo)
        return true;
    // A partly read header does not count as work, since with an empty ring only new bytes can
    // complete it.
    if (link->sendState != Send_idle || link->served || link->ackWriting || link->pendingAckCode != BbLink::Ack_none
        || link->receiveState != Receive_header || link->receiveFifo->getCount() != 0
        || link->sendFifo->getCount() != 0)
        return false;
    for (const BbLink_Client* client : link->clients)
        if (client && client->sendWaiting)
            return false;
    return true;
}

bool BbLink_getMessage(BbLink_Client* client, std::uint16_t* messageId, const std::uint8_t** data,
                       std::uint32_t* length)
{
    if (!client || !client->receiveComplete)
        return false;
    if (messageId)
        *messageId = readLe16(client->receiveHeader);
    // This points into the client's own buffer, which later frames may overwrite once the message
    // is released.
    if (data)
        *data = client->receiveBuffer;
    // Cannot go below zero, because finishPayload never completes a message whose total is under
    // 8.
    if (length)
        *length = totalLength(client->receiveHeader) - BbLink::headerSize;
    return true;
}

void BbLink_releaseMessage(BbLink_Client* client)
{
    // Until this call, judgeHeader answers busy to frames for the client that pass its port and
    // size checks.
    if (client)
        client->receiveComplete = false;
}

// --- Frames --------------------------------------------------------------------------------------

void BbLink_buildHeader(BbLink* link)
{
    BbLink_Client* client = link->served;
    std::uint8_t* header = link->sendHeader;
    const std::uint32_t total = totalLength(client->sendHeader);
    const std::uint32_t start = client->sentCount;
    const std::uint32_t remaining = total - start;
    std::uint8_t length;
    std::uint8_t type;
    // With 600 data bytes the total is 608: a first frame of 254 from 0, a middle one of 254 from
    // 254, and a last one of 100 from 508. Exactly 254 remaining bytes still fit in a single or
    // last frame.
    if (remaining > std::uint32_t(BbLink::maxPayload)) {
        length = BbLink::maxPayload;
        type = start == 0 ? BbLink::Frame_first : BbLink::Frame_middle;
    } else {
        length = std::uint8_t(remaining);
        type = start == 0 ? BbLink::Frame_single : BbLink::Frame_last;
    }
    header[0] = BbLink::startByte;
    header[1] = client->localPort;
    header[2] = client->remotePort;
    header[3] = length;
    header[4] = type;
    header[5] = std::uint8_t(ownSequence << 2);
    // Clearing the code here keeps the same acknowledgement from also going out in a frame of its
    // own.
    if (link->pendingAckCode != BbLink::Ack_none) {
        setAck(header, link->pendingAckCode, link->pendingAckSequence);
        link->pendingAckCode = BbLink::Ack_none;
    }
    unsigned sum = 0;
    // The sum covers exactly the bytes that writePayload will send, across the border between
    // message header and data.
    std::uint32_t offset = start;
    const std::uint32_t end = start + length;
    for (; offset < end && offset < BbLink::headerSize; ++offset)
        sum += client->sendHeader[offset];
    for (; offset < end; ++offset)
        sum += client->sendData[offset - BbLink::headerSize];
    header[6] = std::uint8_t(0x100 - (sum & 0xFF));
    // Covers bytes 0 to 6, so it must come after the acknowledgement and the payload checksum are
    // in place.
    header[7] = headerChecksum(header);
    link->sendHeaderWritten = 0;
    link->sendPayloadWritten = 0;
    // Answers to the previous frame must not be taken for answers to this one.
    link->sendAck = BbLink::Ack_none;
    link->sendFinalAck = BbLink::Ack_none;
}

bool BbLink_buildAck(BbLink* link)
{
    if (link->pendingAckCode == BbLink::Ack_none)
        return false;
    // A separate buffer leaves sendHeader intact, which may still have to be repeated or matched
    // against an answer.
    std::uint8_t* header = link->ackHeader;
    header[0] = BbLink::startByte;
    header[1] = 0;
    header[2] = 0;
    header[3] = 0;
    header[4] = BbLink::Frame_ack;
    header[5] = std::uint8_t(ownSequence << 2);
    // For code 4 and sequence 1 this yields 60 hex in byte 4 and leaves 04 in byte 5, making the
    // frame DE 00 00 00 60 04 00 43.
    setAck(header, link->pendingAckCode, link->pendingAckSequence);
    link->pendingAckCode = BbLink::Ack_none;
    header[6] = 0;
    header[7] = headerChecksum(header);
    return true;
}
