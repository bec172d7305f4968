#include "QvXmlStore_Slab.h"

#include "QvRecycledMemory.h"

#include <atomic>
#include <new>

namespace {

// Each object is preceded by a pointer to its block (null for an object that
// has a heap block of its own). A block counts the objects in it that are
// still alive, plus a large bias while a thread still places objects in it,
// so that it never drops to zero before it is full; the thread takes back
// what it did not hand out when it moves on to a new block.
struct Block
{
    std::atomic<long long> references;
};

constexpr std::size_t blockSize = 16 * 1024;
constexpr std::size_t headerSize = sizeof(Block*);
constexpr std::size_t alignment = 8; // the store's classes hold pointers, nothing wider
// Bigger objects get a heap block each; the store's classes are far smaller.
constexpr std::size_t largestShared = 512;
constexpr long long filling = 1LL << 48;

static_assert(headerSize % alignment == 0, "objects stay aligned after their header");

constexpr std::size_t roundedUp(std::size_t size)
{
    return (size + alignment - 1) / alignment * alignment;
}

constexpr std::size_t firstObject = roundedUp(sizeof(Block));

// The block the thread is filling. Plain data, so that it stays usable to
// the very end of the thread: objects made in other thread-local
// destructors after the clean-up below has run get heap blocks of their own.
struct Filling
{
    Block* block;
    char* cursor;
    char* end;
    long long handedOut;
    bool cleanupArmed;
    bool closed;
};
KAVRIO_STATIC_TLS thread_local Filling current = {nullptr, nullptr, nullptr, 0, false, false};

void freeBlock(Block* block)
{
    KAVRIO_UNPOISON(block, blockSize);
    block->~Block();
    ::operator delete(block);
}

// The thread stops placing objects in its block; the block goes when its
// objects are all gone, maybe at once.
void retireCurrent()
{
    Block* block = current.block;
    if (!block)
        return;
    current.block = nullptr;
    current.cursor = current.end = nullptr;
    if (block->references.fetch_sub(filling - current.handedOut, std::memory_order_acq_rel)
        == filling - current.handedOut)
        freeBlock(block);
    current.handedOut = 0;
}

struct FillingCleanup
{
    ~FillingCleanup()
    {
        current.closed = true;
        retireCurrent();
    }
    bool armed = false;
};
thread_local FillingCleanup fillingCleanup;

void startBlock()
{
    if (!current.cleanupArmed) {
        // The first use of the clean-up object registers its destructor
        // for the end of this thread.
        fillingCleanup.armed = true;
        current.cleanupArmed = true;
    }
    retireCurrent();
    void* memory = ::operator new(blockSize);
    auto* block = new (memory) Block{{filling}};
    char* base = static_cast<char*>(memory);
    current.block = block;
    current.cursor = base + firstObject;
    current.end = base + blockSize;
    current.handedOut = 0;
    // Until it is handed out, the rest of the block is out of bounds.
    KAVRIO_POISON(current.cursor, std::size_t(current.end - current.cursor));
}

} // namespace

void* QvXmlStore_Slab::allocate(std::size_t size)
{
    const std::size_t needed = headerSize + roundedUp(size);
    if (size > largestShared || current.closed) {
        char* memory = static_cast<char*>(::operator new(needed));
        *reinterpret_cast<Block**>(memory) = nullptr;
        return memory + headerSize;
    }
    if (!current.block || std::size_t(current.end - current.cursor) < needed)
        startBlock();
    char* memory = current.cursor;
    current.cursor += needed;
    ++current.handedOut;
    KAVRIO_UNPOISON(memory, needed);
    *reinterpret_cast<Block**>(memory) = current.block;
    return memory + headerSize;
}

void QvXmlStore_Slab::release(void* object, std::size_t size)
{
    if (!object)
        return;
    char* memory = static_cast<char*>(object) - headerSize;
    // Under the address sanitizer a deleted object is poisoned, header
    // included: deleting it twice is reported here, using it after delete
    // wherever that happens.
    Block* block = *reinterpret_cast<Block**>(memory);
    if (!block) {
        ::operator delete(memory);
        return;
    }
    KAVRIO_POISON(memory, headerSize + roundedUp(size));
    if (block->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        freeBlock(block);
}
