/*
 * Replaces the global operator new and delete so allocations can be counted per thread. An
 * AllocationGuard raises a thread-local depth while it lives. Each allocation made while that
 * depth is above zero adds one to a thread-local counter. The guard records the counter at
 * construction, so allocations() gives the count since then, including any made under guards
 * nested inside it. Frees are not counted.
 */
#include "support/AllocationGuard.h"

#include <cstdlib>
#include <new>

namespace
{
// The depth counts nested guards, so counting continues until the outermost guard on this thread
// is destroyed.
thread_local int guardDepth = 0;
thread_local int64_t guardedAllocations = 0;

void* countedAllocate (std::size_t size)
{
    if (guardDepth > 0)
        ++guardedAllocations;

    // A size of 0 is raised to 1, so a null result from malloc always means failure and is turned
    // into bad_alloc.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* countedAllocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (guardDepth > 0)
        ++guardedAllocations;

    const auto align = static_cast<std::size_t> (alignment);
    // aligned_alloc takes a size that is a multiple of the alignment. For example, 10 bytes at
    // alignment 16 gives (10 + 15) / 16 x 16 = 16, and 0 bytes is first raised to 1 and also gives
    // 16.
    const std::size_t rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;
    if (void* p = std::aligned_alloc (align, rounded))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return countedAllocate (size); }
void* operator new[] (std::size_t size) { return countedAllocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow forms still count the allocation but turn bad_alloc into a null return.
    try { return countedAllocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return countedAllocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t alignment) { return countedAllocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return countedAllocateAligned (size, alignment); }

// Every allocation here comes from malloc or aligned_alloc, and both are released by free, so
// every delete form, sized or aligned, just frees.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

namespace troxa::test
{
// The starting count is recorded before the depth rises, so the guard's own construction is never
// counted.
AllocationGuard::AllocationGuard() : startCount (guardedAllocations)
{
    ++guardDepth;
}

AllocationGuard::~AllocationGuard()
{
    --guardDepth;
}

int64_t AllocationGuard::allocations() const
{
    return guardedAllocations - startCount;
}

// Returns the running total on this thread since it started, counting only allocations made while
// some guard was alive.
int64_t countedAllocationsOnThisThread()
{
    return guardedAllocations;
}
} // namespace troxa::test
