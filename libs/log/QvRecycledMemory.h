#ifndef QVRECYCLEDMEMORY_H
#define QVRECYCLEDMEMORY_H

// Marks for code that hands out and takes back memory of its own (signal
// record stores, XML node blocks).

// Under the address sanitizer, memory that is not handed out is poisoned, so
// that a use after it was given back is still reported; elsewhere the marks
// cost nothing.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define KAVRIO_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define KAVRIO_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define KAVRIO_POISON(address, size) static_cast<void>(address), static_cast<void>(size)
#define KAVRIO_UNPOISON(address, size) static_cast<void>(address), static_cast<void>(size)
#endif

// The libraries are loaded with the program (plug-ins load after them), so
// their thread-local data fits the static TLS block: reached straight from
// the thread pointer, without a look-up call on every use.
#if defined(__GNUC__)
#define KAVRIO_STATIC_TLS __attribute__((tls_model("initial-exec")))
#else
#define KAVRIO_STATIC_TLS
#endif

#endif // QVRECYCLEDMEMORY_H
