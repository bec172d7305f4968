#ifndef BENCHHEAP_H
#define BENCHHEAP_H

#include <benchmark/benchmark.h>

#include <cstdlib>

// glibc defers part of the work of freeing many small blocks until the next
// large allocation, whoever makes it. Making one between the measured parts
// leaves each part with its own cost, instead of handing the cost of one
// part's freed memory to the part measured after it.
inline void benchSettleHeap()
{
    void* block = std::malloc(256 * 1024);
    benchmark::DoNotOptimize(block);
    std::free(block);
}

#endif // BENCHHEAP_H
