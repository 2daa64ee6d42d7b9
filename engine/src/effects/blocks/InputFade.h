#pragma once

#include <cmath>

namespace Ostrand::FenmarSynth
{

/**
 * Gain that lets a delay's input in gently after a clear: it rises from 0 toward 1 with a time
 * constant of 3.3 ms (gain += (1 - gain)·c per sample). Audio thread of its unit.
 */
struct InputFade
{
    float gain = 0.0f;
    float coefficient = 0.0f;

    /** c = 1 - exp(-303.0303 / rate). */
    void SetRate(float rate) noexcept { coefficient = 1.0f - std::exp(-303.0303f / rate); }

    /** Returns the gain for this sample, then moves it one step toward 1. */
    float Next() noexcept
    {
        const float g = gain;
        gain += (1.0f - gain) * coefficient;
        return g;
    }
};

} // namespace Ostrand::FenmarSynth
