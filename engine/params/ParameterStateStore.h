#pragma once

#include "params/ParameterSnapshot.h"

#include <atomic>
#include <cstdint>

namespace selvarin
{

/**
    Lock-free home of every parameter value: a pool of 64 snapshot slots and a
    sequence word naming the current slot (bits 0..5) and a version (bits 6..63).

    Readers copy the current slot while holding a reference count on it; writers
    copy, modify, fill a free slot and publish it with one compare-and-swap on the
    sequence word, starting over from a fresh copy when another writer won. Nothing
    here allocates, locks or makes a system call, so the audio thread can read it.
*/
class ParameterStateStore
{
public:
    static constexpr std::uint32_t numSlots = 64;
    static constexpr std::uint64_t slotMask = numSlots - 1;
    static constexpr std::uint32_t claimedState = 0x80000000u;
    /** A reader refuses to add a holder at or above this count, so holders never reach claimedState. */
    static constexpr std::uint32_t holderLimit = 0x7fffffffu;
    /** Attempts per pass that a writer makes at reading before it starts the pass again. */
    static constexpr int writerReadAttempts = 8;

    struct alignas (64) Slot
    {
        std::atomic<std::uint32_t> state { 0 };
        ParameterSnapshot snapshot;
    };

    /** Slot 0 current at version 0, every value 0, program index 0. */
    ParameterStateStore() noexcept;

    ParameterStateStore (const ParameterStateStore&) = delete;
    ParameterStateStore& operator= (const ParameterStateStore&) = delete;

    /** Bounded read: at most maxAttempts attempts; false (and out untouched) when all failed. */
    bool read (ParameterSnapshot& out, int maxAttempts) noexcept;

    /** Unbounded read: retries until an attempt succeeds. */
    ParameterSnapshot read() noexcept;

    /**
        Publishes a copy of the current snapshot changed by modifier (called as
        modifier (ParameterSnapshot&)). The modifier may run several times, each
        time on a fresh copy, so it must depend only on that copy and its captures,
        and must neither allocate nor throw.
    */
    template <typename Modifier>
    void update (Modifier&& modifier) noexcept;

    /** The raw sequence word: 64 x (number of publishes) + current slot index. */
    std::uint64_t sequenceWord() const noexcept { return sequence.load (std::memory_order_acquire); }

private:
    friend struct ParameterStateStoreProbe; // tests inspect and pin slots

    /** One read attempt; on success fills out and reports the sequence value it saw. */
    bool tryRead (ParameterSnapshot& out, std::uint64_t& seenSequence) noexcept;

    /** Claims a free slot other than the one read (s & 63) and the one current now; numSlots when none. */
    std::uint32_t claimFreeSlot (std::uint64_t s) noexcept;

    Slot slots[numSlots];
    std::atomic<std::uint64_t> sequence { 0 };
};

template <typename Modifier>
void ParameterStateStore::update (Modifier&& modifier) noexcept
{
    for (;;)
    {
        ParameterSnapshot copy;
        std::uint64_t s = 0;
        bool haveCopy = false;

        for (int attempt = 0; attempt < writerReadAttempts && ! haveCopy; ++attempt)
            haveCopy = tryRead (copy, s);

        if (! haveCopy)
            continue;

        modifier (copy);

        const auto c = claimFreeSlot (s);
        if (c == numSlots)
            continue;

        auto& target = slots[c];
        target.snapshot = copy;
        // Two holders: the current reference it is about to become and this writer's own.
        target.state.store (2, std::memory_order_release);

        auto expected = s;
        const auto next = ((s & ~slotMask) + numSlots) | c;

        if (! sequence.compare_exchange_strong (expected, next, std::memory_order_acq_rel, std::memory_order_acquire))
        {
            target.state.fetch_sub (2, std::memory_order_release);
            continue;
        }

        slots[s & slotMask].state.fetch_sub (1, std::memory_order_release);
        target.state.fetch_sub (1, std::memory_order_release);
        return;
    }
}

} // namespace selvarin
