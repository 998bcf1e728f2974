#pragma once

#include "params/ParameterStateStore.h"

namespace selvarin
{

/** Test access to the store's slots: inspect states and pin a slot as a suspended reader would. */
struct ParameterStateStoreProbe
{
    static std::uint32_t state (const ParameterStateStore& s, std::uint64_t slot)
    {
        return s.slots[slot].state.load();
    }

    static void setState (ParameterStateStore& s, std::uint64_t slot, std::uint32_t value)
    {
        s.slots[slot].state.store (value);
    }

    static const void* slotAddress (const ParameterStateStore& s, std::uint64_t slot) { return &s.slots[slot]; }

    static std::uint64_t currentSlot (const ParameterStateStore& s) { return s.sequenceWord() & ParameterStateStore::slotMask; }
    static std::uint64_t version (const ParameterStateStore& s) { return s.sequenceWord() >> 6; }
};

} // namespace selvarin
