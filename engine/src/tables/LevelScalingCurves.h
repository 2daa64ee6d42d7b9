#pragma once

#include <array>
#include <cstdint>

namespace Ostrand::FenmarSynth
{

/** Entries of a classic level-scaling curve: distance in key groups (three keys) from the breakpoint. */
constexpr int32_t kLevelScaleCurveSize = 36;

/**
 * The linear classic level-scaling curve: attenuation (out of 256, before the depth) by the
 * distance in key groups from the breakpoint. Entry 22 is 178, not 176: kept as the instrument
 * has always played it. Constant data, safe on any thread.
 */
extern const std::array<uint8_t, kLevelScaleCurveSize> LevelScaleLinearCurve;

/** The exponential classic level-scaling curve, as LevelScaleLinearCurve. Constant data. */
extern const std::array<uint8_t, kLevelScaleCurveSize> LevelScaleExpCurve;

} // namespace Ostrand::FenmarSynth
