/*
 * Forwards each reported allocation to the one installed logger, if any, and separately keeps a
 * flag that announceLayer() raises and nothing here lowers.
 */
#include "diagnostics/AllocationHook.h"

namespace
{
    // Constant-initialised, so an allocator may call report() before any constructor has run.
    constinit std::atomic<AllocationHook::Logger> hook { nullptr };
    constinit std::atomic<bool> layerPresent { false };
}

void AllocationHook::install (Logger logger) noexcept
{
    hook.store (logger, std::memory_order_seq_cst);
}

AllocationHook::Logger AllocationHook::installed() noexcept
{
    return hook.load (std::memory_order_seq_cst);
}

void AllocationHook::report (std::uint32_t type, std::uintptr_t size, std::uintptr_t result) noexcept
{
    // Loaded once, so a concurrent install (nullptr) cannot null the pointer between test and
    // call.
    if (const auto logger = hook.load (std::memory_order_acquire))
        logger (type, size, result, 0, result, 0);
}

void AllocationHook::announceLayer() noexcept
{
    layerPresent.store (true, std::memory_order_release);
}

// An installed logger alone does not make this true.
bool AllocationHook::isMeasurable() noexcept
{
    return layerPresent.load (std::memory_order_acquire);
}
