/*
 * Replaces global allocation functions and pthread_mutex_lock with versions that add to
 * thread-local counters while actif is set, then hand over to the C library. The constructor of
 * CompteurAllocations zeroes the counters and starts the count, and its destructor stops it. This
 * state belongs to the thread, not to the object, so an instance must be read and destroyed on the
 * thread that made it, and two must not overlap there.
 */
#include "CompteurAllocations.h"

#include <cstdlib>
#include <dlfcn.h>
#include <new>
#include <pthread.h>

namespace
{
    // Thread-local, so that other threads (JUCE's, the host's) never disturb a count.
    thread_local bool actif = false;
    thread_local std::size_t nombreAllocations = 0;
    thread_local std::size_t nombreVerrous = 0;

    void* allouer (std::size_t taille)
    {
        if (actif)
            ++nombreAllocations;

        // malloc may return null for zero bytes, which would pass for a failure here.
        if (void* p = std::malloc (taille == 0 ? 1 : taille))
            return p;

        throw std::bad_alloc();
    }

    void* allouerAligne (std::size_t taille, std::align_val_t alignement)
    {
        if (actif)
            ++nombreAllocations;

        const auto a = static_cast<std::size_t> (alignement);
        // aligned_alloc wants a multiple of the alignment: 100 bytes aligned to 64 become 128, and
        // zero becomes one full unit.
        const auto arrondie = (taille + a - 1) / a * a;

        if (void* p = std::aligned_alloc (a, arrondie == 0 ? a : arrondie))
            return p;

        throw std::bad_alloc();
    }
}

namespace essais
{
CompteurAllocations::CompteurAllocations()
{
    nombreAllocations = 0;
    nombreVerrous = 0;
    actif = true;
}

CompteurAllocations::~CompteurAllocations() { actif = false; }

std::size_t CompteurAllocations::allocations() const noexcept { return nombreAllocations; }
std::size_t CompteurAllocations::verrous() const noexcept { return nombreVerrous; }
}

void* operator new (std::size_t taille) { return allouer (taille); }
void* operator new[] (std::size_t taille) { return allouer (taille); }
void* operator new (std::size_t taille, const std::nothrow_t&) noexcept
{
    // An exception leaving a noexcept function would end the program.
    try { return allouer (taille); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t taille, const std::nothrow_t&) noexcept
{
    try { return allouer (taille); } catch (...) { return nullptr; }
}
void* operator new (std::size_t taille, std::align_val_t a) { return allouerAligne (taille, a); }
void* operator new[] (std::size_t taille, std::align_val_t a) { return allouerAligne (taille, a); }

void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
// free takes memory from aligned_alloc as well as from malloc, so the aligned forms need nothing
// more.
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

// Counts the locks the calling thread takes, then forwards to the C library.
extern "C" int pthread_mutex_lock (pthread_mutex_t* m)
{
    using Fonction = int (*) (pthread_mutex_t*);
    // RTLD_NEXT finds the next definition after this one; a plain call would come back here
    // without end.
    static const auto reelle = reinterpret_cast<Fonction> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));

    if (actif)
        ++nombreVerrous;

    return reelle (m);
}
