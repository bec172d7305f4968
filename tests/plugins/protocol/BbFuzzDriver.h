#ifndef BBFUZZDRIVER_H
#define BBFUZZDRIVER_H

#include <QString>

#include <cstdint>
#include <functional>

// Drives one Bb link engine on a driven clock with hostile input: frames
// with random fields and fixed-up checksums, cut short, split and mixed with
// stray bytes, start bytes and markers, plus raw bytes; the engine's own
// clients send meanwhile and collect at random. Every choice is read from
// `next` (a random generator in the tests, the fuzzer's input in the
// libFuzzer harness), so a run is reproducible.
//
// It checks what must hold whatever arrives: no message longer than its
// client's buffer is delivered, every message keeps its length within the
// total it announced, the engine drains its receive ring (it never hangs)
// and ends in a valid state. Buffers are heap blocks of their exact size, so
// a write past one is caught by the address sanitiser.
class BbFuzzDriver
{
public:
    // Returns a byte; the driver stops once `exhausted` says so.
    BbFuzzDriver(std::function<std::uint8_t()> next, std::function<bool()> exhausted);

    // At most `maxOperations` steps of input; false with a reason on a
    // violation.
    bool run(int maxOperations, QString* failure);

    // Statistics of the runs so far.
    long long bytesFed = 0;
    long long messagesDelivered = 0;

private:
    std::function<std::uint8_t()> next;
    std::function<bool()> exhausted;
};

#endif // BBFUZZDRIVER_H
