// The saved state: the tree and its binary block, the strict all-or-nothing
// reader, old versions, the processor's frame around them and exact round trips.
#include "params/FactoryPrograms.h"
#include "plugin/PluginProcessor.h"
#include "state/StateFormat.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

using namespace selvarin;

namespace
{
// Comparing bit patterns tells -0.0 apart from 0.0, which EXPECT_EQ on floats treats as equal.
std::uint32_t bitsOf (float v) { return std::bit_cast<std::uint32_t> (v); }

// Compares every stored value by its bits, then the program index, and tags each failure with
// context.
void expectSameBits (const ParameterSnapshot& a, const ParameterSnapshot& b, const std::string& context)
{
    for (std::size_t i = 0; i < numParameters; ++i)
        EXPECT_EQ (bitsOf (a.value[i]), bitsOf (b.value[i])) << context << ": value " << i << " " << a.value[i] << " vs " << b.value[i];
    EXPECT_EQ (a.programIndex, b.programIndex) << context;
}

/** Counts value notifications and gestures on all parameters. */
struct Notifications final : juce::AudioProcessorParameter::Listener
{
    // Attaches to every parameter on construction and detaches in the destructor, so counting
    // covers exactly the object's lifetime.
    explicit Notifications (Parameters& p) : params (p)
    {
        for (auto* q : params.params)
            q->addListener (this);
    }
    ~Notifications() override
    {
        for (auto* q : params.params)
            q->removeListener (this);
    }
    // Both counters only increase; the tests check totals, not order.
    void parameterValueChanged (int, float) override { ++values; }
    void parameterGestureChanged (int, bool) override { ++gestures; }

    Parameters& params;
    int values = 0, gestures = 0;
};

/** The framework's binary block around the bytes of an XML text, with a length field of their count. */
juce::MemoryBlock wrap (std::string_view xml)
{
    juce::MemoryBlock block;
    // Passing false means the stream writes from the start of block instead of appending to its
    // contents.
    juce::MemoryOutputStream out (block, false);
    // writeInt stores little-endian, so this magic word fills the first four bytes in the order
    // BinaryBlockLayout checks.
    out.writeInt (0x21324356);
    // The length covers the text only, not the terminating zero, so the block is 9 bytes longer
    // than the text.
    out.writeInt (static_cast<int> (xml.size()));
    out.write (xml.data(), xml.size());
    out.writeByte (0);
    // Flushing ensures every byte is in block before it is returned.
    out.flush();
    return block;
}

/** text with the first occurrence of from replaced by to. */
std::string replaced (std::string text, std::string_view from, std::string_view to)
{
    const auto at = text.find (from);
    // A missing pattern fails the calling test, and the text is then returned unchanged.
    EXPECT_NE (at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace (at, from.size(), to);
}

juce::MemoryBlock readDataFile (const char* name)
{
    juce::MemoryBlock block;
    // Data files are looked up under the "states" folder of the directory KESTRIN_TEST_DATA_DIR
    // names.
    const auto file = juce::File (KESTRIN_TEST_DATA_DIR).getChildFile ("states").getChildFile (name);
    // A failed load fails the test and returns an empty block, which the loader then has to
    // reject.
    EXPECT_TRUE (file.loadFileAsData (block)) << file.getFullPathName();
    return block;
}

struct SavedState : ::testing::Test
{
    SelvarinAudioProcessor processor;
    // Reference to the fixture processor's parameters; every test reads and writes through it.
    Parameters& params = processor.params;

    ParameterSnapshot snapshot() const { return params.store->read(); }
    // Reads a fresh snapshot on each call, so values are never cached between steps.
    float stored (std::size_t i) const { return snapshot().value[i]; }

    /** A version-4 tree of program 5 with band 2 bypassed and the mix at 0.25, so that defaults show. */
    juce::ValueTree baseTree()
    {
        // A separate processor builds the tree, so the fixture processor's state is untouched.
        SelvarinAudioProcessor source;
        source.setCurrentProgram (5);
        // Writing straight into the store keeps program index 5 while two values differ from
        // program 5's table, so a reader that filled in defaults or re-applied the program would
        // show.
        source.params.store->update ([] (ParameterSnapshot& s) noexcept {
            s.value[paramIndex::bypass (1)] = 1.0f;
            s.value[paramIndex::mix] = 0.25f;
        });
        return source.params.toValueTree();
    }
};

// Finds the first child whose "id" property equals id; the tests rely on ids being unique in a
// written tree.
juce::ValueTree childFor (juce::ValueTree& tree, const char* id) { return tree.getChildWithProperty ("id", id); }

void removeChild (juce::ValueTree& tree, const char* id) { tree.removeChild (childFor (tree, id), nullptr); }

void setValueText (juce::ValueTree& tree, const char* id, const juce::String& text)
{
    // The value is set as text, so the reader's own parsing of number strings is what gets tested.
    childFor (tree, id).setProperty ("value", text, nullptr);
}
} // namespace

TEST_F (SavedState, TreeAsWritten)
{
    processor.setCurrentProgram (5);
    const auto tree = params.toValueTree();

    // Property order is checked too: factoryProgram comes first, stateVersion second, and no other
    // properties appear.
    EXPECT_EQ (tree.getType().toString(), "SelvarinState");
    ASSERT_EQ (tree.getNumProperties(), 2);
    EXPECT_EQ (tree.getPropertyName (0).toString(), "factoryProgram");
    EXPECT_EQ (tree.getPropertyName (1).toString(), "stateVersion");
    // The program number must be stored as an int, not as a string.
    EXPECT_TRUE (tree["factoryProgram"].isInt());
    EXPECT_EQ (static_cast<int> (tree["factoryProgram"]), 5);
    EXPECT_EQ (static_cast<int> (tree["stateVersion"]), 4);

    ASSERT_EQ (tree.getNumChildren(), 22);
    const auto s = snapshot();
    for (int i = 0; i < 22; ++i)
    {
        const auto child = tree.getChild (i);
        EXPECT_EQ (child.getType().toString(), "PARAM");
        // Each child has exactly id and value, with id first.
        ASSERT_EQ (child.getNumProperties(), 2);
        EXPECT_EQ (child.getPropertyName (0).toString(), "id");
        EXPECT_EQ (child["id"].toString(), params.params[static_cast<std::size_t> (i)]->getParameterID());
        // Values are written as doubles; widening a float to double is exact, so the comparison
        // needs no tolerance.
        EXPECT_TRUE (child["value"].isDouble()) << i;
        EXPECT_EQ (static_cast<double> (child["value"]), static_cast<double> (s.value[i])) << i;
    }
}

TEST_F (SavedState, BinaryBlockLayout)
{
    processor.setCurrentProgram (5);
    juce::MemoryBlock block;
    processor.getStateInformation (block);

    // A block must hold at least the 8-byte header and the terminating zero.
    ASSERT_GT (block.getSize(), 9u);
    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);
    // Reassembles the little-endian length from bytes 4 to 7.
    const auto length = static_cast<std::size_t> (bytes[4] | bytes[5] << 8 | bytes[6] << 16 | bytes[7] << 24);
    // The declared length excludes the 8 header bytes and the final zero.
    EXPECT_EQ (length, block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    // Decodes exactly the declared length of text, starting after the header.
    const juce::String text (juce::CharPointer_UTF8 (reinterpret_cast<const char*> (bytes + 8)),
                             juce::CharPointer_UTF8 (reinterpret_cast<const char*> (bytes + 8 + length)));
    // A single space separates the header from the root, and each value is the stored float
    // printed as a double, so 1.000000357627869 is the exact expansion of the input value of
    // program 5.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> "
                                  "<SelvarinState factoryProgram=\"5\" stateVersion=\"4\">"
                                  "<PARAM id=\"input\" value=\"1.000000357627869\"/>"
                                  "<PARAM id=\"output\" value=\"-11.5\"/>"
                                  "<PARAM id=\"shape\" value=\"2.0\"/>"))
        << text;
    EXPECT_TRUE (text.endsWith ("<PARAM id=\"bypass3\" value=\"0.0\"/></SelvarinState>")) << text;
    // The text must not contain CR or LF, so it fits on one line.
    EXPECT_FALSE (text.containsAnyOf ("\r\n")) << "one line";
    // The length field counts UTF-8 bytes, not characters.
    EXPECT_EQ (text.getNumBytesAsUTF8(), length);
}

TEST_F (SavedState, RoundTripRestoresEveryBit)
{
    // One snapshot for every factory program, with its index, forms the start of the round-trip
    // set.
    std::vector<ParameterSnapshot> states;
    for (int n = 0; n < numFactoryPrograms; ++n)
    {
        processor.setCurrentProgram (n);
        states.push_back (snapshot());
    }

    // Range ends, tiny values (1.7881393e-7 is in the factory programs), the smallest
    // subnormal, a negative zero, edges closer than half an octave.
    ParameterSnapshot odd = states[0];
    // 40 is the highest program number the reader accepts.
    odd.programIndex = 40;
    // Negative zero only survives if value texts keep their sign, which expectSameBits checks.
    odd.value[paramIndex::input] = -0.0f;
    odd.value[paramIndex::output] = 20.000003814697266f;
    odd.value[paramIndex::drive (0)] = 1.7881393e-7f;
    odd.value[paramIndex::drive (1)] = -24.0f;
    // The smallest subnormal float must survive printing as a double and parsing back.
    odd.value[paramIndex::drive (2)] = std::numeric_limits<float>::denorm_min();
    odd.value[paramIndex::drive (3)] = 23.999998f;
    odd.value[paramIndex::level (0)] = -12.00000286102295f;
    odd.value[paramIndex::level (1)] = 0.1f;
    odd.value[paramIndex::level (2)] = 1.0f / 3.0f;
    odd.value[paramIndex::edge (0)] = 24.999990463256836f;
    odd.value[paramIndex::edge (1)] = 26.0f;
    odd.value[paramIndex::edge (2)] = 26.000002f;
    odd.value[paramIndex::edge (4)] = 22050.009765625f;
    odd.value[paramIndex::mix] = 0.0f;
    odd.value[paramIndex::bypass (3)] = 1.0f;
    states.push_back (odd);

    for (const auto& state : states)
    {
        // Replaces the whole snapshot, program index included, without going through
        // applyProgram's sanitising.
        params.store->update ([&state] (ParameterSnapshot& s) noexcept { s = state; });
        juce::MemoryBlock block;
        processor.getStateInformation (block);

        // Loading into a new processor means no leftover value can hide a field that was not
        // restored.
        SelvarinAudioProcessor other;
        other.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
        expectSameBits (other.params.store->read(), state, "program " + std::to_string (state.programIndex));
    }
}

TEST_F (SavedState, EveryLayoutOfTheFrameworksWriterLoads)
{
    // The text checks ahead of the parser must pass whatever the framework's writer emits,
    // in any of its layouts (earlier builds may have saved with line breaks, wrapped
    // attributes or no header), including its escapes of awkward characters.
    processor.setCurrentProgram (5);
    // Builds the tree the processor would save for program 5, then adds an extra child.
    auto tree = params.toValueTree();
    juce::ValueTree note ("NOTE");
    // Puts the characters the writer must escape, along with non-ASCII UTF-8 text, into an
    // attribute of the extra child.
    note.setProperty ("text", juce::String (juce::CharPointer_UTF8 ("q\" a& l< g> p' t\t n\n r\r \xc3\xa9 \xe2\x82\xac \xf0\x9d\x84\x9e")), nullptr);
    // The reader ignores child types other than PARAM, so this extra child only tests the text
    // checks and parsing.
    tree.appendChild (note, nullptr);
    const auto xml = tree.createXml();
    ASSERT_NE (xml, nullptr);

    // Three layouts: the default one, one without the header, and one on a single line.
    const juce::XmlElement::TextFormat layouts[] = { {}, juce::XmlElement::TextFormat().withoutHeader(),
                                                     juce::XmlElement::TextFormat().singleLine() };
    for (const auto& layout : layouts)
    {
        const auto text = xml->toString (layout).toStdString();
        const auto block = wrap (text);
        // Starting from 17 makes a successful load show as a change to 5.
        processor.setCurrentProgram (17);
        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
        EXPECT_EQ (processor.getCurrentProgram(), 5) << text;
    }
}

TEST_F (SavedState, ReaderAcceptsAndRejects)
{
    using Edit = std::function<void (juce::ValueTree&)>;
    // One reader input: an edit to the base tree and whether the reader must accept the result.
    struct Case
    {
        const char* name;
        Edit edit;
        bool accepted;
        // For accepted cases, the value expected at index, compared by bits, and the program index
        // expected after loading.
        std::size_t index = 0; // for accepted cases: one value to check
        float value = 0.0f;
        // 5 is the program index of baseTree, so cases that leave the program alone expect it.
        int program = 5;
    };

    // Returns an edit that sets stateVersion to v; both string and int forms are tried, so "04" is
    // accepted but "+4" is not.
    const auto version = [] (const juce::var& v) { return [v] (juce::ValueTree& t) { t.setProperty ("stateVersion", v, nullptr); }; };
    const auto program = [] (const juce::var& v) { return [v] (juce::ValueTree& t) { t.setProperty ("factoryProgram", v, nullptr); }; };
    // Returns an edit that replaces one parameter's value text.
    const auto text = [] (const char* id, const char* t) { return [id, t] (juce::ValueTree& tree) { setValueText (tree, id, t); }; };
    const auto withoutMixAndBypasses = [] (juce::ValueTree& t) {
        for (const char* id : { "mix", "bypass0", "bypass1", "bypass2", "bypass3" })
            removeChild (t, id);
    };
    // Leaves the mix in place, so a version-3 tree can show that its own mix value is kept.
    const auto withoutBypasses = [] (juce::ValueTree& t) {
        for (const char* id : { "bypass0", "bypass1", "bypass2", "bypass3" })
            removeChild (t, id);
    };
    // Composes two edits, applied in the order given.
    const auto both = [] (Edit a, Edit b) { return [a, b] (juce::ValueTree& t) { a (t); b (t); }; };
    // Returns an edit that appends a child of the given type; a null id leaves the "id" property
    // off entirely.
    const auto addChild = [] (const char* type, const char* id, const char* value) {
        return [=] (juce::ValueTree& t) {
            juce::ValueTree c (type);
            if (id != nullptr)
                c.setProperty ("id", id, nullptr);
            c.setProperty ("value", value, nullptr);
            t.appendChild (c, nullptr);
        };
    };

    const auto mix = paramIndex::mix;
    const auto bypass1 = paramIndex::bypass (1);
    const auto drive0 = paramIndex::drive (0);

    // Versions without a mix load it as 1.0, and versions below 3 also default the bypasses to
    // off; version 4 needs all five of those children.
    const Case cases[] = {
        { "as written", [] (juce::ValueTree&) {}, true, mix, 0.25f },
        // Versions.
        { "no version, no mix, no bypasses", both ([] (juce::ValueTree& t) { t.removeProperty ("stateVersion", nullptr); }, withoutMixAndBypasses), true, mix, 1.0f },
        { "version 1 defaults the bypasses", both (version ("1"), withoutMixAndBypasses), true, bypass1, 0.0f },
        { "version 2 defaults the mix", both (version ("2"), withoutMixAndBypasses), true, mix, 1.0f },
        { "version 4 needs the mix and bypasses", both (version ("4"), withoutMixAndBypasses), false },
        { "version 3 needs the mix", both (version ("3"), [] (juce::ValueTree& t) { removeChild (t, "mix"); }), false },
        { "version 3 defaults the bypasses", both (version ("3"), withoutBypasses), true, bypass1, 0.0f },
        { "version 3 keeps its mix", both (version ("3"), withoutBypasses), true, mix, 0.25f },
        { "version 04", version ("04"), true, mix, 0.25f },
        { "version as an int", version (4), true, mix, 0.25f },
        { "version +4", version ("+4"), false },
        { "version with a leading space", version (" 4"), false },
        { "version with a trailing space", version ("4 "), false },
        { "version 4.0", version ("4.0"), false },
        { "version 0", version ("0"), false },
        { "version 5", version ("5"), false },
        { "version empty", version (""), false },
        // Programs.
        { "program -0", program ("-0"), true, mix, 0.25f, 0 },
        { "program 40", program ("040"), true, mix, 0.25f, 40 },
        { "no program", [] (juce::ValueTree& t) { t.removeProperty ("factoryProgram", nullptr); }, true, mix, 0.25f, 0 },
        { "program 41", program ("41"), false },
        { "program -1", program ("-1"), false },
        { "program overflowing int32", program ("2147483648"), false },
        { "program 1.0", program ("1.0"), false },
        // Value texts.
        { "spaces around a value", text ("pre0", " 1.5 \t"), true, drive0, 1.5f },
        { "exponent", text ("pre0", "2e1"), true, drive0, 20.0f },
        { "range end", text ("pre0", "-24"), true, drive0, -24.0f },
        { "decimal comma", text ("pre0", "1,5"), false },
        { "trailing letter", text ("pre0", "1.5a"), false },
        { "empty value", text ("pre0", ""), false },
        { "infinity", text ("pre0", "inf"), false },
        { "not a number", text ("pre0", "nan"), false },
        { "beyond the float range", text ("pre0", "1e39"), false },
        { "above the range", text ("pre0", "24.00001"), false },
        // Range ends a few float steps beyond the nominal limits, and snapping.
        { "input at 20.5", text ("input", "20.5"), false },
        { "input at its range end", text ("input", "20.000003814697266"), true, paramIndex::input, 20.000003814697266f },
        { "input one step past its end", text ("input", "20.000005722045898"), false },
        { "edge at its range start", text ("edge0", "24.99999"), true, paramIndex::edge (0), 24.999990463256836f },
        { "edge below its range", text ("edge0", "24.99998"), false },
        { "shape 2.4 snaps to 2", text ("shape", "2.4"), true, paramIndex::shape, 2.0f },
        { "shape 3.5 snaps to 4", text ("shape", "3.5"), true, paramIndex::shape, 4.0f },
        { "shape 4.5 is out of range", text ("shape", "4.5"), false },
        { "bypass 0.7 snaps to on", text ("bypass1", "0.7"), true, bypass1, 1.0f },
        { "bypass 0.49 snaps to off", text ("bypass1", "0.49"), true, bypass1, 0.0f },
        // Children.
        { "duplicate parameter", addChild ("PARAM", "pre0", "0"), false },
        { "duplicate with an equal value", [] (juce::ValueTree& t) { t.appendChild (childFor (t, "mix").createCopy(), nullptr); }, false },
        { "unknown parameter ignored", addChild ("PARAM", "bogus", "99"), true, mix, 0.25f },
        { "other child types ignored", addChild ("FOO", "input", "99"), true, paramIndex::input, 1.0000003576278687f },
        { "PARAM without id ignored", addChild ("PARAM", nullptr, "99"), true, mix, 0.25f },
        { "ids are case-sensitive", addChild ("PARAM", "Input", "99"), true, paramIndex::input, 1.0000003576278687f },
        { "missing input", [] (juce::ValueTree& t) { removeChild (t, "input"); }, false },
        { "missing edge in version 1", both (version ("1"), [] (juce::ValueTree& t) { removeChild (t, "edge0"); }), false },
        { "parameter only under another name", [] (juce::ValueTree& t) { childFor (t, "input").setProperty ("id", "Input", nullptr); }, false },
        { "parameter without value", [] (juce::ValueTree& t) { childFor (t, "output").removeProperty ("value", nullptr); }, false },
        { "wrong root type", [] (juce::ValueTree& t) {
              juce::ValueTree other ("OtherState");
              other.copyPropertiesAndChildrenFrom (t, nullptr);
              t = other;
          }, false },
    };

    // The base tree is built once, and each case edits its own deep copy.
    const auto base = baseTree();
    for (const auto& c : cases)
    {
        // Start each case from a different state, so that any partial write would show.
        processor.setCurrentProgram (17);
        const auto before = snapshot();
        // Recorded so the test can show how many store updates a load publishes.
        const auto sequence = params.store->sequenceWord();

        auto tree = base.createCopy();
        c.edit (tree);

        Notifications notifications (params);
        // loadFromValueTree reports acceptance, and a rejection must leave everything as it was.
        EXPECT_EQ (params.loadFromValueTree (tree), c.accepted) << c.name;

        if (c.accepted)
        {
            EXPECT_EQ (bitsOf (stored (c.index)), bitsOf (c.value)) << c.name << ": " << stored (c.index);
            EXPECT_EQ (snapshot().programIndex, c.program) << c.name;
            // The bits above the low six of the sequence word count store updates, and an accepted
            // load must add exactly one.
            EXPECT_EQ ((params.store->sequenceWord() >> 6) - (sequence >> 6), 1u) << c.name << ": one store update";
            // An accepted load notifies each of the 22 parameters once.
            EXPECT_EQ (notifications.values, 22) << c.name;
        }
        else
        {
            // A rejected tree must leave every value bit and the program index as they were, with
            // nothing published and no notifications sent.
            expectSameBits (snapshot(), before, c.name);
            EXPECT_EQ (params.store->sequenceWord(), sequence) << c.name << ": nothing published";
            EXPECT_EQ (notifications.values, 0) << c.name;
        }
        // Loading never opens gestures, whether the tree is accepted or not.
        EXPECT_EQ (notifications.gestures, 0) << c.name;
    }
}

TEST_F (SavedState, OldVersionsLoadFromDataFiles)
{
    // values lists all 22 stored floats in parameter-index order.
    struct Expected { const char* file; int program; std::vector<float> values; };
    const Expected cases[] = {
        { "state-v1.bin", 5,
          { 3.5f, -6.0f, 2.0f, 0.0f, 12.0f, -3.25f, 0.0f, 1.5f, -24.0f, 12.0f, 6.0f, 0.0f,
            25.0f, 180.5f, 900.0f, 5000.0f, 16000.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
        { "state-v2.bin", 12,
          { -1.25f, 2.0f, 4.0f, 3.0f, 0.0f, 0.0f, 24.0f, -12.0f, 5.5f, 5.5f, -7.0f, 1.0f,
            40.0f, 120.0f, 700.0f, 3000.0f, 20000.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
        { "state-v3.bin", 0,
          { 0.0f, 0.0f, 1.0f, 1.0f, 6.0f, -6.0f, 6.0f, -6.0f, 6.0f, -6.0f, 6.0f, -6.0f,
            30.0f, 150.0f, 800.0f, 4000.0f, 18000.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.0f } },
        { "state-v4.bin", 40,
          { 1.7881393e-7f, -11.5f, 2.0f, 4.0f, 20.000002f, 7.666667f, 14.000001f, 6.333334f, 6.0000005f, 8.5f,
            12.0f, 12.0f, 59.816044f, 94.9665f, 752.6427f, 4929.5034f, 13877.544f, 0.75f, 0.0f, 1.0f, 0.0f, 1.0f } },
    };

    for (const auto& c : cases)
    {
        SelvarinAudioProcessor fresh;
        const auto block = readDataFile (c.file);
        // A successful load raises changeCounter by exactly one.
        const auto counter = fresh.changeCounter.load();
        fresh.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

        const auto s = fresh.params.store->read();
        EXPECT_EQ (s.programIndex, c.program) << c.file;
        EXPECT_EQ (fresh.changeCounter.load(), counter + 1) << c.file;
        for (std::size_t i = 0; i < numParameters; ++i)
            EXPECT_EQ (s.value[i], c.values[i]) << c.file << " value " << i;
    }
}

TEST_F (SavedState, ProcessorFrameLimitsAndEffects)
{
    processor.setCurrentProgram (5);
    juce::MemoryBlock valid;
    processor.getStateInformation (valid);

    // Padded to exactly 1 MiB: the bytes after the declared text are ignored.
    juce::MemoryBlock largest (valid);
    // Zero-filled padding up to maxStateBytes; the padding lies beyond the declared length.
    largest.setSize (static_cast<std::size_t> (stateFormat::maxStateBytes), true);
    juce::MemoryBlock tooLarge (largest);
    // One byte over the limit must be rejected even though the state inside is valid.
    tooLarge.setSize (largest.getSize() + 1, true);

    struct Case { const char* name; const void* data; int size; bool loads; };
    // The cases cover a null pointer with a valid size, zero and negative sizes, the 8-byte header
    // alone, and a block cut in half.
    const Case cases[] = {
        { "valid", valid.getData(), static_cast<int> (valid.getSize()), true },
        { "null", nullptr, static_cast<int> (valid.getSize()), false },
        { "size 0", valid.getData(), 0, false },
        { "negative size", valid.getData(), -1, false },
        { "exactly 1 MiB", largest.getData(), static_cast<int> (largest.getSize()), true },
        { "1 MiB and a byte", tooLarge.getData(), static_cast<int> (tooLarge.getSize()), false },
        { "header only", valid.getData(), 8, false },
        { "cut inside the XML", valid.getData(), static_cast<int> (valid.getSize() / 2), false },
    };

    for (const auto& c : cases)
    {
        // Sets up history: picks of 10 and 11, then undoing 11, which leaves one entry on each
        // stack and 10 current.
        processor.setCurrentProgram (9);
        processor.loadFactoryProgram (10);
        processor.loadFactoryProgram (11);
        ASSERT_TRUE (processor.history.undoLatest()); // one entry on each stack, program 10 current
        const auto counter = processor.changeCounter.load();

        // The plug-in client loads through loadState, which says whether the state was taken.
        EXPECT_EQ (processor.loadState (c.data, c.size), c.loads) << c.name;

        // A taken state selects program 5 and clears both history stacks; a refused one leaves
        // program 10, the counter and both stacks unchanged.
        EXPECT_EQ (processor.getCurrentProgram(), c.loads ? 5 : 10) << c.name;
        EXPECT_EQ (processor.changeCounter.load(), counter + (c.loads ? 1u : 0u)) << c.name;
        EXPECT_EQ (processor.history.undo.size(), c.loads ? 0u : 1u) << c.name;
        EXPECT_EQ (processor.history.redo.size(), c.loads ? 0u : 1u) << c.name;
    }
}

TEST_F (SavedState, MalformedBlocksAreIgnoredSafely)
{
    processor.setCurrentProgram (5);
    juce::MemoryBlock valid;
    processor.getStateInformation (valid);
    // The XML text alone, without the 8-byte header and the trailing zero.
    const std::string xml (static_cast<const char*> (valid.getData()) + 8, valid.getSize() - 9);
    const std::string end ("</SelvarinState>");
    /** The valid state with extra content before its end: rejected only for what that content holds. */
    const auto validWith = [&] (std::string_view extra) { return wrap (replaced (xml, end, std::string (extra) + end)); };

    // Returns a copy of the valid block with bytes 4 to 7 overwritten by length.
    const auto withLength = [&valid] (std::uint32_t length) {
        juce::MemoryBlock b (valid);
        std::memcpy (static_cast<char*> (b.getData()) + 4, &length, 4);
        return b;
    };

    std::vector<std::pair<const char*, juce::MemoryBlock>> cases;
    juce::MemoryBlock badMagic (valid);
    // Changes the last of the four magic bytes.
    static_cast<char*> (badMagic.getData())[3] = '?';
    cases.emplace_back ("bad magic", badMagic);
    cases.emplace_back ("length 0", withLength (0));
    // With the top bit set, the length reads as negative when taken as a 32-bit int.
    cases.emplace_back ("length with the top bit set", withLength (0x80000000u));
    cases.emplace_back ("not XML", wrap ("not xml at all"));
    // Drops the closing root tag.
    cases.emplace_back ("unclosed root", wrap (xml.substr (0, xml.size() - end.size())));
    cases.emplace_back ("some other XML", wrap ("<OtherPlugin a=\"1\"/>"));

    // Not UTF-8: a lone lead byte at the end of the text (the framework's decoder read past
    // it), an overlong form that the decoder takes for an ASCII character.
    auto loneLead = xml;
    // Replaces the final '>' of the closing tag with a lone lead byte.
    loneLead.back() = '\xf0';
    cases.emplace_back ("lone lead byte at the end", wrap (loneLead));
    cases.emplace_back ("overlong form in an ignored child", validWith ("<NOTE t=\"\xc0\xaf\"/>"));
    cases.emplace_back ("overlong '>' ending a comment", validWith ("<!-- --\xc0\xbe <?pi?>x -->"));

    // The framework's parser overflows its stack on deep nesting and hangs on a processing
    // instruction followed by text inside an element.
    std::string nest;
    // 100000 nested elements inside the root, each closed in turn.
    for (int i = 0; i < 100000; ++i)
        nest += "<a>";
    for (int i = 0; i < 100000; ++i)
        nest += "</a>";
    cases.emplace_back ("deeply nested", validWith (nest));
    cases.emplace_back ("instruction inside an element", validWith ("AA<?pi?>x"));
    // A character reference cut off at the end of the text made the parser read past it.
    cases.emplace_back ("cut-off reference", wrap ("<SelvarinState><N>&#x"));
    cases.emplace_back ("unknown reference", validWith ("<N>&e;</N>"));

    // The framework's tree conversion takes an attribute named "base64:..." for a binary
    // block whose size the value declares: -1 threw out of the load, 1500000000 made it
    // allocate 1.5 GB. Prefixed names are refused wherever they stand.
    const auto negativeSize = wrap ("<SelvarinState><PARAM base64:x=\"-1.\"/></SelvarinState>");
    // 63 bytes: the 8-byte header, 54 bytes of text and the terminating zero.
    EXPECT_EQ (negativeSize.getSize(), 63u) << "the short reproduction";
    cases.emplace_back ("negative binary size", negativeSize);
    cases.emplace_back ("huge binary size", wrap ("<SelvarinState><PARAM base64:x=\"1500000000.\"/></SelvarinState>"));
    // Only the first value attribute gets the prefix, which is enough for the whole state to be
    // refused.
    cases.emplace_back ("binary value of a parameter", wrap (replaced (xml, "value=\"", "base64:value=\"")));
    cases.emplace_back ("prefixed attribute in an ignored child", validWith ("<NOTE xmlns:k=\"u\"/>"));
    cases.emplace_back ("prefixed element", validWith ("<k:NOTE/>"));
    // Repeated attributes are not well-formed XML: the state is not read.
    cases.emplace_back ("repeated value", wrap (replaced (xml, "value=\"", "value=\"5\" value=\"")));
    cases.emplace_back ("repeated version", wrap (replaced (xml, "stateVersion=\"4\"", "stateVersion=\"4\" stateVersion=\"4\"")));

    // Each block goes through both entry points: setStateInformation must not throw, and loadState
    // must report refusal.
    for (const auto& [name, block] : cases)
    {
        processor.setCurrentProgram (17);
        const auto before = snapshot();
        const auto counter = processor.changeCounter.load();
        EXPECT_NO_THROW (processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()))) << name;
        EXPECT_FALSE (processor.loadState (block.getData(), static_cast<int> (block.getSize()))) << name;
        // Neither call may change any stored bit or the change counter.
        expectSameBits (snapshot(), before, name);
        EXPECT_EQ (processor.changeCounter.load(), counter) << name;
    }

    // A length beyond the data is cut to the data; other nested content within reason still loads.
    processor.setCurrentProgram (17);
    // The declared length is 100 bytes past the end of the block; the text is taken up to the
    // block's end and still loads.
    const auto longer = withLength (static_cast<std::uint32_t> (valid.getSize() + 100));
    processor.setStateInformation (longer.getData(), static_cast<int> (longer.getSize()));
    EXPECT_EQ (processor.getCurrentProgram(), 5);

    processor.setCurrentProgram (17);
    // Nested elements, an entity, CDATA and a comment inside an ignored child must not stop the
    // load.
    const auto nestedNote = validWith ("<NOTE><a><b><c>text &amp; <![CDATA[more]]></c></b></a><!-- note --></NOTE>");
    processor.setStateInformation (nestedNote.getData(), static_cast<int> (nestedNote.getSize()));
    EXPECT_EQ (processor.getCurrentProgram(), 5);
}
