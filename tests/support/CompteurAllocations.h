#pragma once

#include <cstddef>

namespace essais
{
/** Counts what the calling thread does, while an instance is alive, that a
    real-time thread must not: calls into the heap, and calls that can block
    or give the processor away. Other threads are never counted.

    The test binary feeds it by replacing every allocation entry point (the C
    allocator and every form of operator new and delete; under a sanitizer,
    through the sanitizer's allocator hooks) and by interposing the C
    library's locks, waits, sleeps and yields, futex waits included.
*/
class CompteurAllocations
{
public:
    CompteurAllocations();
    ~CompteurAllocations();

    /** malloc, calloc, realloc, free (of a pointer), the aligned forms, new, delete. */
    std::size_t allocations() const noexcept;

    /** Mutex, read-write and spin locks (tried or not), semaphore and
        condition waits, joins, sleeps, yields, futex waits. */
    std::size_t verrous() const noexcept;

    /** The entry point of the first call of each kind, for a failure to
        name; empty while there was none. */
    const char* premiereAllocation() const noexcept;
    const char* premierVerrou() const noexcept;

    CompteurAllocations (const CompteurAllocations&) = delete;
    CompteurAllocations& operator= (const CompteurAllocations&) = delete;
};
}
