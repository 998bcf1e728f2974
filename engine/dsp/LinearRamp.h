#pragma once

#include <algorithm>
#include <cstdint>

namespace selvarin
{

/**
    A linear smoother of one float value: glides from where it stands to a new
    target over a given number of steps.

    The owner steps it once per sample frame, after that frame has been computed
    with `current`, so the first frame after glideTo still uses the old value and
    the last step lands exactly on the target. Intermediate values are computed
    in double precision so every owner gets bit-identical glides.
*/
struct LinearRamp
{
    float current = 0.0f;       ///< the value in use
    float target = 0.0f;        ///< where the glide ends
    float start = 0.0f;         ///< where the glide began
    std::int32_t remaining = 0; ///< steps left
    std::int32_t total = 1;     ///< length of the glide in steps

    /** Jumps to v at once and ends any glide; the last glide length is kept. */
    void snapTo (float v) noexcept
    {
        current = v;
        start = v;
        target = v;
        remaining = 0;
    }

    /**
        Starts a glide from the current value to v over max (1, length) steps, unless
        v equals the present target. A NaN on either side never compares equal, so it
        always starts a glide. A glide in progress restarts from where it stands.
    */
    void glideTo (float v, int length) noexcept
    {
        if (v == target)
            return;

        start = current;
        target = v;
        remaining = std::max (1, length);
        total = remaining;
    }

    /** Advances one step; does nothing once the glide has ended. */
    void step() noexcept
    {
        if (remaining == 0)
            return;

        --remaining;

        if (remaining == 0)
        {
            current = target;
            return;
        }

        const auto s = (double) start;
        current = (float) (s + ((double) target - s) * (double) (total - remaining) / (double) total);
    }

    /** True while a glide is in progress. */
    bool isActive() const noexcept { return remaining != 0; }
};

} // namespace selvarin
