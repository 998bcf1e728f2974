#pragma once

#include "metering/LevelMeters.h"
#include "metering/SpectrumFeed.h"

namespace selvarin
{

/** Test access to the meters' running state and publish counter. */
struct LevelMetersProbe
{
    static const LevelMeters::ChannelState& state (const LevelMeters& m, LevelMeters::Side side, int channel)
    {
        return side == LevelMeters::Side::input ? m.inState[channel] : m.outState[channel];
    }

    static void setCounter (LevelMeters& m, std::int32_t value) { m.counter = value; }
};

/** Test access to the feed's rings and the writer's own state. */
struct SpectrumFeedProbe
{
    static float sample (const SpectrumFeed& f, int ring, std::uint64_t position)
    {
        return f.ring[ring][position & SpectrumFeed::ringMask].load();
    }

    static const LinearRamp& inputGain (const SpectrumFeed& f) { return f.inputGain; }
    static std::uint64_t writePosition (const SpectrumFeed& f) { return f.writePosition; }
};

} // namespace selvarin
