// States a host hands to the module's setState. One the module refuses changes nothing
// at all, the bypass that the framework's client keeps after the processor's block
// included, and the host is told with kResultFalse. A valid state loads however the
// host's stream hands it over: in short pieces, with a wrong size, or with read counts
// larger than asked for.
#include "ChildProcess.h"
#include "HostEdits.h"
#include "SizedStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace Steinberg;
using rawhost::Bytes;

namespace
{
/** Saved states of program 21, as the module writes them, with the bypass off and on. */
struct Program21
{
    Bytes plain, bypassed;
};

Program21 program21States()
{
    Program21 states;
    auto source = rawhost::Plugin::loadOrFail();
    if (source == nullptr)
        return states;
    rawhost::selectProgram (*source, 21);
    states.plain = source->getState().value_or (Bytes {});
    source->controller().setParamNormalized (source->parameterId ("Bypass"), 1.0);
    states.bypassed = source->getState().value_or (Bytes {});
    return states;
}

/** The XML of a state with one attribute's text replaced. */
std::string withAttribute (std::string xml, const std::string& after, const std::string& text)
{
    const auto at = xml.find (after);
    if (at == std::string::npos)
        return {};
    const auto start = at + after.size();
    return xml.replace (start, xml.find ('"', start) - start, text);
}

Bytes bytesOf (const std::string& text) { return Bytes (text.begin(), text.end()); }

//==============================================================================
enum class Outcome
{
    refused, ///< kResultFalse, and the instance saves what it saved before
    taken    ///< kResultOk, and the instance saves program 21 bypassed
};

struct BlobCase
{
    const char* name;
    std::function<Bytes (const Program21&)> blob;
    Outcome outcome;
};

void PrintTo (const BlobCase& c, std::ostream* os) { *os << c.name; }

Bytes bypassedSection (const Program21& s) { return rawhost::splitState (s.bypassed).section; }
Bytes plainFront (const Program21& s) { return rawhost::splitState (s.plain).front; }
std::string plainXml (const Program21& s) { return rawhost::stateXml (s.plain); }

const BlobCase blobCases[] = {
    { "UnknownRootElement", [] (const Program21& s) {
          return rawhost::joined (rawhost::stateBlock (R"(<?xml version="1.0" encoding="UTF-8"?> <OtherState factoryProgram="3"/>)"), bypassedSection (s));
      }, Outcome::refused },
    { "TwoMebibytes", [] (const Program21& s) { return rawhost::joined (rawhost::joined (plainFront (s), Bytes (2 << 20, ' ')), bypassedSection (s)); }, Outcome::refused },
    { "UnknownVersion", [] (const Program21& s) {
          return rawhost::joined (rawhost::stateBlock (withAttribute (plainXml (s), "stateVersion=\"", "5")), bypassedSection (s));
      }, Outcome::refused },
    { "ValueOutOfRange", [] (const Program21& s) {
          return rawhost::joined (rawhost::stateBlock (withAttribute (plainXml (s), "id=\"input\" value=\"", "99")), bypassedSection (s));
      }, Outcome::refused },
    { "NotXml", [] (const Program21& s) { return rawhost::joined (rawhost::stateBlock ("not a state"), bypassedSection (s)); }, Outcome::refused },
    { "TheSectionAlone", [] (const Program21& s) { return bypassedSection (s); }, Outcome::refused },
    { "BytesBeforeTheSection", [] (const Program21& s) { return rawhost::joined (bytesOf ("hello"), bypassedSection (s)); }, Outcome::refused },
    { "NoBytes", [] (const Program21&) { return Bytes {}; }, Outcome::refused },
    { "ValidWithTheSection", [] (const Program21& s) { return rawhost::joined (plainFront (s), bypassedSection (s)); }, Outcome::taken },
};

class StatesHandedToSetState : public ::testing::TestWithParam<BlobCase> {};

TEST_P (StatesHandedToSetState, RefusedChangeNothingAndSaySo)
{
    const auto& c = GetParam();
    RAWHOST_IN_CHILD ({
        const auto states = program21States();
        ASSERT_NE (states.plain, states.bypassed) << "the section records the bypass";

        auto plugin = rawhost::Plugin::loadOrFail();
        ASSERT_NE (plugin, nullptr);
        ASSERT_TRUE (plugin->start());
        rawhost::selectProgram (*plugin, 3);
        const auto before = plugin->getState();
        ASSERT_TRUE (before.has_value());

        const auto result = plugin->setState (c.blob (states));
        if (c.outcome == Outcome::refused)
        {
            EXPECT_EQ (result, kResultFalse);
            EXPECT_EQ (plugin->getState(), before);
        }
        else
        {
            EXPECT_EQ (result, kResultOk);
            EXPECT_EQ (plugin->getState(), states.bypassed);
        }
    });
}

INSTANTIATE_TEST_SUITE_P (Cases, StatesHandedToSetState, ::testing::ValuesIn (blobCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
struct StreamCase
{
    const char* name;
    int32 maxReadChunk;      // 0: everything at once
    int64 sizeOffset;        // added to the size the stream tells; the marker halfSize halves it
    int32 overstateReadsBy;  // added to every read's count
    Outcome outcome;
};

constexpr int64 halfSize = -1;

void PrintTo (const StreamCase& c, std::ostream* os) { *os << c.name; }

const StreamCase streamCases[] = {
    { "InOneRead", 0, 0, 0, Outcome::taken },
    { "In256BytePieces", 256, 0, 0, Outcome::taken },
    { "OneByteAtATime", 1, 0, 0, Outcome::taken },
    { "InPiecesOfSeven", 7, 0, 0, Outcome::taken },
    { "SizeToldTooLarge", 0, 100, 0, Outcome::taken },
    { "SizeToldTooLargeIn256BytePieces", 256, 4096, 0, Outcome::taken },
    { "ReadCountsOverstated", 0, 0, 1000, Outcome::taken },
    { "SizeToldAsHalf", 0, halfSize, 0, Outcome::refused },
};

class StateStreams : public ::testing::TestWithParam<StreamCase> {};

TEST_P (StateStreams, AreReadUntilExhaustedOrTheSizeIsReached)
{
    const auto& c = GetParam();
    RAWHOST_IN_CHILD ({
        const auto states = program21States();
        auto plugin = rawhost::Plugin::loadOrFail();
        ASSERT_NE (plugin, nullptr);
        const auto before = plugin->getState();

        rawhost::SizedStream stream (states.bypassed, c.maxReadChunk);
        stream.sizeOffset = c.sizeOffset == halfSize ? -static_cast<int64> (states.bypassed.size() / 2) : c.sizeOffset;
        stream.overstateReadsBy = c.overstateReadsBy;
        const auto result = plugin->component().setState (&stream);

        EXPECT_EQ (result, c.outcome == Outcome::taken ? kResultOk : kResultFalse);
        EXPECT_EQ (plugin->getState(), c.outcome == Outcome::taken ? states.bypassed : before);
    });
}

INSTANTIATE_TEST_SUITE_P (Cases, StateStreams, ::testing::ValuesIn (streamCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });
} // namespace
