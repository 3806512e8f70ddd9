#pragma once

#include <cstdint>

namespace troxa::test
{
/** Counts the heap allocations made on this thread while a scope is open. */
class AllocationGuard
{
public:
    AllocationGuard();
    ~AllocationGuard();

    AllocationGuard (const AllocationGuard&) = delete;
    AllocationGuard& operator= (const AllocationGuard&) = delete;

    int64_t allocations() const;

private:
    int64_t startCount;
};

/** Allocations counted on this thread inside guards since the thread started. */
int64_t countedAllocationsOnThisThread();
} // namespace troxa::test
