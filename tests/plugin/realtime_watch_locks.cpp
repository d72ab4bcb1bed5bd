// The lock half of the real-time watch: juce::SpinLock in every build and, outside
// sanitizer builds, each pthread and semaphore call that can make a thread wait.
#include "realtime_watch.h"

#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>
#include <time.h>
#include <utility>

namespace
{
void countLock() noexcept
{
    if (watch::active)
        ++watch::locks;
}
} // namespace

// juce::SpinLock spins on an atomic and never reaches a pthread call. The link wraps its
// out-of-line enter() (tests/plugin/CMakeLists.txt), so every call from another object
// file - ours, the plug-in's, JUCE's other modules - comes through here. Calls made
// inside juce_core itself, and the inline tryEnter(), are not seen.
extern "C" void __real__ZNK4juce8SpinLock5enterEv (const void* spinLock) noexcept;
extern "C" void __wrap__ZNK4juce8SpinLock5enterEv (const void* spinLock) noexcept
{
    countLock();
    __real__ZNK4juce8SpinLock5enterEv (spinLock);
}

#if VORNELLE_WATCH_LIBC
namespace
{
// Looked up on first use rather than at start-up, so a constructor elsewhere that locks
// before ours have run still finds the real call. dlsym answers the default version,
// the one callers are linked against (the new condition variables, not the 2.2.5 ones).
// What the lookup itself does is not the watched caller's doing.
template <typename Function>
Function next (const char* name)
{
    const bool watching = std::exchange (watch::active, false);
    auto* found = dlsym (RTLD_NEXT, name);
    watch::active = watching;
    return reinterpret_cast<Function> (found);
}
} // namespace

extern "C"
{
int pthread_mutex_lock (pthread_mutex_t* m)
{
    static const auto real = next<decltype (&pthread_mutex_lock)> ("pthread_mutex_lock");
    countLock();
    return real (m);
}
int pthread_mutex_trylock (pthread_mutex_t* m)
{
    static const auto real = next<decltype (&pthread_mutex_trylock)> ("pthread_mutex_trylock");
    countLock();
    return real (m);
}
int pthread_mutex_timedlock (pthread_mutex_t* m, const timespec* deadline)
{
    static const auto real = next<decltype (&pthread_mutex_timedlock)> ("pthread_mutex_timedlock");
    countLock();
    return real (m, deadline);
}
int pthread_mutex_clocklock (pthread_mutex_t* m, clockid_t clock, const timespec* deadline)
{
    static const auto real = next<decltype (&pthread_mutex_clocklock)> ("pthread_mutex_clocklock");
    countLock();
    return real (m, clock, deadline);
}

int pthread_rwlock_rdlock (pthread_rwlock_t* l)
{
    static const auto real = next<decltype (&pthread_rwlock_rdlock)> ("pthread_rwlock_rdlock");
    countLock();
    return real (l);
}
int pthread_rwlock_wrlock (pthread_rwlock_t* l)
{
    static const auto real = next<decltype (&pthread_rwlock_wrlock)> ("pthread_rwlock_wrlock");
    countLock();
    return real (l);
}
int pthread_rwlock_tryrdlock (pthread_rwlock_t* l)
{
    static const auto real = next<decltype (&pthread_rwlock_tryrdlock)> ("pthread_rwlock_tryrdlock");
    countLock();
    return real (l);
}
int pthread_rwlock_trywrlock (pthread_rwlock_t* l)
{
    static const auto real = next<decltype (&pthread_rwlock_trywrlock)> ("pthread_rwlock_trywrlock");
    countLock();
    return real (l);
}
int pthread_rwlock_timedrdlock (pthread_rwlock_t* l, const timespec* deadline)
{
    static const auto real = next<decltype (&pthread_rwlock_timedrdlock)> ("pthread_rwlock_timedrdlock");
    countLock();
    return real (l, deadline);
}
int pthread_rwlock_timedwrlock (pthread_rwlock_t* l, const timespec* deadline)
{
    static const auto real = next<decltype (&pthread_rwlock_timedwrlock)> ("pthread_rwlock_timedwrlock");
    countLock();
    return real (l, deadline);
}
int pthread_rwlock_clockrdlock (pthread_rwlock_t* l, clockid_t clock, const timespec* deadline)
{
    static const auto real = next<decltype (&pthread_rwlock_clockrdlock)> ("pthread_rwlock_clockrdlock");
    countLock();
    return real (l, clock, deadline);
}
int pthread_rwlock_clockwrlock (pthread_rwlock_t* l, clockid_t clock, const timespec* deadline)
{
    static const auto real = next<decltype (&pthread_rwlock_clockwrlock)> ("pthread_rwlock_clockwrlock");
    countLock();
    return real (l, clock, deadline);
}

int pthread_cond_wait (pthread_cond_t* c, pthread_mutex_t* m)
{
    static const auto real = next<decltype (&pthread_cond_wait)> ("pthread_cond_wait");
    countLock();
    return real (c, m);
}
int pthread_cond_timedwait (pthread_cond_t* c, pthread_mutex_t* m, const timespec* deadline)
{
    static const auto real = next<decltype (&pthread_cond_timedwait)> ("pthread_cond_timedwait");
    countLock();
    return real (c, m, deadline);
}
int pthread_cond_clockwait (pthread_cond_t* c, pthread_mutex_t* m, clockid_t clock, const timespec* deadline)
{
    static const auto real = next<decltype (&pthread_cond_clockwait)> ("pthread_cond_clockwait");
    countLock();
    return real (c, m, clock, deadline);
}

int pthread_spin_lock (pthread_spinlock_t* s)
{
    static const auto real = next<decltype (&pthread_spin_lock)> ("pthread_spin_lock");
    countLock();
    return real (s);
}
int pthread_spin_trylock (pthread_spinlock_t* s)
{
    static const auto real = next<decltype (&pthread_spin_trylock)> ("pthread_spin_trylock");
    countLock();
    return real (s);
}

int sem_wait (sem_t* s)
{
    static const auto real = next<decltype (&sem_wait)> ("sem_wait");
    countLock();
    return real (s);
}
int sem_trywait (sem_t* s)
{
    static const auto real = next<decltype (&sem_trywait)> ("sem_trywait");
    countLock();
    return real (s);
}
int sem_timedwait (sem_t* s, const timespec* deadline)
{
    static const auto real = next<decltype (&sem_timedwait)> ("sem_timedwait");
    countLock();
    return real (s, deadline);
}
int sem_clockwait (sem_t* s, clockid_t clock, const timespec* deadline)
{
    static const auto real = next<decltype (&sem_clockwait)> ("sem_clockwait");
    countLock();
    return real (s, clock, deadline);
}
}
#endif
