#include "CompteurAllocations.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <linux/futex.h>
#include <new>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <sys/syscall.h>
#include <unistd.h>

// A sanitizer brings its own allocator, and its malloc interceptors must stay
// in place: defining malloc here would take the heap away from it. It calls
// hooks for every allocation and release instead.
#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
 #define ORVANEL_TAS_DU_SANITIZER 1
#elif defined (__has_feature)
 #if __has_feature (address_sanitizer) || __has_feature (thread_sanitizer) || __has_feature (memory_sanitizer)
  #define ORVANEL_TAS_DU_SANITIZER 1
 #endif
#endif

#if ORVANEL_TAS_DU_SANITIZER
 #include <sanitizer/allocator_interface.h>
#endif

namespace
{
    // Thread-local, so that other threads (JUCE's, the host's) never disturb
    // a count. Constant-initialised in the executable: reading them never
    // allocates, which the allocator's own entry points rely on.
    thread_local bool actif = false;
    thread_local std::size_t nombreAllocations = 0;
    thread_local std::size_t nombreVerrous = 0;
    thread_local const char* nomPremiereAllocation = nullptr;
    thread_local const char* nomPremierVerrou = nullptr;

    inline void compterAllocation (const char* quoi) noexcept
    {
        if (actif && nombreAllocations++ == 0)
            nomPremiereAllocation = quoi;
    }

    inline void compterVerrou (const char* quoi) noexcept
    {
        if (actif && nombreVerrous++ == 0)
            nomPremierVerrou = quoi;
    }

    /** The C library's own definition of an interposed function. Looked up
        once, without a static guard: libstdc++'s guards wait through
        syscall(), which is interposed too. Two threads racing here store the
        same pointer. */
    struct Suivante
    {
        const char* nom;
        const char* version; // glibc's default version, where older ones remain
        std::atomic<void*> adresse {};

        void* resoudre() noexcept
        {
            void* f = adresse.load (std::memory_order_acquire);

            if (f == nullptr)
            {
                if (version != nullptr)
                    f = dlvsym (RTLD_NEXT, nom, version);

                if (f == nullptr)
                    f = dlsym (RTLD_NEXT, nom);

                if (f == nullptr)
                    std::abort();

                adresse.store (f, std::memory_order_release);
            }

            return f;
        }
    };
}

//==============================================================================
// Locks, waits, sleeps and yields. pthread_cond_wait and _timedwait keep the
// version from before the condition variable's rewrite alongside the default
// one, and a plain dlsym may hand back the old one.
#define ORVANEL_ATTENTES(X) \
    X (pthread_mutex_lock,          nullptr,       int,      noexcept, (pthread_mutex_t* m), (m)) \
    X (pthread_mutex_trylock,       nullptr,       int,      noexcept, (pthread_mutex_t* m), (m)) \
    X (pthread_mutex_timedlock,     nullptr,       int,      noexcept, (pthread_mutex_t* m, const timespec* t), (m, t)) \
    X (pthread_mutex_clocklock,     nullptr,       int,      noexcept, (pthread_mutex_t* m, clockid_t h, const timespec* t), (m, h, t)) \
    X (pthread_rwlock_rdlock,       nullptr,       int,      noexcept, (pthread_rwlock_t* v), (v)) \
    X (pthread_rwlock_wrlock,       nullptr,       int,      noexcept, (pthread_rwlock_t* v), (v)) \
    X (pthread_rwlock_tryrdlock,    nullptr,       int,      noexcept, (pthread_rwlock_t* v), (v)) \
    X (pthread_rwlock_trywrlock,    nullptr,       int,      noexcept, (pthread_rwlock_t* v), (v)) \
    X (pthread_rwlock_timedrdlock,  nullptr,       int,      noexcept, (pthread_rwlock_t* v, const timespec* t), (v, t)) \
    X (pthread_rwlock_timedwrlock,  nullptr,       int,      noexcept, (pthread_rwlock_t* v, const timespec* t), (v, t)) \
    X (pthread_rwlock_clockrdlock,  nullptr,       int,      noexcept, (pthread_rwlock_t* v, clockid_t h, const timespec* t), (v, h, t)) \
    X (pthread_rwlock_clockwrlock,  nullptr,       int,      noexcept, (pthread_rwlock_t* v, clockid_t h, const timespec* t), (v, h, t)) \
    X (pthread_spin_lock,           nullptr,       int,      noexcept, (pthread_spinlock_t* s), (s)) \
    X (pthread_spin_trylock,        nullptr,       int,      noexcept, (pthread_spinlock_t* s), (s)) \
    X (pthread_cond_wait,           "GLIBC_2.3.2", int,      ,         (pthread_cond_t* c, pthread_mutex_t* m), (c, m)) \
    X (pthread_cond_timedwait,      "GLIBC_2.3.2", int,      ,         (pthread_cond_t* c, pthread_mutex_t* m, const timespec* t), (c, m, t)) \
    X (pthread_cond_clockwait,      nullptr,       int,      ,         (pthread_cond_t* c, pthread_mutex_t* m, clockid_t h, const timespec* t), (c, m, h, t)) \
    X (pthread_join,                nullptr,       int,      ,         (pthread_t f, void** r), (f, r)) \
    X (sem_wait,                    nullptr,       int,      ,         (sem_t* s), (s)) \
    X (sem_trywait,                 nullptr,       int,      noexcept, (sem_t* s), (s)) \
    X (sem_timedwait,               nullptr,       int,      ,         (sem_t* s, const timespec* t), (s, t)) \
    X (sem_clockwait,               nullptr,       int,      ,         (sem_t* s, clockid_t h, const timespec* t), (s, h, t)) \
    X (nanosleep,                   nullptr,       int,      ,         (const timespec* d, timespec* r), (d, r)) \
    X (clock_nanosleep,             nullptr,       int,      ,         (clockid_t h, int o, const timespec* d, timespec* r), (h, o, d, r)) \
    X (usleep,                      nullptr,       int,      ,         (useconds_t u), (u)) \
    X (sleep,                       nullptr,       unsigned, ,         (unsigned s), (s)) \
    X (sched_yield,                 nullptr,       int,      noexcept, (), ())

namespace
{
    enum Attente
    {
       #define ORVANEL_INDICE(nom, version, retour, exception, parametres, arguments) indice_##nom,
        ORVANEL_ATTENTES (ORVANEL_INDICE)
       #undef ORVANEL_INDICE
        indice_syscall
    };

    Suivante suivantes[] {
       #define ORVANEL_SUIVANTE(nom, version, retour, exception, parametres, arguments) { #nom, version },
        ORVANEL_ATTENTES (ORVANEL_SUIVANTE)
       #undef ORVANEL_SUIVANTE
        { "syscall", nullptr }
    };

    template <typename Fonction>
    Fonction suivante (Attente a) noexcept { return reinterpret_cast<Fonction> (suivantes[a].resoudre()); }
}

#define ORVANEL_INTERPOSER(nom, version, retour, exception, parametres, arguments) \
    extern "C" retour nom parametres exception \
    { \
        compterVerrou (#nom); \
        return suivante<retour (*) parametres> (indice_##nom) arguments; \
    }

ORVANEL_ATTENTES (ORVANEL_INTERPOSER)

// Written out: it is variadic, and only its futex waits count. libstdc++
// waits on futexes through it (static guards, and the atomic waits of later
// standards). Six arguments are read whatever the call passed, as glibc's
// own syscall() does: a system call takes six at most and ignores those it
// does not use. Reading past what a caller pushed is that ABI's business,
// not an error for AddressSanitizer to report.
extern "C" __attribute__ ((no_sanitize ("address"))) long syscall (long numero, ...) noexcept
{
    va_list va;
    va_start (va, numero);
    long a[6];

    for (auto& x : a)
        x = va_arg (va, long);

    va_end (va);

    if (numero == SYS_futex)
    {
        switch ((int) a[1] & FUTEX_CMD_MASK)
        {
            case FUTEX_WAIT:
            case FUTEX_WAIT_BITSET:
            case FUTEX_LOCK_PI:
            case FUTEX_WAIT_REQUEUE_PI:
                compterVerrou ("syscall (SYS_futex)");
                break;
            default:
                break;
        }
    }

    using Fonction = long (*) (long, long, long, long, long, long, long);
    return suivante<Fonction> (indice_syscall) (numero, a[0], a[1], a[2], a[3], a[4], a[5]);
}

//==============================================================================
// The heap. Releasing nothing (free (nullptr), as an empty juce::HeapBlock
// does when it goes) touches no heap and is not counted.
#if ORVANEL_TAS_DU_SANITIZER

namespace
{
    void apresAllocation (const volatile void*, std::size_t) { compterAllocation ("tas du sanitizer (allocation)"); }

    void avantLiberation (const volatile void* p)
    {
        if (p != nullptr)
            compterAllocation ("tas du sanitizer (libération)");
    }

    [[maybe_unused]] const int crochetsPoses = __sanitizer_install_malloc_and_free_hooks (apresAllocation, avantLiberation);
}

#else

// glibc's allocator under the names it exports for interposers like this
// one: dlsym would not do, since it may itself call calloc.
extern "C"
{
void* __libc_malloc (std::size_t) noexcept;
void* __libc_calloc (std::size_t, std::size_t) noexcept;
void* __libc_realloc (void*, std::size_t) noexcept;
void __libc_free (void*) noexcept;
void* __libc_memalign (std::size_t, std::size_t) noexcept;
void* __libc_valloc (std::size_t) noexcept;
void* __libc_pvalloc (std::size_t) noexcept;

void* malloc (std::size_t taille) noexcept
{
    compterAllocation ("malloc");
    return __libc_malloc (taille);
}

void* calloc (std::size_t nombre, std::size_t taille) noexcept
{
    compterAllocation ("calloc");
    return __libc_calloc (nombre, taille);
}

void* realloc (void* p, std::size_t taille) noexcept
{
    compterAllocation ("realloc");
    return __libc_realloc (p, taille);
}

void* reallocarray (void* p, std::size_t nombre, std::size_t taille) noexcept
{
    compterAllocation ("reallocarray");
    std::size_t total = 0;

    if (__builtin_mul_overflow (nombre, taille, &total))
    {
        errno = ENOMEM;
        return nullptr;
    }

    return __libc_realloc (p, total);
}

void free (void* p) noexcept
{
    if (p != nullptr)
        compterAllocation ("free");

    __libc_free (p);
}

void* memalign (std::size_t alignement, std::size_t taille) noexcept
{
    compterAllocation ("memalign");
    return __libc_memalign (alignement, taille);
}

void* aligned_alloc (std::size_t alignement, std::size_t taille) noexcept
{
    compterAllocation ("aligned_alloc");

    if (alignement == 0 || (alignement & (alignement - 1)) != 0)
    {
        errno = EINVAL;
        return nullptr;
    }

    return __libc_memalign (alignement, taille);
}

int posix_memalign (void** resultat, std::size_t alignement, std::size_t taille) noexcept
{
    compterAllocation ("posix_memalign");

    if (alignement % sizeof (void*) != 0 || (alignement & (alignement - 1)) != 0 || alignement == 0)
        return EINVAL;

    void* p = __libc_memalign (alignement, taille);

    if (p == nullptr)
        return ENOMEM;

    *resultat = p;
    return 0;
}

void* valloc (std::size_t taille) noexcept
{
    compterAllocation ("valloc");
    return __libc_valloc (taille);
}

void* pvalloc (std::size_t taille) noexcept
{
    compterAllocation ("pvalloc");
    return __libc_pvalloc (taille);
}
}

#endif

// Every form of operator new and delete goes through the C allocator above
// (or the sanitizer's), which does the counting: one count per call.
namespace
{
    void* allouer (std::size_t taille)
    {
        if (void* p = std::malloc (taille == 0 ? 1 : taille))
            return p;

        throw std::bad_alloc();
    }

    void* allouerAligne (std::size_t taille, std::align_val_t alignement)
    {
        const auto a = static_cast<std::size_t> (alignement);
        const auto arrondie = (taille + a - 1) / a * a;

        if (void* p = std::aligned_alloc (a, arrondie == 0 ? a : arrondie))
            return p;

        throw std::bad_alloc();
    }

    template <typename Allocation>
    void* sansException (Allocation&& allocation) noexcept
    {
        try { return allocation(); } catch (...) { return nullptr; }
    }
}

void* operator new (std::size_t taille) { return allouer (taille); }
void* operator new[] (std::size_t taille) { return allouer (taille); }
void* operator new (std::size_t taille, const std::nothrow_t&) noexcept { return sansException ([=] { return allouer (taille); }); }
void* operator new[] (std::size_t taille, const std::nothrow_t&) noexcept { return sansException ([=] { return allouer (taille); }); }
void* operator new (std::size_t taille, std::align_val_t a) { return allouerAligne (taille, a); }
void* operator new[] (std::size_t taille, std::align_val_t a) { return allouerAligne (taille, a); }
void* operator new (std::size_t taille, std::align_val_t a, const std::nothrow_t&) noexcept { return sansException ([=] { return allouerAligne (taille, a); }); }
void* operator new[] (std::size_t taille, std::align_val_t a, const std::nothrow_t&) noexcept { return sansException ([=] { return allouerAligne (taille, a); }); }

void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }

//==============================================================================
namespace essais
{
CompteurAllocations::CompteurAllocations()
{
    // Looked up before counting starts, so that a first lookup's own work
    // never shows in a count.
    for (auto& s : suivantes)
        s.resoudre();

    nombreAllocations = 0;
    nombreVerrous = 0;
    nomPremiereAllocation = nullptr;
    nomPremierVerrou = nullptr;
    actif = true;
}

CompteurAllocations::~CompteurAllocations() { actif = false; }

std::size_t CompteurAllocations::allocations() const noexcept { return nombreAllocations; }
std::size_t CompteurAllocations::verrous() const noexcept { return nombreVerrous; }

const char* CompteurAllocations::premiereAllocation() const noexcept { return nomPremiereAllocation != nullptr ? nomPremiereAllocation : ""; }
const char* CompteurAllocations::premierVerrou() const noexcept { return nomPremierVerrou != nullptr ? nomPremierVerrou : ""; }
}
