#include "AllocationCounter.h"

#include "diagnostics/AllocationHook.h"

#include <cstdlib>
#include <malloc.h>
#include <new>

// AddressSanitizer and ThreadSanitizer own the allocator: a program that replaces malloc under
// them dies before main. There the counts come from the sanitizer's allocation hooks instead.
#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
 #define TOLVANE_SANITIZER_ALLOCATOR 1
#elif defined (__has_feature)
 #if __has_feature (address_sanitizer) || __has_feature (thread_sanitizer)
  #define TOLVANE_SANITIZER_ALLOCATOR 1
 #endif
#endif

#ifndef TOLVANE_SANITIZER_ALLOCATOR
 #define TOLVANE_SANITIZER_ALLOCATOR 0
#endif

#if TOLVANE_SANITIZER_ALLOCATOR
// The sanitizer runtimes' allocator interface (GCC ships no header for it).
extern "C"
{
    int __sanitizer_install_malloc_and_free_hooks (void (*mallocHook) (const volatile void*, std::size_t),
                                                   void (*freeHook) (const volatile void*));
    int __sanitizer_get_ownership (const volatile void* p);
    std::size_t __sanitizer_get_allocated_size (const volatile void* p);
}
#endif

namespace
{
    std::atomic<std::int64_t> allocationCount { 0 };
    std::atomic<std::int64_t> bytesLive { 0 };
    std::atomic<std::int64_t> bytesPeak { 0 };
    std::atomic<std::int64_t> blocksFreed { 0 };

    void addLiveBytes (std::int64_t bytes) noexcept
    {
        const auto live = bytesLive.fetch_add (bytes, std::memory_order_relaxed) + bytes;
        auto peak = bytesPeak.load (std::memory_order_relaxed);

        while (live > peak && ! bytesPeak.compare_exchange_weak (peak, live, std::memory_order_relaxed))
        {
        }
    }
}

std::int64_t AllocationCounter::count() noexcept { return allocationCount.load (std::memory_order_relaxed); }
std::int64_t AllocationCounter::freeCount() noexcept { return blocksFreed.load (std::memory_order_relaxed); }
std::int64_t AllocationCounter::liveBytes() noexcept { return bytesLive.load (std::memory_order_relaxed); }
std::int64_t AllocationCounter::peakLiveBytes() noexcept { return bytesPeak.load (std::memory_order_relaxed); }
void AllocationCounter::resetPeak() noexcept { bytesPeak.store (liveBytes(), std::memory_order_relaxed); }

#if TOLVANE_SANITIZER_ALLOCATOR

namespace
{
    /** The block's size as the sanitizer's allocator keeps it (the size asked for); 0 for a block
        it does not own. */
    std::int64_t sizeOf (const volatile void* p) noexcept
    {
        return __sanitizer_get_ownership (p) != 0 ? (std::int64_t) __sanitizer_get_allocated_size (p) : 0;
    }

    /** Runs inside the sanitizer's allocator for every block it hands out: malloc, calloc,
        realloc, the aligned forms and every operator new. Allocates nothing. */
    void onAllocation (const volatile void* p, std::size_t size)
    {
        allocationCount.fetch_add (1, std::memory_order_relaxed);
        AllocationHook::report (AllocationHook::typeAllocation, size, (std::uintptr_t) p);
        addLiveBytes (sizeOf (p));
    }

    /** Runs inside the sanitizer's allocator before it takes a block back: free, operator delete,
        and the old block of a realloc that moves it. */
    void onRelease (const volatile void* p)
    {
        if (p == nullptr)
            return;

        blocksFreed.fetch_add (1, std::memory_order_relaxed);
        bytesLive.fetch_sub (sizeOf (p), std::memory_order_relaxed);
    }

    /** From here on the hooks see every allocation of the process, and feed the diagnostics'
        allocation hook as the replaced allocator does in a plain build. Only hooks that are in
        place make the counts real, so only then is the layer announced. */
    const bool hooksInstalled = []
    {
        if (__sanitizer_install_malloc_and_free_hooks (onAllocation, onRelease) == 0)
            return false;

        AllocationHook::announceLayer();
        return true;
    }();
}

#else

// glibc's own allocator, under the names it exports for replacement allocators.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void __libc_free (void*);
}

namespace
{
    void* heldBlock (void* p) noexcept
    {
        if (p != nullptr)
            addLiveBytes ((std::int64_t) malloc_usable_size (p));

        return p;
    }

    /** Every block the C allocation functions hand out also goes to the diagnostics' allocation
        hook, which counts them while the state self-test measures a call. */
    void* reportedBlock (void* p, std::size_t size) noexcept
    {
        if (p != nullptr)
            AllocationHook::report (AllocationHook::typeAllocation, size, (std::uintptr_t) p);

        return heldBlock (p);
    }

    /** This allocator reports every allocation of the test process to the hook. */
    const bool hookFed = [] { AllocationHook::announceLayer(); return true; }();

    void releasedBlock (void* p) noexcept
    {
        if (p != nullptr)
            bytesLive.fetch_sub ((std::int64_t) malloc_usable_size (p), std::memory_order_relaxed);
    }

    void* countedAlloc (std::size_t size)
    {
        allocationCount.fetch_add (1, std::memory_order_relaxed);
        if (void* p = std::malloc (size == 0 ? 1 : size))
            return p;
        throw std::bad_alloc();
    }

    void* countedAlignedAlloc (std::size_t size, std::align_val_t align)
    {
        allocationCount.fetch_add (1, std::memory_order_relaxed);
        const auto a = static_cast<std::size_t> (align);
        const auto rounded = ((size == 0 ? 1 : size) + a - 1) / a * a;
        if (void* p = std::aligned_alloc (a, rounded))
            return p;
        throw std::bad_alloc();
    }
}

// The C allocation functions, replaced to keep the byte counts (operator new goes through them).
extern "C"
{
    void* malloc (std::size_t size) noexcept { return reportedBlock (__libc_malloc (size), size); }
    void* calloc (std::size_t n, std::size_t size) noexcept { return reportedBlock (__libc_calloc (n, size), n * size); }
    void* memalign (std::size_t align, std::size_t size) noexcept { return reportedBlock (__libc_memalign (align, size), size); }
    void* aligned_alloc (std::size_t align, std::size_t size) noexcept { return reportedBlock (__libc_memalign (align, size), size); }

    int posix_memalign (void** out, std::size_t align, std::size_t size) noexcept
    {
        if (align < sizeof (void*) || (align & (align - 1)) != 0)
            return 22; // EINVAL

        void* p = reportedBlock (__libc_memalign (align, size), size);

        if (p == nullptr)
            return 12; // ENOMEM

        *out = p;
        return 0;
    }

    void* realloc (void* p, std::size_t size) noexcept
    {
        releasedBlock (p);
        void* q = __libc_realloc (p, size);

        if (q == nullptr && p != nullptr && size != 0)
            return heldBlock (p); // failed: the old block is still held

        return size != 0 ? reportedBlock (q, size) : heldBlock (q);
    }

    void free (void* p) noexcept
    {
        if (p != nullptr)
            blocksFreed.fetch_add (1, std::memory_order_relaxed);

        releasedBlock (p);
        __libc_free (p);
    }
}

void* operator new (std::size_t size) { return countedAlloc (size); }
void* operator new[] (std::size_t size) { return countedAlloc (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return countedAlloc (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return countedAlloc (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return countedAlignedAlloc (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return countedAlignedAlloc (size, a); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try { return countedAlignedAlloc (size, a); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try { return countedAlignedAlloc (size, a); } catch (...) { return nullptr; }
}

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

#endif
