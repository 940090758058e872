#pragma once

#include <atomic>
#include <cstdint>

/** Process-wide count of heap allocations made through operator new (all forms) and malloc.

    The test binary replaces the global allocation functions with counting versions, so a test
    can read the counter around code that must not allocate (the audio callback, say).
*/
namespace AllocationCounter
{
    /** Number of allocations since the process started. */
    std::int64_t count() noexcept;

    /** Counts the allocations made during its lifetime. */
    struct Scope
    {
        Scope() noexcept : start (count()) {}
        [[nodiscard]] std::int64_t allocations() const noexcept { return count() - start; }
        std::int64_t start;
    };
}
