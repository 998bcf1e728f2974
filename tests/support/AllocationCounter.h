#pragma once

// Counts heap calls and mutex locks made by the calling thread between startCounting and
// stopCounting, for tests that prove a code path stays off the heap and off locks. Link
// AllocationCounter.cpp into a dedicated test executable: it replaces the global allocation
// functions of the whole program.
#include <cstddef>

namespace alloc_counter
{
struct Counts
{
    std::size_t heapCalls = 0; ///< operator new/delete, and malloc/free and friends where counted
    std::size_t locks = 0;     ///< pthread mutex and rwlock acquisitions, where counted
    std::size_t largestRequest = 0; ///< bytes of the largest single heap request counted
};

/** Starts counting on this thread from zero. */
void startCounting() noexcept;

/** Stops counting on this thread and returns what was counted. */
Counts stopCounting() noexcept;

/**
    True when the C allocator and the pthread locks are counted as well as operator new and
    delete. Sanitizer runtimes own malloc and the lock functions, so those builds count the
    C++ allocation functions only.
*/
bool countsCAllocatorAndLocks() noexcept;
} // namespace alloc_counter
