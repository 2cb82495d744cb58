// The counter the audio-path tests rely on: every fault it is meant to see,
// seen under the right kind, and nothing from other threads.

#include "support/CompteurAllocations.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <linux/futex.h>
#include <malloc.h>
#include <mutex>
#include <pthread.h>
#include <semaphore.h>
#include <shared_mutex>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace
{
    using namespace std::chrono_literals;

    // What one count saw, copied out so that it can be read after the counter is gone. The text
    // only serves the failure messages, while the tests judge by the two numbers.
    struct Comptes
    {
        std::size_t allocations = 0, verrous = 0;
        std::string premiers;
    };

    // The counter lives exactly as long as this call, so whatever the callable does is counted and
    // whatever its caller does before or after is not. That is why the cases below put their setup
    // and cleanup outside the callable: a stray malloc or lock inside it would be counted along
    // with the call under test.
    template <typename Faute>
    Comptes compter (Faute&& faute)
    {
        essais::CompteurAllocations compteur;
        faute();
        // The braces evaluate from left to right, so both numbers are read before the text is
        // built. Joining the strings can itself allocate while the counter still lives; with the
        // text first, a callable that does nothing could come back with an allocation.
        return { compteur.allocations(), compteur.verrous(),
                 std::string ("allocation : ") + compteur.premiereAllocation() + ", verrou : " + compteur.premierVerrou() };
    }

    // The compiler may drop an allocation whose pointer goes nowhere.
    void garder (const void* p) { asm volatile ("" : : "g" (p) : "memory"); }

    /** Outside a count only: it yields. */
    bool attendreQue (const std::atomic<bool>& drapeau)
    {
        // The limit keeps a flag that nobody raises from blocking a thread forever: after ten
        // seconds the wait gives up and returns false.
        const auto limite = std::chrono::steady_clock::now() + 10s;

        while (! drapeau.load())
        {
            if (std::chrono::steady_clock::now() > limite)
                return false;

            std::this_thread::yield();
        }

        return true;
    }

    // Gives an absolute time, as the timed pthread and semaphore calls expect, not a duration. The
    // clock must be the one the receiving call measures against, which is CLOCK_REALTIME for the
    // callers here.
    timespec dansUneMilliseconde (clockid_t horloge)
    {
        timespec t {};
        clock_gettime (horloge, &t);
        t.tv_nsec += 1000000;
        // Carries full seconds before the remainder drops them, since a tv_nsec of 1000000000 or
        // more is rejected as invalid. From 999500000 ns, adding 1000000 gives 1000500000: one
        // second is carried and 500000 ns remain.
        t.tv_sec += t.tv_nsec / 1000000000;
        t.tv_nsec %= 1000000000;
        return t;
    }

    // An alignment of 256 is beyond what plain operator new guarantees, so new and delete on this
    // type go through the overloads that take an alignment.
    struct alignas (256) Aligne { float x[64]; };

    // The kind decides both checks of a case: the named count must be above zero and the other
    // must be zero. With aucune, both must be zero.
    enum class Sorte { aucune, allocation, verrou };

    struct Cas
    {
        const char* nom;
        Sorte sorte;
        // Does its own setup, calls compter around the one operation under test, cleans up, and
        // returns what was seen.
        std::function<Comptes()> provoquer;
    };
}

// Runs a table of cases, one operation each. The checks ask only whether a count is above zero,
// not for its exact value, because one case may hold several counted calls, such as a malloc and
// its free.
TEST (CompteurAllocations, VoitChaqueFauteSousSaSorte)
{
    const Cas cas[] {
        //==============================================================================
        { "malloc", Sorte::allocation, [] { return compter ([] { void* p = std::malloc (64); garder (p); std::free (p); }); } },
        { "calloc", Sorte::allocation, [] { return compter ([] { void* p = std::calloc (16, 4); garder (p); std::free (p); }); } },
        { "realloc", Sorte::allocation, [] {
            void* p = std::malloc (16);
            // The pointer is captured by reference because growing from 16 to 4096 bytes may move
            // the block, and the free below must get the new address.
            const auto c = compter ([&] { p = std::realloc (p, 4096); garder (p); });
            std::free (p);
            return c; } },
        { "reallocarray", Sorte::allocation, [] {
            void* p = nullptr;
            // With a null pointer this is a fresh allocation of 16 times 4 bytes. The block is
            // freed after the count, so that a counted free cannot hide an allocation that went
            // unseen; the cases that follow this pattern do so for the same reason.
            const auto c = compter ([&] { p = reallocarray (nullptr, 16, 4); garder (p); });
            std::free (p);
            return c; } },
        { "free d'un bloc alloué avant", Sorte::allocation, [] {
            // Allocated before the count, so the release is all that can be seen: giving memory
            // back is a fault of the allocation kind too.
            void* p = std::malloc (64);
            garder (p);
            return compter ([&] { std::free (p); }); } },
        { "posix_memalign", Sorte::allocation, [] {
            void* p = nullptr;
            const auto c = compter ([&] { EXPECT_EQ (posix_memalign (&p, 64, 128), 0); garder (p); });
            std::free (p);
            return c; } },
        { "aligned_alloc", Sorte::allocation, [] {
            void* p = nullptr;
            const auto c = compter ([&] { p = std::aligned_alloc (64, 128); garder (p); });
            std::free (p);
            return c; } },
        { "memalign", Sorte::allocation, [] {
            void* p = nullptr;
            const auto c = compter ([&] { p = memalign (64, 128); garder (p); });
            std::free (p);
            return c; } },
        { "valloc", Sorte::allocation, [] {
            void* p = nullptr;
            const auto c = compter ([&] { p = valloc (128); garder (p); });
            std::free (p);
            return c; } },
        { "pvalloc", Sorte::allocation, [] {
            void* p = nullptr;
            const auto c = compter ([&] { p = pvalloc (128); garder (p); });
            std::free (p);
            return c; } },
        { "new[]", Sorte::allocation, [] {
            float* p = nullptr;
            const auto c = compter ([&] { p = new float[64]; garder (p); });
            delete[] p;
            return c; } },
        { "new aligné", Sorte::allocation, [] {
            Aligne* p = nullptr;
            const auto c = compter ([&] { p = new Aligne; garder (p); });
            delete p;
            return c; } },
        { "new nothrow", Sorte::allocation, [] {
            int* p = nullptr;
            const auto c = compter ([&] { p = new (std::nothrow) int (3); garder (p); });
            delete p;
            return c; } },
        { "delete d'un objet alloué avant", Sorte::allocation, [] {
            // Same idea as the free of an earlier block, but through the aligned form of delete.
            auto* p = new Aligne;
            garder (p);
            return compter ([&] { delete p; }); } },
        { "juce::AudioBuffer", Sorte::allocation, [] {
            return compter ([] { juce::AudioBuffer<float> tampon (2, 512); garder (tampon.getReadPointer (0)); }); } },
        { "juce::HeapBlock", Sorte::allocation, [] {
            return compter ([] { juce::HeapBlock<float> bloc (256); garder (bloc.get()); }); } },

        //==============================================================================
        { "std::mutex::lock", Sorte::verrou, [] {
            std::mutex m;
            return compter ([&] { m.lock(); m.unlock(); }); } },
        { "std::mutex::try_lock", Sorte::verrou, [] {
            std::mutex m;
            // Nobody holds the mutex, so the attempt normally succeeds and is undone at once. An
            // attempt that cannot block is still expected to count as a lock.
            return compter ([&] { if (m.try_lock()) m.unlock(); }); } },
        { "std::timed_mutex::try_lock_for", Sorte::verrou, [] {
            std::timed_mutex m;
            m.lock();
            const auto c = compter ([&] { EXPECT_FALSE (m.try_lock_for (1ms)); });
            m.unlock();
            return c; } },
        { "pthread_mutex_timedlock", Sorte::verrou, [] {
            pthread_mutex_t m = PTHREAD_MUTEX_INITIALIZER;
            const auto t = dansUneMilliseconde (CLOCK_REALTIME);
            return compter ([&] { if (pthread_mutex_timedlock (&m, &t) == 0) pthread_mutex_unlock (&m); }); } },
        { "std::shared_mutex::lock_shared", Sorte::verrou, [] {
            std::shared_mutex m;
            return compter ([&] { m.lock_shared(); m.unlock_shared(); }); } },
        { "std::shared_mutex::lock", Sorte::verrou, [] {
            std::shared_mutex m;
            return compter ([&] { m.lock(); m.unlock(); }); } },
        { "std::shared_mutex::try_lock_shared", Sorte::verrou, [] {
            std::shared_mutex m;
            return compter ([&] { if (m.try_lock_shared()) m.unlock_shared(); }); } },
        { "std::shared_timed_mutex::try_lock_for", Sorte::verrou, [] {
            std::shared_timed_mutex m;
            m.lock_shared();
            const auto c = compter ([&] { EXPECT_FALSE (m.try_lock_for (1ms)); });
            m.unlock_shared();
            return c; } },
        { "pthread_spin_lock", Sorte::verrou, [] {
            pthread_spinlock_t s;
            pthread_spin_init (&s, PTHREAD_PROCESS_PRIVATE);
            const auto c = compter ([&] { pthread_spin_lock (&s); pthread_spin_unlock (&s); });
            pthread_spin_destroy (&s);
            return c; } },
        { "pthread_spin_trylock", Sorte::verrou, [] {
            pthread_spinlock_t s;
            pthread_spin_init (&s, PTHREAD_PROCESS_PRIVATE);
            const auto c = compter ([&] { if (pthread_spin_trylock (&s) == 0) pthread_spin_unlock (&s); });
            pthread_spin_destroy (&s);
            return c; } },
        { "sem_wait d'un sémaphore déjà posté", Sorte::verrou, [] {
            sem_t s;
            // The initial value of 1 lets sem_wait return without sleeping: the call itself must
            // count, whether or not it blocks.
            sem_init (&s, 0, 1);
            const auto c = compter ([&] { sem_wait (&s); });
            sem_destroy (&s);
            return c; } },
        { "sem_trywait", Sorte::verrou, [] {
            sem_t s;
            sem_init (&s, 0, 0);
            // The value is 0, so the attempt fails, and a failed attempt must count as well. The
            // expectation runs inside the count, so it must not allocate when it passes, or this
            // case would also show an allocation.
            const auto c = compter ([&] { EXPECT_NE (sem_trywait (&s), 0); });
            sem_destroy (&s);
            return c; } },
        { "sem_timedwait", Sorte::verrou, [] {
            sem_t s;
            sem_init (&s, 0, 1);
            const auto t = dansUneMilliseconde (CLOCK_REALTIME);
            const auto c = compter ([&] { EXPECT_EQ (sem_timedwait (&s, &t), 0); });
            sem_destroy (&s);
            return c; } },
        { "condition_variable::wait_for", Sorte::verrou, [] {
            std::mutex m;
            std::condition_variable cv;
            // Locked before the count, because the wait needs a held mutex and because this lock
            // must not be what gets counted. Nobody notifies, so the wait ends by its timeout.
            std::unique_lock<std::mutex> verrou (m);
            return compter ([&] { cv.wait_for (verrou, 1ms); }); } },
        { "condition_variable::wait, réveillée par un autre fil", Sorte::verrou, [] {
            // The other thread can only take the mutex once this one waits in it.
            std::mutex m;
            std::condition_variable cv;
            bool pret = false;
            std::atomic<bool> arrive { false };
            // Taken before the other thread starts, so pret is still false when the wait first
            // tests it and the wait really happens.
            std::unique_lock<std::mutex> verrou (m);
            std::thread reveil ([&] {
                attendreQue (arrive);
                { const std::lock_guard<std::mutex> garde (m); pret = true; }
                cv.notify_one();
            });
            // The flag is raised inside the count, just before waiting. The predicate also sends
            // the thread back to waiting if it wakes before pret is set.
            const auto c = compter ([&] { arrive = true; cv.wait (verrou, [&] { return pret; }); });
            verrou.unlock();
            // The other thread may still be inside notify_one, so it must end before the condition
            // variable and the mutex are destroyed.
            reveil.join();
            return c; } },
        { "pthread_cond_timedwait", Sorte::verrou, [] {
            pthread_mutex_t m = PTHREAD_MUTEX_INITIALIZER;
            pthread_cond_t cv = PTHREAD_COND_INITIALIZER;
            pthread_mutex_lock (&m);
            const auto t = dansUneMilliseconde (CLOCK_REALTIME);
            const auto c = compter ([&] { EXPECT_EQ (pthread_cond_timedwait (&cv, &m, &t), ETIMEDOUT); });
            pthread_mutex_unlock (&m);
            return c; } },
        { "std::thread::join", Sorte::verrou, [] {
            // Started outside the count, since creating a thread allocates and would break the
            // rule that a lock case shows no allocation.
            std::thread fil ([] {});
            const auto c = compter ([&] { fil.join(); });
            return c; } },
        { "std::this_thread::yield", Sorte::verrou, [] { return compter ([] { std::this_thread::yield(); }); } },
        { "std::this_thread::sleep_for", Sorte::verrou, [] { return compter ([] { std::this_thread::sleep_for (1us); }); } },
        { "usleep", Sorte::verrou, [] { return compter ([] { usleep (1); }); } },
        { "clock_nanosleep", Sorte::verrou, [] {
            return compter ([] { const timespec t { 0, 1000 }; clock_nanosleep (CLOCK_MONOTONIC, 0, &t, nullptr); }); } },
        { "attente de futex par syscall", Sorte::verrou, [] {
            // The word differs from the value expected: the kernel returns at once.
            int mot = 0;
            // The word holds 0 and the call expects 1, so it fails with -1 instead of sleeping.
            // The request to wait is what must count.
            return compter ([&] { EXPECT_EQ (syscall (SYS_futex, &mot, FUTEX_WAIT_PRIVATE, 1, nullptr, nullptr, 0), -1); }); } },
        { "juce::CriticalSection", Sorte::verrou, [] {
            juce::CriticalSection section;
            return compter ([&] { const juce::ScopedLock verrou (section); }); } },
        { "juce::WaitableEvent::wait", Sorte::verrou, [] {
            juce::WaitableEvent evenement;
            return compter ([&] { EXPECT_FALSE (evenement.wait (1)); }); } },
        { "juce::Thread::sleep", Sorte::verrou, [] { return compter ([] { juce::Thread::sleep (1); }); } },
        { "juce::SpinLock tenu par un autre fil", Sorte::verrou, [] {
            // It spins a few turns, then yields until the holder lets go; the
            // holder keeps it well past those turns.
            juce::SpinLock spin;
            // The two flags set the order: the holder has the lock, then this thread starts its
            // count and announces itself, then the holder keeps the lock 50 ms longer.
            std::atomic<bool> tenu { false }, arrive { false };
            std::thread detenteur ([&] {
                const juce::SpinLock::ScopedLockType verrou (spin);
                tenu = true;
                attendreQue (arrive);
                std::this_thread::sleep_for (50ms);
            });
            // Must stay outside the count: this wait yields, which counts as a lock and would let
            // the case pass without the spin lock being involved.
            attendreQue (tenu);
            const auto c = compter ([&] { arrive = true; const juce::SpinLock::ScopedLockType verrou (spin); });
            detenteur.join();
            return c; } },

        //==============================================================================
        // What the audio path does and may do.
        { "free (nullptr), delete nullptr", Sorte::aucune, [] {
            // Releasing a null pointer frees nothing and must not count. Handing the address of
            // rien to garder stops the compiler from assuming it is still null and removing the
            // delete.
            return compter ([] { std::free (nullptr); int* rien = nullptr; garder (&rien); delete rien; }); } },
        { "juce::AudioBuffer sur des canaux existants", Sorte::aucune, [] {
            float gauche[64] {}, droite[64] {};
            float* canaux[] { gauche, droite };
            // Built on existing channels, the buffer only refers to the two arrays, and two
            // channel pointers fit in the space it carries itself. Compare the owning buffer
            // above, which must count.
            return compter ([&] { juce::AudioBuffer<float> vue (canaux, 2, 64); vue.applyGain (0.5f); }); } },
        { "réveil de futex, autre appel système", Sorte::aucune, [] {
            int mot = 0;
            // The same system call as the futex wait above, but a wake never blocks, so the
            // counter has to tell them apart by the operation and not by the call number. The
            // gettid checks that an unrelated system call goes unnoticed.
            return compter ([&] { syscall (SYS_futex, &mot, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0); garder ((void*) syscall (SYS_gettid)); }); } },
        { "atomiques, horloge", Sorte::aucune, [] {
            std::atomic<int> n { 0 };
            juce::SpinLock libre;
            return compter ([&] {
                n.fetch_add (1);
                garder (&n);
                garder ((void*) std::chrono::steady_clock::now().time_since_epoch().count());
                // The spin lock is free, so the attempt succeeds without ever yielding; only a
                // held one, as in the case above, leads to a counted yield.
                const juce::SpinLock::ScopedTryLockType essai (libre);
                EXPECT_TRUE (essai.isLocked());
            }); } },
    };

    for (const auto& c : cas)
    {
        // The count is finished before the trace text below is built, so the strings made there
        // are not part of it.
        const auto vus = c.provoquer();
        SCOPED_TRACE (std::string (c.nom) + " (" + vus.premiers + ")");

        // Both sides are booleans, so each line checks presence and absence alike. A lock case
        // that saw 2 locks and 1 allocation passes the second check but fails this one, where true
        // meets false.
        EXPECT_EQ (vus.allocations > 0, c.sorte == Sorte::allocation);
        EXPECT_EQ (vus.verrous > 0, c.sorte == Sorte::verrou);
    }
}

TEST (CompteurAllocations, NeVoitPasLesAutresFils)
{
    std::atomic<bool> partir { false }, fini { false };
    // Needs no atomic: the other thread writes it, and this one reads it only after the join.
    Comptes ailleurs;

    // Everything this thread does while the counter below lives is counted
    // by its own counter, not by the other one.
    std::thread autre ([&] {
        attendreQue (partir);
        // Commits both kinds of fault on purpose, an owning buffer for the allocation, then a
        // mutex and a sleep for the locks.
        ailleurs = compter ([] {
            juce::AudioBuffer<float> tampon (2, 512);
            garder (tampon.getReadPointer (0));
            std::mutex m;
            { const std::lock_guard<std::mutex> verrou (m); }
            std::this_thread::sleep_for (1us);
        });
        // Raised once the other count is complete, so the count on this side spans all of that
        // work.
        fini = true;
    });

    const auto ici = compter ([&] {
        // Raised from inside this count, so the other thread's faults cannot happen before it
        // begins.
        partir = true;

        // Spinning, which counts nothing on this side.
        const auto limite = std::chrono::steady_clock::now() + 10s;
        // A bare loop instead of attendreQue, whose yield would count as a lock here. The time
        // limit ends it if the other thread never finishes.
        while (! fini.load() && std::chrono::steady_clock::now() < limite) {}
    });

    // Comes before the assertion because a failed ASSERT_TRUE leaves the function at once, and
    // destroying a thread that was not joined ends the program.
    autre.join();
    ASSERT_TRUE (fini.load());
    EXPECT_EQ (ici.allocations, 0u) << ici.premiers;
    EXPECT_EQ (ici.verrous, 0u) << ici.premiers;
    // Shows that the other thread's faults did take place and were seen by its own counter;
    // without this, the zeros above would prove nothing.
    EXPECT_GT (ailleurs.allocations, 0u);
    EXPECT_GT (ailleurs.verrous, 0u);
}
