#pragma once

namespace Ostrand::FenmarSynth
{

/**
 * A control that follows its target by at most `step` per update, so a knob jump becomes a
 * straight ramp (the units update it once every 32 samples). Audio thread of its unit.
 */
struct StepLimitedControl
{
    float target = 0.0f;
    float current = 0.0f;
    float step = 0.0f;

    /** Moves current toward target by at most step; returns true when current changed. */
    bool Update() noexcept
    {
        if (current == target)
            return false;
        if (target > current)
            current = current + step < target ? current + step : target;
        else
            current = current - step > target ? current - step : target;
        return true;
    }
};

} // namespace Ostrand::FenmarSynth
