// The plug-in module's own allocation counter. Compiled into the VST3 module only (the tests
// have their own, tests/support/AllocationCounter.cpp), and linked with
// -Wl,--wrap=malloc,--wrap=calloc,--wrap=realloc so that the module's own calls of those
// functions come here first.
//
// Every form of the global operator new and delete is defined here and hidden: the module's own
// code (ours and the JUCE compiled into it) binds to these at link time, while the host and the
// other libraries of the process keep theirs. Nothing of the host is counted or replaced.
//
// All of them forward to the process's malloc and free, so a block may be released on either
// side. Each block handed out is reported to AllocationHook, which passes it on only while a hook
// is set (the self-test's counting window); otherwise a report is one atomic load.

#include "diagnostics/AllocationHook.h"

#include <algorithm>
#include <cstdlib>
#include <new>

// The C++ declarations in <new> carry default visibility, which an attribute on the definition
// cannot narrow; the assembler's directive can.
asm (".hidden _Znwm\n\t.hidden _Znam\n\t"
     ".hidden _ZnwmRKSt9nothrow_t\n\t.hidden _ZnamRKSt9nothrow_t\n\t"
     ".hidden _ZnwmSt11align_val_t\n\t.hidden _ZnamSt11align_val_t\n\t"
     ".hidden _ZnwmSt11align_val_tRKSt9nothrow_t\n\t.hidden _ZnamSt11align_val_tRKSt9nothrow_t\n\t"
     ".hidden _ZdlPv\n\t.hidden _ZdaPv\n\t"
     ".hidden _ZdlPvm\n\t.hidden _ZdaPvm\n\t"
     ".hidden _ZdlPvRKSt9nothrow_t\n\t.hidden _ZdaPvRKSt9nothrow_t\n\t"
     ".hidden _ZdlPvSt11align_val_t\n\t.hidden _ZdaPvSt11align_val_t\n\t"
     ".hidden _ZdlPvmSt11align_val_t\n\t.hidden _ZdaPvmSt11align_val_t\n\t"
     ".hidden _ZdlPvSt11align_val_tRKSt9nothrow_t\n\t.hidden _ZdaPvSt11align_val_tRKSt9nothrow_t");

#define TOLVANE_MODULE_LOCAL __attribute__ ((visibility ("hidden")))

// The process's allocation functions, reached past the link-time wrap.
extern "C"
{
    void* __real_malloc (std::size_t);
    void* __real_calloc (std::size_t, std::size_t);
    void* __real_realloc (void*, std::size_t);
}

namespace
{
    void* reported (void* block, std::size_t size) noexcept
    {
        if (block != nullptr)
            AllocationHook::report (AllocationHook::typeAllocation, size, (std::uintptr_t) block);

        return block;
    }

    void* allocate (std::size_t size) noexcept
    {
        return reported (__real_malloc (size == 0 ? 1 : size), size);
    }

    void* allocateAligned (std::size_t size, std::align_val_t alignment) noexcept
    {
        const auto a = std::max (static_cast<std::size_t> (alignment), sizeof (void*));
        void* block = nullptr;

        if (::posix_memalign (&block, a, size == 0 ? 1 : size) != 0)
            return nullptr;

        return reported (block, size);
    }

    void* orThrow (void* block)
    {
        if (block == nullptr)
            throw std::bad_alloc();

        return block;
    }

    /** This module reports each of its allocations to the hook. */
    const bool announced = [] { AllocationHook::announceLayer(); return true; }();
}

extern "C"
{
    TOLVANE_MODULE_LOCAL void* __wrap_malloc (std::size_t size)
    {
        return reported (__real_malloc (size), size);
    }

    TOLVANE_MODULE_LOCAL void* __wrap_calloc (std::size_t count, std::size_t size)
    {
        return reported (__real_calloc (count, size), count * size);
    }

    TOLVANE_MODULE_LOCAL void* __wrap_realloc (void* block, std::size_t size)
    {
        void* moved = __real_realloc (block, size);
        return size == 0 ? moved : reported (moved, size);
    }
}

void* operator new (std::size_t size)                                 { return orThrow (allocate (size)); }
void* operator new[] (std::size_t size)                               { return orThrow (allocate (size)); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept   { return allocate (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t a)             { return orThrow (allocateAligned (size, a)); }
void* operator new[] (std::size_t size, std::align_val_t a)           { return orThrow (allocateAligned (size, a)); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept   { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocateAligned (size, a); }

void operator delete (void* p) noexcept                                   { std::free (p); }
void operator delete[] (void* p) noexcept                                 { std::free (p); }
void operator delete (void* p, std::size_t) noexcept                      { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept                    { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept            { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept          { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept                 { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept               { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept    { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept  { std::free (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept   { std::free (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
