// The framework's VST3 client appends a private section to every saved state
// (8 zero bytes, a small value tree, its size as 8 little-endian bytes, then
// "JUCEPrivateData") and looks for it again on load. A project file is outside
// input: whatever size such a section claims, the module must stay inside the
// blob it was given, and every state it ever wrote must still load.
#include "ComponentState.h"
#include "HostTestGlobals.h"
#include "HostedPlugin.h"
#include "MessageWait.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

using kestrin::hosting::getComponentState;
using kestrin::hosting::HostedPlugin;
using kestrin::hosting::setComponentState;

namespace
{
constexpr char magic[] = "JUCEPrivateData";
constexpr std::size_t magicSize = sizeof (magic) - 1;

HostedPlugin load()
{
    juce::String error;
    auto plugin = kestrin::hosting::loadVst3Bundle (hostTestBundlePath, 48000.0, 512, error);
    EXPECT_NE (plugin.instance, nullptr) << error;
    return plugin;
}

using Bytes = std::string;

Bytes bytesOf (const juce::MemoryBlock& block)
{
    return { static_cast<const char*> (block.getData()), block.getSize() };
}

Bytes le64 (std::uint64_t v)
{
    Bytes out;
    for (int i = 0; i < 8; ++i)
        out += static_cast<char> ((v >> (8 * i)) & 0xff);
    return out;
}

// Splits a saved state into the processor's own block and the private section after it.
struct SavedState
{
    Bytes front, section;
};

SavedState split (const Bytes& saved)
{
    if (saved.size() < 9 || saved.compare (0, 4, "VC2!") != 0)
        return {};
    std::uint32_t length = 0;
    std::memcpy (&length, saved.data() + 4, 4);
    const auto frontSize = static_cast<std::size_t> (length) + 9;
    if (frontSize > saved.size())
        return {};
    return { saved.substr (0, frontSize), saved.substr (frontSize) };
}

// A private section whose size field says `size`, around the given tree bytes.
Bytes section (std::uint64_t size, const Bytes& tree = {})
{
    return Bytes (8, '\0') + tree + le64 (size) + magic;
}

struct Trailers : ::testing::Test
{
    Bytes defaults;   // what a fresh instance saves
    Bytes programmed; // a state far from the defaults, as the module saves it
    SavedState parts;

    void SetUp() override
    {
        ASSERT_TRUE (hostTestBundlePath.isNotEmpty()) << "pass --bundle=<path to Kestrin.vst3>";
        auto fresh = load();
        ASSERT_NE (fresh.instance, nullptr);
        defaults = bytesOf (getComponentState (*fresh.instance));

        fresh.instance->setCurrentProgram (21);
        programmed = bytesOf (getComponentState (*fresh.instance));
        parts = split (programmed);
        ASSERT_FALSE (parts.front.empty());
        ASSERT_GT (parts.section.size(), 8 + 8 + magicSize) << "the framework writes a value tree";
        ASSERT_EQ (parts.section.substr (parts.section.size() - magicSize), magic);
        ASSERT_NE (programmed, defaults);
    }

    // Loads the blob into a fresh instance and returns what that instance then saves.
    Bytes loadIntoFresh (const Bytes& blob)
    {
        auto fresh = load();
        if (fresh.instance == nullptr)
            return {};
        setComponentState (*fresh.instance, blob.data(), blob.size());
        return bytesOf (getComponentState (*fresh.instance));
    }
};
} // namespace

TEST_F (Trailers, SizesThatDoNotFitLeaveTheModuleInsideTheBlob)
{
    const auto& front = parts.front;
    const auto tree = parts.section.substr (8, parts.section.size() - 8 - 8 - magicSize);
    const auto emptySectionSize = front.size() + 8 + 8 + magicSize;

    enum class Then { unchanged, frontLoaded };
    struct Case { const char* what; Bytes blob; Then then; };
    const Case cases[] = {
        { "size one past the blob", front + section (emptySectionSize + 1), Then::frontLoaded },
        { "size equal to the blob", front + section (emptySectionSize), Then::frontLoaded },
        { "size larger than the blob", front + section (1u << 20), Then::frontLoaded },
        { "size 2^31 - 256", front + section (0x7fffff00u), Then::frontLoaded },
        { "size 2^31", front + section (0x80000000u), Then::frontLoaded },
        { "size 2^32 + 1", front + section (0x100000001u), Then::frontLoaded },
        { "size 2^63", front + section (0x8000000000000000u), Then::frontLoaded },
        { "size 2^64 - 1", front + section (0xffffffffffffffffu), Then::frontLoaded },
        { "size 2^64 - 8 (wraps to a small step back)", front + section (0xfffffffffffffff8u), Then::frontLoaded },
        { "the real tree, size one too large", front + section (tree.size() + 1, tree), Then::frontLoaded },
        { "the real tree, size one too small", front + section (tree.size() - 1, tree), Then::frontLoaded },
        { "the real tree, size reaching into the state", front + section (tree.size() + 40, tree), Then::unchanged },
        { "the largest size that fits, reaching the blob's start", front + section (front.size() + tree.size(), tree), Then::unchanged },
        { "one more than fits", front + section (front.size() + tree.size() + 1, tree), Then::frontLoaded },
        { "size zero, nothing in front", section (0), Then::unchanged },
        { "size 2^31 - 256, nothing in front", section (0x7fffff00u), Then::unchanged },
        { "size and magic only, size zero", le64 (0) + magic, Then::unchanged },
        { "size and magic only, size 8", le64 (8) + magic, Then::unchanged },
        { "size and magic only, size 2^63", le64 (0x8000000000000000u) + magic, Then::unchanged },
        { "a blob shorter than size and magic", le64 (1).substr (0, 4) + magic, Then::unchanged },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto saved = loadIntoFresh (c.blob);
        ASSERT_FALSE (saved.empty()) << "the module still answers";
        EXPECT_EQ (saved, c.then == Then::unchanged ? defaults : programmed);
    }
}

TEST_F (Trailers, EveryStateTheModuleWritesStillLoads)
{
    // Bypass lives only in the framework's private section: a state saved while bypassed
    // must come back bypassed, one saved without the section must come back as it was.
    auto bypassedSource = load();
    ASSERT_NE (bypassedSource.instance, nullptr);
    const auto programmedBlob = programmed;
    ASSERT_TRUE (setComponentState (*bypassedSource.instance, programmedBlob.data(), programmedBlob.size()));
    bypassedSource.instance->getBypassParameter()->setValueNotifyingHost (1.0f);
    kestrin::testing::pumpUntil ([&] {
        return split (bytesOf (getComponentState (*bypassedSource.instance))).section != parts.section;
    });
    const auto bypassed = bytesOf (getComponentState (*bypassedSource.instance));
    ASSERT_EQ (split (bypassed).front, parts.front);
    ASSERT_NE (split (bypassed).section, parts.section) << "the section records the bypass";

    struct Case { const char* what; Bytes blob; Bytes expected; };
    const Case cases[] = {
        { "as saved", programmed, programmed },
        { "as saved while bypassed", bypassed, bypassed },
        { "without the private section", parts.front, programmed },
        { "with an empty private section", parts.front + section (0), programmed },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (loadIntoFresh (c.blob), c.expected);
    }
}

TEST_F (Trailers, SavedStatesOfEveryFormatVersionLoadWithAndWithoutTheSection)
{
    const auto dir = juce::File (KESTRIN_TEST_DATA_DIR).getChildFile ("states");
    for (const auto* name : { "state-v1.bin", "state-v2.bin", "state-v3.bin", "state-v4.bin" })
    {
        SCOPED_TRACE (name);
        juce::MemoryBlock file;
        ASSERT_TRUE (dir.getChildFile (name).loadFileAsData (file));
        const auto block = bytesOf (file);

        const auto plain = loadIntoFresh (block);
        EXPECT_NE (split (plain).front, split (defaults).front) << "the state loaded";
        EXPECT_EQ (loadIntoFresh (block + parts.section), plain);
        EXPECT_EQ (loadIntoFresh (block + section (0x7fffff00u)), plain);
    }
}
