#ifndef FUZZHARNESS_H
#define FUZZHARNESS_H

#include "PluginManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// What the fuzz targets share: the reader of an input and the end, at exit,
// of the objects a target keeps from one input to the next.

// The input, read from the front; zeros once it is used up, so that a
// target can read as much as it likes from a short input.
struct FuzzInput
{
    const uint8_t* data;
    size_t size;

    uint8_t next()
    {
        if (size == 0)
            return 0;
        --size;
        return *data++;
    }

    // Two bytes, the low one first.
    uint16_t next16()
    {
        const uint8_t low = next();
        return uint16_t(low | next() << 8);
    }
};

// Deletes the target's world at exit, then unloads the plug-ins, both before
// the exit's leak check. Called after the first project load where there is
// one: the plug-in table that load makes must outlive this handler.
template <typename World>
void deleteAtExit(World*& world)
{
    static World** kept = nullptr;
    kept = &world;
    std::atexit([] {
        delete *kept;
        *kept = nullptr;
        PluginManager::unloadAll();
    });
}

#endif // FUZZHARNESS_H
