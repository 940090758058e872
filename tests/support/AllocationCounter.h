#pragma once

#include <atomic>
#include <cstdint>

/** Process-wide count of heap allocations made through operator new (all forms), of the blocks
    freed, and of the bytes held through operator new and the C allocation functions.

    The test binary replaces the global allocation functions with counting versions, so a test
    can read the counter around code that must not allocate (the audio callback, say), or check
    how much memory code holds at its peak (decoders fed hostile input, say). The byte counts
    see malloc, calloc, realloc, free and the aligned forms, so they include memory that
    libraries written in C allocate.

    Under AddressSanitizer or ThreadSanitizer the sanitizer owns the allocator and nothing can be
    replaced; there the counts come from its allocation hooks, which see every block: count()
    then includes the C functions' blocks too and freeCount() the old block of a moving realloc,
    so a count of zero proves at least as much as in a plain build.
*/
namespace AllocationCounter
{
    /** Number of allocations since the process started. */
    std::int64_t count() noexcept;

    /** Number of blocks freed since the process started: every free() of a block, operator
        delete included (realloc is not counted). */
    std::int64_t freeCount() noexcept;

    /** Bytes allocated and not yet freed, process-wide (usable sizes of the blocks). */
    std::int64_t liveBytes() noexcept;

    /** The highest liveBytes() since the last resetPeak(). */
    std::int64_t peakLiveBytes() noexcept;

    /** Starts a new peak at the current liveBytes(). */
    void resetPeak() noexcept;

    /** Counts the allocations made during its lifetime.

        It also starts a new process-wide byte peak when it is made, so peakBytes() is meaningful
        only while no other scope was made after it.
    */
    struct Scope
    {
        Scope() noexcept : start (count()), startBytes (liveBytes()), startFrees (freeCount()) { resetPeak(); }
        [[nodiscard]] std::int64_t allocations() const noexcept { return count() - start; }

        /** The blocks freed during the scope. */
        [[nodiscard]] std::int64_t frees() const noexcept { return freeCount() - startFrees; }

        /** The most bytes held at once during the scope, beyond those held at its start. */
        [[nodiscard]] std::int64_t peakBytes() const noexcept { return peakLiveBytes() - startBytes; }

        std::int64_t start;
        std::int64_t startBytes;
        std::int64_t startFrees;
    };
}
