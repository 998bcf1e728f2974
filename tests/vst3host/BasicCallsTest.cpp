// The ordinary life of an instance as a plain host drives it: the raw host's own
// baseline, before any hostile call.
#include "ChildProcess.h"
#include "RawHost.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Steinberg;

namespace
{
TEST (RawHostBasics, ProcessesAStereoBlockAndRoundTripsItsState)
{
    // The statements run in a forked child, so a crash inside the module fails only this test. A
    // failed ASSERT returns from the body early, and the child then reports the recorded failure
    // through its exit code.
    RAWHOST_IN_CHILD ({
        auto plugin = rawhost::Plugin::loadStartedOrFail (48000.0, 512);
        ASSERT_NE (plugin, nullptr);

        auto block = rawhost::AudioBlock::stereo (512);
        block.fillInputs (0.5f);
        ASSERT_EQ (plugin->processor().process (block.data), kResultOk);

        const auto peak = block.outputPeak();
        EXPECT_TRUE (std::isfinite (peak));
        EXPECT_GT (peak, 0.0f) << "a sine in gives sound out";
        EXPECT_LT (peak, 100.0f) << "every output sample was written";

        const auto saved = plugin->getState();
        ASSERT_TRUE (saved.has_value());
        ASSERT_FALSE (saved->empty());
        EXPECT_EQ (plugin->setState (*saved), kResultOk);
        EXPECT_EQ (plugin->getState(), saved);
    });
}

TEST (RawHostBasics, ControllerTextsRoundTripEveryParametersDefault)
{
    RAWHOST_IN_CHILD ({
        auto plugin = rawhost::Plugin::loadOrFail();
        ASSERT_NE (plugin, nullptr);
        const auto parameters = plugin->parameters();
        ASSERT_FALSE (parameters.empty());

        for (auto& parameter : parameters)
        {
            // Each parameter is set to its default and read back. Its default is then formatted,
            // parsed and formatted again.
            EXPECT_EQ (plugin->controller().setParamNormalized (parameter.id, parameter.defaultValue), kResultOk);
            EXPECT_DOUBLE_EQ (plugin->controller().getParamNormalized (parameter.id), parameter.defaultValue) << parameter.title;

            const auto text = plugin->valueText (parameter.id, parameter.defaultValue);
            EXPECT_FALSE (text.empty()) << parameter.title;
            // -1.0 lies outside the normalized 0 .. 1 range, so a parse that leaves it unwritten
            // does not pass as a valid value.
            Vst::ParamValue parsed = -1.0;
            EXPECT_EQ (plugin->valueOfText (parameter.id, text, parsed), kResultOk) << parameter.title << ": " << text;
            // The check is that format, parse, format gives the same text. It does not require the
            // parsed value to equal the default exactly.
            EXPECT_EQ (plugin->valueText (parameter.id, parsed), text) << parameter.title;
        }
    });
}

// Five bytes with a read chunk of 2 trace as position 0 to 2 to 4 to 5. The reads return 2, 2, 1
// and then 0 bytes, each with kResultOk.
TEST (RawHostBasics, StreamsHandOutAtMostTheirReadChunk)
{
    rawhost::MemoryStream stream ({ 1, 2, 3, 4, 5 }, 2);
    std::uint8_t buffer[8] {};
    int32 read = 0;
    EXPECT_EQ (stream.read (buffer, 8, &read), kResultOk);
    EXPECT_EQ (read, 2);
    EXPECT_EQ (stream.read (buffer + 2, 8, &read), kResultOk);
    EXPECT_EQ (stream.read (buffer + 4, 8, &read), kResultOk);
    EXPECT_EQ (read, 1);
    EXPECT_EQ (stream.read (buffer, 8, &read), kResultOk);
    EXPECT_EQ (read, 0) << "exhausted";
    // The third read copied byte index 4, which holds 5, into buffer[4].
    EXPECT_EQ (buffer[4], 5);
}

// These checks call runInChild directly, without the macro, to see how an abort, an exit with code
// 3 and an empty body are classified.
TEST (RawHostBasics, ChildFailuresAreReported)
{
    EXPECT_FALSE (rawhost::runInChild ([] { std::abort(); }).passed());
    const auto failed = rawhost::runInChild ([] { std::_Exit (3); });
    EXPECT_TRUE (failed.exited);
    EXPECT_EQ (failed.exitCode, 3);
    EXPECT_TRUE (rawhost::runInChild ([] {}).passed());
}
} // namespace
