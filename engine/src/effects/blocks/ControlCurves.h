#pragma once

namespace Ostrand::FenmarSynth
{

/**
 * Knob curves shared by the effects: AudioTaper bends a 0..1 control so that the middle of its
 * travel gives a tenth of the range (log-like feel for drive, rates and frequencies), and
 * ReverseTaper mirrors it. Pure functions, any thread.
 */
struct ControlCurves
{
    /** T(x) for x in 0..1: T(0) = 0, T(0.5) = 0.1, T(1) = 1. */
    static constexpr float AudioTaper(float x) noexcept
    {
        return ((((1.92725f * x - 2.4292266f) * x + 1.5810138f) * x - 0.1339677f) * x + 0.054930616f) * x;
    }

    /** R(x) = 1 - T(1 - x): R(0.5) = 0.9. */
    static constexpr float ReverseTaper(float x) noexcept
    {
        return ((((1.92725f * x - 7.207023f) * x + 11.136607f) * x - 9.306213f) * x + 4.44938f) * x;
    }
};

} // namespace Ostrand::FenmarSynth
