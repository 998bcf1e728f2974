// libFuzzer target for the whole state path of the built module: bytes go to its
// IComponent::setState, as a host hands them over when it opens a project, so the
// framework's VST3 client (and its private section at the end of a state) is
// fuzzed together with the processor's reader. The first byte picks the form:
// bit 0 clear: the bytes are the blob; set: they are an XML text, wrapped in a
// well-formed binary block. Bit 1 set appends the private section the module
// itself writes, so mutations of a state's text also meet a genuine section.
//
// Checked on every input: the module still answers, and what it then saves loads
// back into it and saves again as the very same bytes.
#include "ComponentState.h"
#include "HostedPlugin.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
struct Harness
{
    juce::ScopedJuceInitialiser_GUI juce;
    kestrin::hosting::HostedPlugin plugin;
    juce::MemoryBlock genuineSection;

    Harness()
    {
        juce::String error;
        plugin = kestrin::hosting::loadVst3Bundle (juce::File (KESTRIN_BUNDLE_PATH).getFullPathName(), 48000.0, 512, error);
        if (plugin.instance == nullptr)
        {
            std::fprintf (stderr, "module state fuzzer: %s\n", error.toRawUTF8());
            std::abort();
        }

        // The bytes after the processor's own block ("VC2!", its length, the text, a 0).
        const auto saved = kestrin::hosting::getComponentState (*plugin.instance);
        const auto length = saved.getSize() >= 8 ? juce::ByteOrder::littleEndianInt (static_cast<const char*> (saved.getData()) + 4) : 0u;
        const auto front = static_cast<std::size_t> (length) + 9;
        if (front > saved.getSize())
            std::abort();
        genuineSection.append (static_cast<const char*> (saved.getData()) + front, saved.getSize() - front);
    }
};

Harness& harness()
{
    static Harness h;
    return h;
}

[[noreturn]] void fail (const char* what)
{
    std::fprintf (stderr, "module state fuzzer: %s\n", what);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;

    auto& h = harness();
    auto& instance = *h.plugin.instance;

    juce::MemoryBlock blob;
    if ((data[0] & 1) != 0)
    {
        juce::MemoryOutputStream out (blob, false);
        out.writeInt (0x21324356); // "VC2!"
        out.writeInt (static_cast<int> (size - 1));
        out.write (data + 1, size - 1);
        out.writeByte (0);
    }
    else
    {
        blob.append (data + 1, size - 1);
    }
    if ((data[0] & 2) != 0)
        blob.append (h.genuineSection.getData(), h.genuineSection.getSize());

    kestrin::hosting::setComponentState (instance, blob.getData(), blob.getSize());

    const auto saved = kestrin::hosting::getComponentState (instance);
    if (saved.isEmpty())
        fail ("the module saves nothing");
    if (! kestrin::hosting::setComponentState (instance, saved.getData(), saved.getSize()))
        fail ("the module refuses its own state");
    if (kestrin::hosting::getComponentState (instance) != saved)
        fail ("the module's own state loads back differently");
    return 0;
}
