#pragma once

#include <cstddef>

namespace essais
{
/** Counts heap allocations and mutex locks made by the calling thread while
    an instance is alive. The test binary replaces the global operator new and
    interposes pthread_mutex_lock to feed it.
*/
class CompteurAllocations
{
public:
    CompteurAllocations();
    ~CompteurAllocations();

    std::size_t allocations() const noexcept;
    std::size_t verrous() const noexcept;

    CompteurAllocations (const CompteurAllocations&) = delete;
    CompteurAllocations& operator= (const CompteurAllocations&) = delete;
};
}
