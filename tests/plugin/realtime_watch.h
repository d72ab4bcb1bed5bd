// The watch on the heap and on locks that the real-time tests run processBlock under.
// The allocator, the pthread and semaphore waits and juce::SpinLock are interposed in
// this binary (realtime_watch_heap.cpp, realtime_watch_locks.cpp); each counts the calls
// made by a thread while that thread's watch is on.
#pragma once

// Sanitizer runtimes intercept the allocator and the locks themselves: replacing them
// again would hand memory from one heap to the other's free and hide locks from TSan.
// There only operator new and delete and juce::SpinLock are counted. GCC names the
// sanitizers with __SANITIZE_*__; clang (the asan preset's compiler) only answers
// __has_feature.
#if defined (__SANITIZE_THREAD__) || defined (__SANITIZE_ADDRESS__)
 #define VORNELLE_WATCH_LIBC 0
#elif defined (__has_feature)
 #if __has_feature (address_sanitizer) || __has_feature (thread_sanitizer)
  #define VORNELLE_WATCH_LIBC 0
 #endif
#endif
#ifndef VORNELLE_WATCH_LIBC
 #define VORNELLE_WATCH_LIBC 1
#endif

namespace watch
{
extern thread_local bool active;
extern thread_local int allocations;
extern thread_local int frees;
extern thread_local int locks;

struct Counts
{
    int allocations = 0, frees = 0, locks = 0;
};

// What the calling thread did with the heap and with locks while it ran `action`.
template <typename Action>
Counts during (Action&& action)
{
    allocations = frees = locks = 0;
    active = true;
    action();
    active = false;
    return { allocations, frees, locks };
}
} // namespace watch
