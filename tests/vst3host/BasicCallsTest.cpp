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

TEST (RawHostBasics, ChildFailuresAreReported)
{
    EXPECT_FALSE (rawhost::runInChild ([] { std::abort(); }).passed());
    const auto failed = rawhost::runInChild ([] { std::_Exit (3); });
    EXPECT_TRUE (failed.exited);
    EXPECT_EQ (failed.exitCode, 3);
    EXPECT_TRUE (rawhost::runInChild ([] {}).passed());
}
} // namespace
