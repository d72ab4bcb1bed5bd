// Real-time safety of processBlock: on the audio thread it allocates nothing, frees
// nothing and takes no lock, whatever the settings, while other threads automate.
// The allocator and the pthread locks are interposed in this binary and count the
// calls made by the thread that is being watched.
#include <gtest/gtest.h>

#include "plugin/processor.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <dlfcn.h>
#include <functional>
#include <mutex>
#include <new>
#include <pthread.h>
#include <thread>

namespace watch
{
thread_local bool active = false;
thread_local int allocations = 0;
thread_local int frees = 0;
thread_local int locks = 0;
} // namespace watch

// Sanitizer runtimes intercept the allocator and the locks themselves; interposing again
// would fight them. There only operator new and delete are counted.
#if ! defined (__SANITIZE_THREAD__) && ! defined (__SANITIZE_ADDRESS__)
 #define VORNELLE_COUNT_LIBC 1
#else
 #define VORNELLE_COUNT_LIBC 0
#endif

// JUCE's HeapBlock (behind AudioBuffer and MemoryBlock) calls malloc, calloc, realloc and
// free directly: those are counted where they are interposed, and operator new and
// delete, which end in them, are counted there once.
void* operator new (std::size_t size)
{
    if (! VORNELLE_COUNT_LIBC && watch::active)
        ++watch::allocations;
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (std::size_t size) { return operator new (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    if (! VORNELLE_COUNT_LIBC && watch::active)
        ++watch::allocations;
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept { return operator new (size, tag); }
void operator delete (void* p) noexcept
{
    if (! VORNELLE_COUNT_LIBC && p != nullptr && watch::active)
        ++watch::frees;
    std::free (p);
}
void operator delete[] (void* p) noexcept { operator delete (p); }
void operator delete (void* p, std::size_t) noexcept { operator delete (p); }
void operator delete[] (void* p, std::size_t) noexcept { operator delete (p); }

#if VORNELLE_COUNT_LIBC
// glibc's own entry points, so that the interposed ones need no dlsym (which allocates).
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);
extern "C" void __libc_free (void*);

extern "C"
{
void* malloc (std::size_t size)
{
    if (watch::active)
        ++watch::allocations;
    return __libc_malloc (size);
}
void* calloc (std::size_t count, std::size_t size)
{
    if (watch::active)
        ++watch::allocations;
    return __libc_calloc (count, size);
}
void* realloc (void* p, std::size_t size)
{
    if (watch::active)
        ++watch::allocations;
    return __libc_realloc (p, size);
}
void free (void* p)
{
    if (p != nullptr && watch::active)
        ++watch::frees;
    __libc_free (p);
}
}
#endif

#if VORNELLE_COUNT_LIBC
namespace
{
template <typename Function>
Function next (const char* name)
{
    return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}

using MutexFunction = int (*) (pthread_mutex_t*);
using RwFunction = int (*) (pthread_rwlock_t*);
const MutexFunction realMutexLock = next<MutexFunction> ("pthread_mutex_lock");
const MutexFunction realMutexTryLock = next<MutexFunction> ("pthread_mutex_trylock");
const RwFunction realReadLock = next<RwFunction> ("pthread_rwlock_rdlock");
const RwFunction realWriteLock = next<RwFunction> ("pthread_rwlock_wrlock");
} // namespace

extern "C"
{
int pthread_mutex_lock (pthread_mutex_t* m)
{
    if (watch::active)
        ++watch::locks;
    return realMutexLock (m);
}
int pthread_mutex_trylock (pthread_mutex_t* m)
{
    if (watch::active)
        ++watch::locks;
    return realMutexTryLock (m);
}
int pthread_rwlock_rdlock (pthread_rwlock_t* l)
{
    if (watch::active)
        ++watch::locks;
    return realReadLock (l);
}
int pthread_rwlock_wrlock (pthread_rwlock_t* l)
{
    if (watch::active)
        ++watch::locks;
    return realWriteLock (l);
}
}
#endif

namespace
{
struct Counts
{
    int allocations = 0, frees = 0, locks = 0;
};

// Runs processBlock on a thread of its own, as a host's audio thread would, while the
// calling thread keeps automating; returns what the audio thread did with the heap and locks.
Counts runBlocksWhileAutomating (VornelleFiltersAudioProcessor& processor,
                                 const std::vector<std::pair<const char*, float>>& settings)
{
    for (const auto& [id, value] : settings)
    {
        auto* p = processor.valueTreeState.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    std::atomic<bool> done { false };
    Counts counts;
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (4, 256);
        juce::MidiBuffer midi;
        for (int block = 0; block < 40; ++block)
        {
            for (int c = 0; c < 4; ++c)
                for (int n = 0; n < 256; ++n)
                    buffer.setSample (c, n, std::sin ((float) (n + block * 256) * 0.07f * (float) (c + 1)));
            watch::allocations = watch::frees = watch::locks = 0;
            watch::active = true;
            processor.processBlock (buffer, midi);
            watch::active = false;
            counts.allocations += watch::allocations;
            counts.frees += watch::frees;
            counts.locks += watch::locks;
        }
        done = true;
    });

    // Automation from another thread must not make the audio thread wait or allocate.
    auto* mix = processor.valueTreeState.getParameter ("mix");
    for (int i = 0; ! done; ++i)
        mix->setValueNotifyingHost ((float) (i % 100) / 100.0f);
    audio.join();
    return counts;
}

TEST (RealTime, ProcessBlockAllocatesFreesAndLocksNothing)
{
    std::vector<std::vector<std::pair<const char*, float>>> settings;
    for (int type = 0; type < 7; ++type)
        for (int target = 0; target < 5; ++target)
            settings.push_back ({ { "type", (float) type }, { "resonator", (float) target }, { "drive", 0.7f },
                                  { "motion", target % 2 == 0 ? 1.0f : -0.5f }, { "time", 1.0f },
                                  { "hp_freq", 150.0f }, { "lp_freq", 5000.0f }, { "hp_res", 1.0f },
                                  { "lp_res", 1.0f }, { "wide", type % 2 == 0 ? 0.8f : 0.0f } });
    // Edge settings: both stages off, closed band, every extreme.
    settings.push_back ({ { "hp_freq", 0.0f }, { "lp_freq", 22000.0f } });
    settings.push_back ({ { "lp_freq", 200.0f } });
    settings.push_back ({ { "hp_freq", 22000.0f }, { "wide", 1.0f } });
    settings.push_back ({ { "gain", 18.0f }, { "drive", 1.0f }, { "type", 2.0f }, { "mix", 0.0f }, { "time", -1.0f } });

    for (const auto& setting : settings)
    {
        VornelleFiltersAudioProcessor processor;
        processor.prepareToPlay (48000.0, 256);
        const auto counts = runBlocksWhileAutomating (processor, setting);
        EXPECT_EQ (counts.allocations, 0);
        EXPECT_EQ (counts.frees, 0);
        EXPECT_EQ (counts.locks, 0);
    }
}

#if VORNELLE_COUNT_LIBC
// Guards against a watch that silently counts nothing: each way the audio thread could
// reach the heap or a lock is seen, one at a time.
TEST (RealTime, TheWatchSeesWhatItWatchesFor)
{
    struct Case
    {
        const char* name;
        std::function<void()> action;
        Counts expected;
    };
    std::mutex mutex;
    juce::CriticalSection section;
    void* kept = nullptr;
    const Case cases[] = {
        { "new and delete", [] { delete new int (3); }, { 1, 1, 0 } },
        { "a scratch AudioBuffer", [] { juce::AudioBuffer<float> scratch (2, 512); scratch.clear(); }, { 1, 1, 0 } },
        { "a MemoryBlock", [] { juce::MemoryBlock block (64, true); }, { 1, 1, 0 } },
        { "malloc", [&] { kept = std::malloc (16); }, { 1, 0, 0 } },
        { "realloc", [&] { kept = std::realloc (kept, 4096); }, { 1, 0, 0 } },
        { "free", [&] { std::free (kept); }, { 0, 1, 0 } },
        { "calloc", [&] { kept = std::calloc (4, 4); }, { 1, 0, 0 } },
        { "free after calloc", [&] { std::free (kept); }, { 0, 1, 0 } },
        { "std::mutex", [&] { const std::lock_guard<std::mutex> lock (mutex); }, { 0, 0, 1 } },
        { "CriticalSection", [&] { const juce::ScopedLock lock (section); }, { 0, 0, 1 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        watch::allocations = watch::frees = watch::locks = 0;
        watch::active = true;
        c.action();
        watch::active = false;
        EXPECT_EQ (watch::allocations, c.expected.allocations);
        EXPECT_EQ (watch::frees, c.expected.frees);
        EXPECT_EQ (watch::locks, c.expected.locks);
    }
}
#endif
} // namespace
