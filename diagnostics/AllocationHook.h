#pragma once

#include <atomic>
#include <cstdint>

/** The process-wide allocation logging hook of Tolvane's diagnostics: a function pointer that is
    called once for every heap block the process hands out while it is set.

    macOS allocators call such a hook (malloc_logger) by themselves. glibc has none, and a
    plug-in, being a shared library loaded with its own symbol scope, cannot replace the process's
    malloc or operator new for code outside itself. So here the hook is a seam with the same
    signature: whatever allocation layer the process has calls report() for each block it hands
    out. Two such layers exist: the test binary's counting allocator
    (tests/support/AllocationCounter), and in the VST3 module its own operator new and delete
    and its wrapped malloc, calloc and realloc (PluginAllocationCounter.cpp), which see what the
    module's own code allocates and nothing of the host. A layer says so with announceLayer();
    without one nothing can be counted, and isMeasurable() tells the measuring code so, so that a
    count of 0 is never mistaken for allocation-free work.

    Everything here is lock-free and allocates nothing; report() may be called from inside an
    allocator on any thread.
*/
namespace AllocationHook
{
    /** The hook's signature, as the macOS allocator calls its logger: type flags, three
        pointer-sized arguments (size, pointer, ...), the block handed out, and a number of stack
        frames to skip. */
    using Logger = void (*) (std::uint32_t type, std::uintptr_t first, std::uintptr_t second,
                             std::uintptr_t third, std::uintptr_t result, std::uint32_t framesToSkip);

    /** The type flag of a block handed out. */
    constexpr std::uint32_t typeAllocation = 2;

    /** The type flag of a block given back. */
    constexpr std::uint32_t typeRelease = 4;

    /** Sets the process-wide hook; null removes it. Any thread. */
    void install (Logger logger) noexcept;

    /** The hook now set, or null. */
    Logger installed() noexcept;

    /** Called by an allocation layer for each block it hands out (type typeAllocation) or takes
        back (typeRelease); passes the call on to the hook when one is set. Allocates nothing.
        @param type    typeAllocation or typeRelease
        @param size    the requested size in bytes (0 for a release)
        @param result  the block's address
    */
    void report (std::uint32_t type, std::uintptr_t size, std::uintptr_t result) noexcept;

    /** Called once by an allocation layer that reports every allocation of the process. */
    void announceLayer() noexcept;

    /** True when an allocation layer reports to the hook, so that counts made through it are
        real. */
    bool isMeasurable() noexcept;
}
