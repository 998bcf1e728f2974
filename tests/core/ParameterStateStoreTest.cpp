// Single-threaded checks of the snapshot store's protocol: slot life cycle,
// sequence word arithmetic, refusals, and the lost-publish path.
#include "StoreProbe.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

using selvarin::ParameterSnapshot;
using selvarin::ParameterStateStore;
using Probe = selvarin::ParameterStateStoreProbe;

namespace
{
void setValue (ParameterStateStore& store, std::size_t index, float v)
{
    store.update ([=] (ParameterSnapshot& s) { s.value[index] = v; });
}

int countNonFreeSlots (const ParameterStateStore& store)
{
    int n = 0;
    for (std::uint64_t i = 0; i < ParameterStateStore::numSlots; ++i)
        n += Probe::state (store, i) != 0 ? 1 : 0;
    return n;
}
} // namespace

TEST (ParameterStateStore, StartsAtSlotZeroWithZeros)
{
    ParameterStateStore store;
    EXPECT_EQ (store.sequenceWord(), 0u);
    EXPECT_EQ (Probe::state (store, 0), 1u);
    EXPECT_EQ (countNonFreeSlots (store), 1);

    const auto snap = store.read();
    for (float v : snap.value)
        EXPECT_EQ (v, 0.0f);
    EXPECT_EQ (snap.programIndex, 0);
}

TEST (ParameterStateStore, EachPublishMovesToNextSlotAndGrowsWordBy64)
{
    ParameterStateStore store;
    for (int n = 1; n <= 130; ++n)
    {
        setValue (store, 3, static_cast<float> (n));
        // Without readers the writer claims the slot after the one it read, wrapping at 64.
        EXPECT_EQ (store.sequenceWord(), 64u * static_cast<std::uint64_t> (n) + static_cast<std::uint64_t> (n % 64));
        EXPECT_EQ (countNonFreeSlots (store), 1) << "only the current slot is held after publish " << n;
        EXPECT_EQ (Probe::state (store, Probe::currentSlot (store)), 1u);

        ParameterSnapshot out;
        ASSERT_TRUE (store.read (out, 1)) << "an uncontended read succeeds on its first attempt";
        EXPECT_EQ (out.value[3], static_cast<float> (n));
    }
}

TEST (ParameterStateStore, UpdateCarriesOtherValuesAndProgramForward)
{
    ParameterStateStore store;
    store.update ([] (ParameterSnapshot& s) { s.value[0] = 1.5f; s.programIndex = 7; });
    setValue (store, 21, -2.0f);

    const auto snap = store.read();
    EXPECT_EQ (snap.value[0], 1.5f);
    EXPECT_EQ (snap.value[21], -2.0f);
    EXPECT_EQ (snap.programIndex, 7);
}

TEST (ParameterStateStore, BoundedReadRefusesClaimedOrSaturatedSlotAndLeavesOutputAlone)
{
    for (auto blocking : { ParameterStateStore::claimedState, ParameterStateStore::holderLimit })
    {
        ParameterStateStore store;
        setValue (store, 0, 4.0f);
        const auto current = Probe::currentSlot (store);
        Probe::setState (store, current, blocking);

        ParameterSnapshot out;
        out.value[0] = 99.0f;
        EXPECT_FALSE (store.read (out, 8));
        EXPECT_EQ (out.value[0], 99.0f);

        Probe::setState (store, current, 1);
        EXPECT_TRUE (store.read (out, 8));
        EXPECT_EQ (out.value[0], 4.0f);
    }
}

TEST (ParameterStateStore, ReadAtOneBelowHolderLimitStillSucceeds)
{
    ParameterStateStore store;
    Probe::setState (store, 0, ParameterStateStore::holderLimit - 1);
    ParameterSnapshot out;
    EXPECT_TRUE (store.read (out, 1));
    EXPECT_EQ (Probe::state (store, 0), ParameterStateStore::holderLimit - 1);
}

TEST (ParameterStateStore, PinnedSlotIsSkippedUntilItsReaderLetsGo)
{
    ParameterStateStore store;
    setValue (store, 0, 1.0f); // current slot 1

    // A reader suspended while holding slot 1: one extra holder.
    const auto pinned = Probe::currentSlot (store);
    Probe::setState (store, pinned, Probe::state (store, pinned) + 1);

    for (int n = 0; n < 200; ++n)
    {
        setValue (store, 0, static_cast<float> (n + 2));
        ASSERT_NE (Probe::currentSlot (store), pinned) << "a held slot must never be claimed";
    }
    EXPECT_EQ (Probe::state (store, pinned), 1u) << "only the suspended reader holds it";

    Probe::setState (store, pinned, 0); // the reader lets go
    bool reused = false;
    float last = 0.0f;
    for (int n = 0; n < 64 && ! reused; ++n)
    {
        last = 1000.0f + static_cast<float> (n);
        setValue (store, 0, last);
        reused = Probe::currentSlot (store) == pinned;
    }
    EXPECT_TRUE (reused);
    EXPECT_EQ (store.read().value[0], last);
}

TEST (ParameterStateStore, LosingPublishFreesItsSlotAndReappliesOnTheWinnersSnapshot)
{
    ParameterStateStore store;
    int calls = 0;

    // The first pass of the outer update is overtaken by an inner publish, as if a
    // second writer had won the race between the read and the publish.
    store.update ([&] (ParameterSnapshot& s) {
        if (calls++ == 0)
            setValue (store, 5, 55.0f);
        s.value[6] = 66.0f;
    });

    EXPECT_EQ (calls, 2);
    const auto snap = store.read();
    EXPECT_EQ (snap.value[5], 55.0f);
    EXPECT_EQ (snap.value[6], 66.0f);
    EXPECT_EQ (Probe::version (store), 2u) << "one version per successful update";
    EXPECT_EQ (countNonFreeSlots (store), 1) << "the loser's claimed slot is free again";
}

TEST (ParameterStateStore, SharedStoreKeepsEverySlotOnItsOwnCacheLine)
{
    // The parameter model creates the store with make_shared; the slots must still start on
    // 64-byte boundaries so that readers and writers of neighbouring slots do not share a line.
    const auto store = std::make_shared<ParameterStateStore>();
    for (std::uint64_t i = 0; i < ParameterStateStore::numSlots; ++i)
        EXPECT_EQ (reinterpret_cast<std::uintptr_t> (Probe::slotAddress (*store, i)) % 64, 0u) << "slot " << i;
}
