// The heap half of the real-time watch: operator new and delete in all their forms and,
// outside sanitizer builds, every C allocator entry point a library could reach (JUCE's
// HeapBlock, behind AudioBuffer and MemoryBlock, calls malloc and free directly).
#include "realtime_watch.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace watch
{
thread_local bool active = false;
thread_local int allocations = 0;
thread_local int frees = 0;
thread_local int locks = 0;
} // namespace watch

namespace
{
// Where the C allocator is watched, operator new and delete end in it and are counted
// there once; in sanitizer builds they are the only place the heap is seen.
void countNew() noexcept
{
    if (! VORNELLE_WATCH_LIBC && watch::active)
        ++watch::allocations;
}

void countDelete (void* p) noexcept
{
    if (! VORNELLE_WATCH_LIBC && p != nullptr && watch::active)
        ++watch::frees;
}

// As the standard library's own aligned operator new does: aligned_alloc wants a size
// that is a multiple of the alignment (ASan reports any other), and no alignment below
// a pointer's.
void* allocateAligned (std::size_t size, std::align_val_t requested) noexcept
{
    const auto alignment = std::max (static_cast<std::size_t> (requested), sizeof (void*));
    size = std::max<std::size_t> (size, 1);
    if (size > SIZE_MAX - alignment)
        return nullptr;
    return std::aligned_alloc (alignment, (size + alignment - 1) & ~(alignment - 1));
}
} // namespace

void* operator new (std::size_t size)
{
    countNew();
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (std::size_t size) { return operator new (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    countNew();
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept { return operator new (size, tag); }

// alignas beyond 16 (SIMD scratch, cache-line padding) takes these, not the ones above.
void* operator new (std::size_t size, std::align_val_t alignment)
{
    countNew();
    if (auto* p = allocateAligned (size, alignment))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (std::size_t size, std::align_val_t alignment) { return operator new (size, alignment); }
void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    countNew();
    return allocateAligned (size, alignment);
}
void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t& tag) noexcept
{
    return operator new (size, alignment, tag);
}

void operator delete (void* p) noexcept
{
    countDelete (p);
    std::free (p);
}
void operator delete[] (void* p) noexcept { operator delete (p); }
void operator delete (void* p, std::size_t) noexcept { operator delete (p); }
void operator delete[] (void* p, std::size_t) noexcept { operator delete (p); }
void operator delete (void* p, std::align_val_t) noexcept { operator delete (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { operator delete (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { operator delete (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { operator delete (p); }

#if VORNELLE_WATCH_LIBC
// glibc's own entry points, so that the interposed ones need no dlsym (which allocates).
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);
extern "C" void* __libc_memalign (std::size_t, std::size_t);
extern "C" void* __libc_valloc (std::size_t);
extern "C" void* __libc_pvalloc (std::size_t);
extern "C" void __libc_free (void*);

namespace
{
void countAllocation() noexcept
{
    if (watch::active)
        ++watch::allocations;
}

bool isPowerOfTwo (std::size_t n) noexcept { return n != 0 && (n & (n - 1)) == 0; }
} // namespace

extern "C"
{
void* malloc (std::size_t size)
{
    countAllocation();
    return __libc_malloc (size);
}
void* calloc (std::size_t count, std::size_t size)
{
    countAllocation();
    return __libc_calloc (count, size);
}
void* realloc (void* p, std::size_t size)
{
    countAllocation();
    return __libc_realloc (p, size);
}
// The aligned entry points: libstdc++'s aligned operator new calls aligned_alloc, and
// other libraries reach for posix_memalign or the older memalign and valloc.
void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    countAllocation();
    if (! isPowerOfTwo (alignment))
    {
        errno = EINVAL;
        return nullptr;
    }
    return __libc_memalign (alignment, size);
}
int posix_memalign (void** result, std::size_t alignment, std::size_t size)
{
    countAllocation();
    if (! isPowerOfTwo (alignment) || alignment % sizeof (void*) != 0)
        return EINVAL;
    auto* p = __libc_memalign (alignment, size);
    if (p == nullptr)
        return ENOMEM;
    *result = p;
    return 0;
}
void* memalign (std::size_t alignment, std::size_t size)
{
    countAllocation();
    return __libc_memalign (alignment, size);
}
void* valloc (std::size_t size)
{
    countAllocation();
    return __libc_valloc (size);
}
void* pvalloc (std::size_t size)
{
    countAllocation();
    return __libc_pvalloc (size);
}
void free (void* p)
{
    if (p != nullptr && watch::active)
        ++watch::frees;
    __libc_free (p);
}
}
#endif
