#include "Fifo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <random>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
using Clock = std::chrono::steady_clock;

Bytes pattern(int length, int first)
{
    Bytes bytes(size_t(std::max(length, 0)));
    for (int i = 0; i < length; ++i)
        bytes[size_t(i)] = static_cast<unsigned char>(first + i);
    return bytes;
}

// Bytes stored, seen through next() so that nothing is consumed.
int stored(Fifo& fifo, int capacity)
{
    Bytes peek(size_t(capacity) + 1);
    return capacity + 1 - fifo.next(peek.data(), capacity + 1);
}

long long millisSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// A blocked buffer must show as a failure, not as a test program that never
// ends: give up loudly instead of waiting for the thread forever.
template <typename T>
T finish(std::future<T>& result, const char* what)
{
    if (result.wait_for(std::chrono::seconds(240)) != std::future_status::ready) {
        std::fprintf(stderr, "%s did not finish: the buffer hangs\n", what);
        std::fflush(stderr);
        std::abort();
    }
    return result.get();
}

// Returns once `waits` (a wait count of the buffer) reaches `count`: the call
// on the other thread has set what it waits for. A minute without it is a
// hang, not a slow machine.
template <typename Waits>
void untilWaiting(Waits waits, int count, const char* what)
{
    const Clock::time_point start = Clock::now();
    while (waits() < count) {
        if (millisSince(start) > 60000) {
            std::fprintf(stderr, "%s never began to wait\n", what);
            std::fflush(stderr);
            std::abort();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// --- one call against a prepared buffer ------------------------------------

struct TransferCase
{
    const char* name;
    int size;
    int granularity;
    int storedBefore;
    bool isRead;
    int bytes;
    int timeoutMs;
    int notMoved;
    int storedAfter;
};

class FifoTransfer : public ::testing::TestWithParam<TransferCase>
{
};

TEST_P(FifoTransfer, MovesWholeElementsOnly)
{
    const TransferCase& c = GetParam();
    Fifo fifo(c.size, c.granularity);
    const Bytes before = pattern(c.storedBefore, 0);
    ASSERT_EQ(fifo.write(before.data(), c.storedBefore, 0), 0);

    Bytes data = c.isRead ? Bytes(size_t(c.bytes) + 1, 0xEE) : pattern(c.bytes, 100);
    auto call = std::async(std::launch::async, [&] {
        return c.isRead ? fifo.read(data.data(), c.bytes, c.timeoutMs)
                        : fifo.write(data.data(), c.bytes, c.timeoutMs);
    });
    EXPECT_EQ(finish(call, c.name), c.notMoved);
    EXPECT_EQ(stored(fifo, c.size), c.storedAfter);

    // Order and contents: what was read is the head of what was stored, and
    // what stays is the rest (plus what was written).
    const int moved = c.bytes - c.notMoved;
    Bytes expectedRest;
    if (c.isRead) {
        EXPECT_TRUE(std::equal(data.begin(), data.begin() + moved, before.begin()));
        EXPECT_EQ(data[size_t(moved)], 0xEE) << "wrote past the bytes it reports";
        expectedRest.assign(before.begin() + moved, before.end());
    } else {
        expectedRest = before;
        expectedRest.insert(expectedRest.end(), data.begin(), data.begin() + moved);
    }
    Bytes rest(expectedRest.size());
    EXPECT_EQ(fifo.read(rest.data(), int(rest.size()), 0), 0);
    EXPECT_EQ(rest, expectedRest);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FifoTransfer,
    ::testing::Values(
        TransferCase{"ReadNothing", 16, 4, 8, true, 0, -1, 0, 8},
        TransferCase{"ReadWhatIsThere", 16, 4, 4, true, 8, 0, 4, 0},
        TransferCase{"ReadAllWithoutWaiting", 16, 4, 12, true, 12, -1, 0, 0},
        TransferCase{"ReadPartialElementBack", 16, 4, 8, true, 6, -1, 2, 4},
        TransferCase{"ReadBelowOneElement", 16, 4, 8, true, 3, -1, 3, 8},
        TransferCase{"ReadByteWise", 16, 1, 5, true, 7, 0, 2, 0},
        TransferCase{"ReadMoreThanSize", 16, 4, 8, true, 40, 20, 32, 0},
        TransferCase{"WriteBeyondSize", 16, 4, 0, false, 20, 0, 4, 16},
        TransferCase{"WritePartialElementBack", 16, 4, 0, false, 10, -1, 2, 8},
        TransferCase{"WriteBelowOneElement", 16, 4, 12, false, 2, -1, 2, 12},
        TransferCase{"WriteIntoFull", 16, 4, 16, false, 4, 0, 4, 16},
        TransferCase{"SizeNotWholeElements", 10, 4, 0, false, 12, 0, 4, 8},
        TransferCase{"SmallerThanOneElement", 3, 4, 0, false, 4, -1, 4, 0},
        TransferCase{"GranularityZeroMeansBytes", 8, 0, 0, false, 3, 0, 0, 3}),
    [](const ::testing::TestParamInfo<TransferCase>& info) { return info.param.name; });

// --- time-outs with a second thread ----------------------------------------

struct TimeoutCase
{
    const char* name;
    bool isRead;
    int timeoutMs;
    int peerBytes; // moved by the other side 20 ms after the call began to wait
    int notMoved;
    int storedAfter;
    int minElapsedMs;
};

class FifoTimeout : public ::testing::TestWithParam<TimeoutCase>
{
};

// The buffer starts empty for a read and full for a write; the peer then
// writes or reads `peerBytes`, only once the call waits: had the peer come
// first, the call would have found part of what it asked for and waited for
// the rest.
TEST_P(FifoTimeout, BoundsTheWholeCall)
{
    const TimeoutCase& c = GetParam();
    constexpr int size = 16;
    Fifo fifo(size, 4);
    Bytes data = pattern(size, 0);
    if (!c.isRead) {
        ASSERT_EQ(fifo.write(data.data(), size, 0), 0);
    }

    const Clock::time_point start = Clock::now();
    auto call = std::async(std::launch::async, [&] {
        return c.isRead ? fifo.read(data.data(), size, c.timeoutMs)
                        : fifo.write(data.data(), size, c.timeoutMs);
    });
    auto peer = std::async(std::launch::async, [&] {
        if (c.peerBytes == 0)
            return 0;
        if (c.isRead)
            untilWaiting([&] { return fifo.readWaits(); }, 1, c.name);
        else
            untilWaiting([&] { return fifo.writeWaits(); }, 1, c.name);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Bytes own = pattern(c.peerBytes, 50);
        return c.isRead ? fifo.write(own.data(), c.peerBytes, -1)
                        : fifo.read(own.data(), c.peerBytes, -1);
    });
    EXPECT_EQ(finish(call, c.name), c.notMoved);
    const long long elapsed = millisSince(start);
    EXPECT_EQ(finish(peer, "peer"), 0);
    EXPECT_EQ(stored(fifo, size), c.storedAfter);
    EXPECT_GE(elapsed, c.minElapsedMs);
    if (c.timeoutMs == 0) {
        EXPECT_EQ(c.isRead ? fifo.readWaits() : fifo.writeWaits(), 0);
    }
    if (c.timeoutMs > 1000) {
        EXPECT_LT(elapsed, c.timeoutMs) << "woke on the time-out, not on the data";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FifoTimeout,
    ::testing::Values(
        TimeoutCase{"ReadZeroNeverWaits", true, 0, 0, 16, 0, 0},
        TimeoutCase{"ReadPositiveExpires", true, 50, 0, 16, 0, 45},
        // A waiting call is woken only when all it asked for can move; what
        // came meanwhile stays stored for the next call.
        TimeoutCase{"ReadPositiveExpiresOnPart", true, 300, 8, 16, 8, 270},
        TimeoutCase{"ReadPositiveWokenByData", true, 30000, 16, 0, 0, 15},
        TimeoutCase{"ReadNegativeWaitsForAll", true, -1, 16, 0, 0, 15},
        TimeoutCase{"WriteZeroNeverWaits", false, 0, 0, 16, 16, 0},
        TimeoutCase{"WritePositiveExpires", false, 50, 0, 16, 16, 45},
        TimeoutCase{"WritePositiveExpiresOnPart", false, 300, 8, 16, 8, 270},
        TimeoutCase{"WritePositiveWokenByRoom", false, 30000, 16, 0, 16, 15},
        TimeoutCase{"WriteNegativeWaitsForAll", false, -1, 16, 0, 16, 15}),
    [](const ::testing::TestParamInfo<TimeoutCase>& info) { return info.param.name; });

// A reader waiting for more than the buffer holds at once is woken when the
// buffer is full, also when its size is not a whole number of elements.
TEST(Fifo, LongTransferThroughSmallBufferCompletes)
{
    for (const int size : {16, 10}) {
        Fifo fifo(size, 4);
        const Bytes sent = pattern(400, 0);
        Bytes received(sent.size());
        auto reader = std::async(std::launch::async,
                                 [&] { return fifo.read(received.data(), 400, -1); });
        auto writer = std::async(std::launch::async,
                                 [&] { return fifo.write(sent.data(), 400, -1); });
        EXPECT_EQ(finish(writer, "writer"), 0) << size;
        EXPECT_EQ(finish(reader, "reader"), 0) << size;
        EXPECT_EQ(received, sent) << size;
    }
}

// --- positions --------------------------------------------------------------

// With 8-byte steps through 12 bytes of storage the data wraps at every
// possible offset; next() shows exactly what the following read takes.
TEST(Fifo, WrapsAroundInOrderAndNextPeeksWithoutConsuming)
{
    Fifo fifo(12, 4);
    for (int round = 0; round < 6; ++round) {
        const Bytes sent = pattern(8, round * 8);
        ASSERT_EQ(fifo.write(sent.data(), 8, 0), 0) << round;

        Bytes peek(8), again(8), got(8);
        EXPECT_EQ(fifo.next(peek.data(), 8), 0) << round;
        EXPECT_EQ(fifo.next(again.data(), 8), 0) << round;
        EXPECT_EQ(peek, sent) << round;
        EXPECT_EQ(again, sent) << round;

        ASSERT_EQ(fifo.read(got.data(), 8, 0), 0) << round;
        EXPECT_EQ(got, sent) << round;
    }
}

TEST(Fifo, NextCopiesOnlyStoredWholeElements)
{
    Fifo fifo(16, 4);
    Bytes peek(16, 0xEE);
    EXPECT_EQ(fifo.next(peek.data(), 8), 8) << "empty buffer";

    const Bytes sent = pattern(8, 1);
    ASSERT_EQ(fifo.write(sent.data(), 8, 0), 0);
    EXPECT_EQ(fifo.next(peek.data(), 14), 6);
    EXPECT_TRUE(std::equal(sent.begin(), sent.end(), peek.begin()));
    EXPECT_EQ(peek[8], 0xEE);
    EXPECT_EQ(fifo.next(peek.data(), 7), 3) << "only one whole element fits";
    EXPECT_EQ(stored(fifo, 16), 8);
}

// A writer blocked on a full buffer is woken by empty() and starts afresh at
// the beginning of the storage; the reader gets exactly the new bytes.
TEST(Fifo, EmptyWakesBlockedWriter)
{
    Fifo fifo(16, 4);
    Bytes scratch(16);
    // Move both positions away from 0 first, so a writer that kept its old
    // position across empty() would show.
    ASSERT_EQ(fifo.write(scratch.data(), 4, 0), 0);
    ASSERT_EQ(fifo.read(scratch.data(), 4, 0), 0);
    ASSERT_EQ(fifo.write(scratch.data(), 16, 0), 0);

    const Bytes sent = pattern(8, 200);
    auto writer = std::async(std::launch::async, [&] { return fifo.write(sent.data(), 8, -1); });
    untilWaiting([&] { return fifo.writeWaits(); }, 1, "writer into a full buffer");
    // Nothing reads: only empty() can let it go on.
    EXPECT_EQ(writer.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    fifo.empty();
    EXPECT_EQ(finish(writer, "writer after empty"), 0);

    Bytes got(16, 0);
    EXPECT_EQ(fifo.read(got.data(), 16, 0), 8);
    EXPECT_TRUE(std::equal(sent.begin(), sent.end(), got.begin()));
    EXPECT_EQ(stored(fifo, 16), 0);
}

// --- two threads ------------------------------------------------------------

// Stream word i is a hash of i, so both sides know it without sharing.
std::uint32_t streamWord(std::uint32_t index)
{
    std::uint32_t x = index * 0x9E3779B9u + 0x7F4A7C15u;
    x ^= x >> 16;
    x *= 0x85EBCA6Bu;
    x ^= x >> 13;
    return x;
}

// Order-sensitive checksum over 32-bit words.
std::uint64_t addToChecksum(std::uint64_t sum, std::uint32_t word)
{
    return (sum ^ word) * 0x100000001B3ull;
}

TEST(Fifo, TwoThreadsMoveStreamIntact)
{
    constexpr int size = 6000;
    constexpr int granularity = 4;
    constexpr std::int64_t total = 64ll * 1024 * 1024;
    constexpr int timeouts[] = {-1, 0, 2};
    Fifo fifo(size, granularity);

    auto writer = std::async(std::launch::async, [&] {
        std::mt19937 random(1);
        std::uniform_int_distribution<int> words(1, 3 * size / 2 / granularity);
        Bytes chunk(size_t(size) * 2);
        std::uint64_t checksum = 0;
        std::uint32_t index = 0;
        std::int64_t sent = 0;
        while (sent < total) {
            const int length = int(std::min<std::int64_t>(words(random) * granularity, total - sent));
            for (int at = 0; at < length; at += 4, ++index) {
                const std::uint32_t word = streamWord(index);
                std::memcpy(chunk.data() + at, &word, 4);
                checksum = addToChecksum(checksum, word);
            }
            int done = 0;
            while (done < length)
                done = length - fifo.write(chunk.data() + done, length - done,
                                           timeouts[random() % 3]);
            sent += length;
        }
        return checksum;
    });

    auto reader = std::async(std::launch::async, [&] {
        std::mt19937 random(2);
        std::uniform_int_distribution<int> words(1, 3 * size / 2 / granularity);
        Bytes chunk(size_t(size) * 2), peek(size_t(size) * 2);
        std::uint64_t checksum = 0;
        std::int64_t received = 0;
        int peekMismatches = 0;
        while (received < total) {
            const int length = int(std::min<std::int64_t>(words(random) * granularity,
                                                          total - received));
            // Now and then look ahead: whatever next() shows must be the
            // head of what the read then returns.
            const bool peeking = random() % 8 == 0;
            const int peeked = peeking ? length - fifo.next(peek.data(), length) : 0;
            int done = 0;
            while (done < length)
                done = length - fifo.read(chunk.data() + done, length - done,
                                          timeouts[random() % 3]);
            if (peeked > 0 && std::memcmp(peek.data(), chunk.data(), size_t(peeked)) != 0)
                ++peekMismatches;
            for (int at = 0; at < length; at += 4) {
                std::uint32_t word;
                std::memcpy(&word, chunk.data() + at, 4);
                checksum = addToChecksum(checksum, word);
            }
            received += length;
        }
        EXPECT_EQ(peekMismatches, 0);
        return checksum;
    });

    const std::uint64_t sentSum = finish(writer, "stress writer");
    const std::uint64_t receivedSum = finish(reader, "stress reader");
    EXPECT_EQ(receivedSum, sentSum);
    EXPECT_EQ(stored(fifo, size), 0);
}

} // namespace
