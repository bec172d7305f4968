#ifndef BBLINK_CLIENT_H
#define BBLINK_CLIENT_H

#include <cstdint>

struct BbLink;

// One port-addressed end point of a Bb link: the message it sends (header,
// the caller's data, progress) and the message it receives into its owner's
// buffer. The link serves it while it is registered; the BbLink_* operations
// are the only ones that change it.
struct BbLink_Client
{
    // The engine the client is registered with; null while it is not.
    BbLink* link = nullptr;
    std::uint8_t localPort = 0;
    std::uint8_t remotePort = 0;

    // --- Sending ---------------------------------------------------------------
    // A message waits to be sent (set by BbLink_send, cleared when its last
    // frame is acknowledged or it fails).
    bool sendWaiting = false;
    bool sendFailed = false;
    // Message id, reserved 0, total length (8 + data bytes), little-endian.
    std::uint8_t sendHeader[8] = {};
    // The caller's data; it must stay valid until the message is done.
    const std::uint8_t* sendData = nullptr;
    // Message bytes sent so far, the 8-byte header included.
    std::uint32_t sentCount = 0;

    // --- Receiving ---------------------------------------------------------------
    // A whole message waits to be collected (BbLink_getMessage).
    bool receiveComplete = false;
    // A first segment has been taken and its message is not whole yet:
    // only then may middle and last segments follow.
    bool receiveSegmented = false;
    std::uint8_t receiveHeader[8] = {};
    // The owner's buffer for the data bytes of a message.
    std::uint8_t* receiveBuffer = nullptr;
    std::uint32_t receiveSize = 0;
    // Message bytes received so far, the 8-byte header included.
    std::uint32_t receivedCount = 0;
};

#endif // BBLINK_CLIENT_H
