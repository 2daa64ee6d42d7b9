#pragma once

#include "effects/blocks/SafeClamp.h"

namespace Ostrand::FenmarSynth
{

/**
 * Soft clipper x·(x² + 27)/(9·x² + 27), clamped to -1..+1: about x for small x, exactly ±1 from
 * |x| = 3 on. Used in feedback and write paths to keep loops bounded. Any thread.
 */
inline float SoftSaturate(float x) noexcept
{
    // The curve reaches ±1 at ±3; limiting the input there first keeps x² from overflowing
    // (and turns a NaN into a bounded value instead of spreading it through a feedback loop).
    x = SafeClamp(x, -3.0f, 3.0f);
    const float x2 = x * x;
    const float y = x * (x2 + 27.0f) / (9.0f * x2 + 27.0f);
    return y > 1.0f ? 1.0f : (y < -1.0f ? -1.0f : y);
}

} // namespace Ostrand::FenmarSynth
