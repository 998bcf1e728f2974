/*
 * Implements the reading and slot-claiming halves of the store's protocol. A read pins the current
 * slot by raising its holder count, checks that the sequence still names that slot, then copies
 * and unpins it. claimFreeSlot scans the other slots, starting after s's slot, and takes the first
 * one with no holders by swapping its state from 0 to claimedState.
 */
#include "params/ParameterStateStore.h"

namespace selvarin
{

ParameterStateStore::ParameterStateStore() noexcept
{
    // One holder stands for being current; update drops it when it publishes a successor.
    slots[0].state.store (1, std::memory_order_release);
}

bool ParameterStateStore::tryRead (ParameterSnapshot& out, std::uint64_t& seenSequence) noexcept
{
    const auto s = sequence.load (std::memory_order_acquire);
    auto& slot = slots[s & slotMask];

    auto held = slot.state.load (std::memory_order_relaxed);
    if (held >= holderLimit)
        return false; // claimed by a writer, or at the holder limit

    if (! slot.state.compare_exchange_strong (held, held + 1, std::memory_order_acquire, std::memory_order_relaxed))
        return false;

    // A writer may have published, and the slot been reclaimed, before the increment; an unchanged
    // sequence means the slot still holds its current reference, so no writer can claim and
    // overwrite it during the copy.
    if (sequence.load (std::memory_order_acquire) != s)
    {
        slot.state.fetch_sub (1, std::memory_order_release);
        return false;
    }

    out = slot.snapshot;
    slot.state.fetch_sub (1, std::memory_order_release);
    seenSequence = s;
    return true;
}

bool ParameterStateStore::read (ParameterSnapshot& out, int maxAttempts) noexcept
{
    std::uint64_t seen = 0;
    for (int attempt = 0; attempt < maxAttempts; ++attempt)
        if (tryRead (out, seen))
            return true;
    return false;
}

ParameterSnapshot ParameterStateStore::read() noexcept
{
    ParameterSnapshot out;
    std::uint64_t seen = 0;
    while (! tryRead (out, seen)) {}
    return out;
}

std::uint32_t ParameterStateStore::claimFreeSlot (std::uint64_t s) noexcept
{
    for (std::uint64_t j = 1; j < numSlots; ++j)
    {
        const auto c = static_cast<std::uint32_t> ((s + j) & slotMask);

        // Also skips the slot the sequence names now, which may differ from s's slot.
        if ((sequence.load (std::memory_order_acquire) & slotMask) == c)
            continue;

        std::uint32_t expected = 0;
        if (slots[c].state.compare_exchange_strong (expected, claimedState, std::memory_order_acquire, std::memory_order_relaxed))
            return c;
    }
    // No slot had zero holders; update then starts its pass again.
    return numSlots;
}

} // namespace selvarin
