// Real-time safety of processBlock: on the audio thread it allocates nothing, frees
// nothing and takes no lock, whatever the settings, while other threads automate.
// The heap and the locks are watched on the audio thread (realtime_watch.h).
#include <gtest/gtest.h>

#include "plugin/processor.h"
#include "realtime_watch.h"

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <malloc.h>
#include <mutex>
#include <new>
#include <pthread.h>
#include <semaphore.h>
#include <shared_mutex>
#include <thread>
#include <time.h>
#include <vector>

namespace
{
using watch::Counts;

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
            const auto seen = watch::during ([&] { processor.processBlock (buffer, midi); });
            counts.allocations += seen.allocations;
            counts.frees += seen.frees;
            counts.locks += seen.locks;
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

// Hides a pointer from the optimiser, which may otherwise drop an allocation that is
// freed unused, and with it the very call a row is there to make.
template <typename T>
T* escaped (T* p)
{
    asm volatile ("" : : "r"(p) : "memory");
    return p;
}

// What a SIMD scratch block declared with alignas looks like: new of it takes the
// aligned operator new.
struct alignas (32) SimdScratch
{
    float lanes[8];
};

struct WatchCase
{
    const char* name;
    std::function<void()> action;
    Counts expected;
};

#if VORNELLE_WATCH_LIBC
// The other side of the pthread_cond_wait row: it signals once the watched thread is
// waiting, so the wait returns without a clock being involved.
class ConditionPartner
{
public:
    ConditionPartner() : partner ([this] { signalOnceWaitedOn(); }) {}

    ~ConditionPartner()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            abandoned = true;
        }
        partner.join();
    }

    // One mutex lock and one pthread_cond_wait (std::condition_variable::wait) here.
    void waitForSignal()
    {
        std::unique_lock<std::mutex> lock (mutex);
        waiting = true;
        while (! signalled)
            condition.wait (lock);
    }

private:
    void signalOnceWaitedOn()
    {
        for (;;)
        {
            {
                // The waiter holds the mutex from setting `waiting` until it is in the wait.
                const std::lock_guard<std::mutex> lock (mutex);
                if (waiting || abandoned)
                {
                    signalled = true;
                    condition.notify_all();
                    return;
                }
            }
            std::this_thread::yield();
        }
    }

    std::mutex mutex;
    std::condition_variable condition;
    bool waiting = false, signalled = false, abandoned = false;
    std::thread partner; // last: it starts once the rest is ready
};
#endif

// Guards against a watch that silently counts nothing: each way the audio thread could
// reach the heap or a lock is made once, on this thread with its watch on, and seen.
TEST (RealTime, TheWatchSeesWhatItWatchesFor)
{
    juce::SpinLock spinLock;
    std::vector<WatchCase> cases {
        { "new and delete", [] { delete escaped (new int (3)); }, { 1, 1, 0 } },
        { "aligned new and delete", [] { delete escaped (new SimdScratch()); }, { 1, 1, 0 } },
        { "aligned new[] and delete[]", [] { delete[] escaped (new SimdScratch[4]); }, { 1, 1, 0 } },
        { "nothrow aligned new", [] { delete escaped (new (std::nothrow) SimdScratch()); }, { 1, 1, 0 } },
        { "juce::SpinLock", [&] { const juce::SpinLock::ScopedLockType lock (spinLock); }, { 0, 0, 1 } },
    };

#if VORNELLE_WATCH_LIBC
    void* kept = nullptr;
    std::mutex mutex;
    std::shared_mutex sharedMutex;
    juce::CriticalSection section;
    pthread_mutex_t rawMutex;
    pthread_mutex_init (&rawMutex, nullptr);
    pthread_rwlock_t rwLock = PTHREAD_RWLOCK_INITIALIZER;
    pthread_cond_t condition = PTHREAD_COND_INITIALIZER;
    pthread_spinlock_t rawSpinLock;
    pthread_spin_init (&rawSpinLock, PTHREAD_PROCESS_PRIVATE);
    sem_t semaphore;
    sem_init (&semaphore, 0, 0);
    ConditionPartner partner;
    // Every timed call below gets its lock at once or, on a condition variable, times out
    // at once: the deadline is long past, so no row depends on how fast the machine is.
    const timespec longAgo {};
    const auto unlockIfTaken = [&] (int result) { if (result == 0) pthread_rwlock_unlock (&rwLock); };

    cases.insert (cases.end(), {
        { "a scratch AudioBuffer", [] { juce::AudioBuffer<float> scratch (2, 512); scratch.clear(); }, { 1, 1, 0 } },
        { "a MemoryBlock", [] { juce::MemoryBlock block (64, true); }, { 1, 1, 0 } },
        { "malloc", [&] { kept = std::malloc (16); }, { 1, 0, 0 } },
        { "realloc", [&] { kept = std::realloc (kept, 4096); }, { 1, 0, 0 } },
        { "free", [&] { std::free (kept); }, { 0, 1, 0 } },
        { "calloc", [&] { kept = std::calloc (4, 4); }, { 1, 0, 0 } },
        { "free after calloc", [&] { std::free (kept); }, { 0, 1, 0 } },
        { "aligned_alloc", [] { std::free (escaped (std::aligned_alloc (32, 64))); }, { 1, 1, 0 } },
        { "posix_memalign", [] {
              void* p = nullptr;
              if (posix_memalign (&p, 32, 64) == 0)
                  std::free (escaped (p));
          }, { 1, 1, 0 } },
        { "memalign", [] { std::free (escaped (memalign (32, 64))); }, { 1, 1, 0 } },
        { "valloc", [] { std::free (escaped (valloc (64))); }, { 1, 1, 0 } },
        { "pvalloc", [] { std::free (escaped (pvalloc (64))); }, { 1, 1, 0 } },

        { "std::mutex", [&] { const std::lock_guard<std::mutex> lock (mutex); }, { 0, 0, 1 } },
        { "CriticalSection", [&] { const juce::ScopedLock lock (section); }, { 0, 0, 1 } },
        { "pthread_mutex_trylock", [&] {
              if (pthread_mutex_trylock (&rawMutex) == 0)
                  pthread_mutex_unlock (&rawMutex);
          }, { 0, 0, 1 } },
        { "pthread_mutex_timedlock", [&] {
              if (pthread_mutex_timedlock (&rawMutex, &longAgo) == 0)
                  pthread_mutex_unlock (&rawMutex);
          }, { 0, 0, 1 } },
        { "pthread_mutex_clocklock", [&] {
              if (pthread_mutex_clocklock (&rawMutex, CLOCK_MONOTONIC, &longAgo) == 0)
                  pthread_mutex_unlock (&rawMutex);
          }, { 0, 0, 1 } },
        { "std::shared_mutex, shared", [&] { const std::shared_lock lock (sharedMutex); }, { 0, 0, 1 } },
        { "std::shared_mutex, exclusive", [&] { const std::unique_lock lock (sharedMutex); }, { 0, 0, 1 } },
        { "pthread_rwlock_tryrdlock", [&] { unlockIfTaken (pthread_rwlock_tryrdlock (&rwLock)); }, { 0, 0, 1 } },
        { "pthread_rwlock_trywrlock", [&] { unlockIfTaken (pthread_rwlock_trywrlock (&rwLock)); }, { 0, 0, 1 } },
        { "pthread_rwlock_timedrdlock", [&] { unlockIfTaken (pthread_rwlock_timedrdlock (&rwLock, &longAgo)); }, { 0, 0, 1 } },
        { "pthread_rwlock_timedwrlock", [&] { unlockIfTaken (pthread_rwlock_timedwrlock (&rwLock, &longAgo)); }, { 0, 0, 1 } },
        { "pthread_rwlock_clockrdlock", [&] {
              unlockIfTaken (pthread_rwlock_clockrdlock (&rwLock, CLOCK_MONOTONIC, &longAgo));
          }, { 0, 0, 1 } },
        { "pthread_rwlock_clockwrlock", [&] {
              unlockIfTaken (pthread_rwlock_clockwrlock (&rwLock, CLOCK_MONOTONIC, &longAgo));
          }, { 0, 0, 1 } },
        // A wait holds the mutex first: two calls each.
        { "pthread_cond_wait", [&] { partner.waitForSignal(); }, { 0, 0, 2 } },
        { "pthread_cond_timedwait", [&] {
              pthread_mutex_lock (&rawMutex);
              pthread_cond_timedwait (&condition, &rawMutex, &longAgo);
              pthread_mutex_unlock (&rawMutex);
          }, { 0, 0, 2 } },
        { "pthread_cond_clockwait", [&] {
              pthread_mutex_lock (&rawMutex);
              pthread_cond_clockwait (&condition, &rawMutex, CLOCK_MONOTONIC, &longAgo);
              pthread_mutex_unlock (&rawMutex);
          }, { 0, 0, 2 } },
        { "pthread_spin_lock", [&] {
              if (pthread_spin_lock (&rawSpinLock) == 0)
                  pthread_spin_unlock (&rawSpinLock);
          }, { 0, 0, 1 } },
        { "pthread_spin_trylock", [&] {
              if (pthread_spin_trylock (&rawSpinLock) == 0)
                  pthread_spin_unlock (&rawSpinLock);
          }, { 0, 0, 1 } },
        // Each semaphore row posts first, so its wait returns at once.
        { "sem_wait", [&] { sem_post (&semaphore); sem_wait (&semaphore); }, { 0, 0, 1 } },
        { "sem_trywait", [&] { sem_post (&semaphore); sem_trywait (&semaphore); }, { 0, 0, 1 } },
        { "sem_timedwait", [&] { sem_post (&semaphore); sem_timedwait (&semaphore, &longAgo); }, { 0, 0, 1 } },
        { "sem_clockwait", [&] {
              sem_post (&semaphore);
              sem_clockwait (&semaphore, CLOCK_MONOTONIC, &longAgo);
          }, { 0, 0, 1 } },
    });
#endif

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto seen = watch::during (c.action);
        EXPECT_EQ (seen.allocations, c.expected.allocations);
        EXPECT_EQ (seen.frees, c.expected.frees);
        EXPECT_EQ (seen.locks, c.expected.locks);
    }

#if VORNELLE_WATCH_LIBC
    pthread_mutex_destroy (&rawMutex);
    pthread_spin_destroy (&rawSpinLock);
    sem_destroy (&semaphore);
#endif
}
} // namespace
