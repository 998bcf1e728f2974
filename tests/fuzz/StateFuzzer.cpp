// libFuzzer target for the state loader. The first byte picks how the rest is used:
// even: the bytes are the state data as a host hands it over; odd: the bytes are an
// XML text, wrapped in a well-formed binary block, so mutations of a valid saved
// state's text reach the tree reader instead of dying at the block header.
//
// Checked on every input: a rejected state changes nothing; an accepted one holds
// only legal values and saves to a block that loads back to the very same bits.
#include "plugin/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
struct Harness
{
    juce::ScopedJuceInitialiser_GUI juce;
    SelvarinAudioProcessor processor;
};

Harness& harness()
{
    static Harness h;
    return h;
}

[[noreturn]] void fail (const char* what)
{
    std::fprintf (stderr, "state fuzzer: %s\n", what);
    std::abort();
}

bool sameBits (const selvarin::ParameterSnapshot& a, const selvarin::ParameterSnapshot& b)
{
    for (std::size_t i = 0; i < selvarin::numParameters; ++i)
        if (std::bit_cast<std::uint32_t> (a.value[i]) != std::bit_cast<std::uint32_t> (b.value[i]))
            return false;
    return a.programIndex == b.programIndex;
}

juce::MemoryBlock wrapXmlText (const std::uint8_t* text, std::size_t size)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356); // "VC2!"
    out.writeInt (static_cast<int> (size));
    out.write (text, size);
    out.writeByte (0);
    out.flush();
    return block;
}

void checkLegal (SelvarinAudioProcessor& p, const selvarin::ParameterSnapshot& s)
{
    if (s.programIndex < 0 || s.programIndex >= p.getNumPrograms())
        fail ("program index out of range");

    for (std::size_t i = 0; i < selvarin::numParameters; ++i)
    {
        const auto& range = p.params.params[i]->getNormalisableRange();
        const auto v = s.value[i];
        if (! (v >= range.start && v <= range.end))
            fail ("value out of range");
        if (range.interval > 0.0f && v != std::floor (v))
            fail ("stepped value not whole");
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;

    auto& p = harness().processor;
    const bool wrapText = (data[0] & 1) != 0;
    const auto block = wrapText ? wrapXmlText (data + 1, size - 1) : juce::MemoryBlock (data + 1, size - 1);

    const auto before = p.params.store->read();
    const auto counter = p.changeCounter.load();
    p.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    const auto after = p.params.store->read();

    if (p.changeCounter.load() == counter)
    {
        if (! sameBits (before, after))
            fail ("a rejected state changed the parameters");
        return 0;
    }

    checkLegal (p, after);

    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    p.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    if (p.changeCounter.load() != counter + 2)
        fail ("a saved state was rejected");
    if (! sameBits (after, p.params.store->read()))
        fail ("a saved state loaded back differently");

    return 0;
}
