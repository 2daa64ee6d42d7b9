#pragma once

#include "envelopes/EnvState.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace Ostrand::FenmarSynth
{

/**
 * Linear level 0..1 to an attenuation in envelope units plus a level offset (level units), for
 * the amplitude variants of the ADSR and multi-segment envelopes. The logarithm comes straight
 * from the IEEE-754 bit pattern of x (exponent and mantissa read as one integer), which is a
 * piecewise-linear log2: exact at powers of two, within a few hundredths of a level unit between.
 * Levels at or below 2^-16 are silent. Pure function, any thread.
 */
inline int32_t LinearToEnvelopeUnits(int32_t offset, double x) noexcept
{
    if (x <= 1.0 / 65536.0)
        return kEnvSilent;
    const int64_t bits = std::bit_cast<int64_t>(x);
    const double a = static_cast<double>(bits - 0x3FF0000000000001LL) * (-4095.0 / 4398046511104.0); // 2^42
    const int64_t out = static_cast<int64_t>(a) + static_cast<int64_t>(offset) * 16384;
    return out < kEnvSilent ? static_cast<int32_t>(out) : kEnvSilent;
}

/**
 * Inverse of LinearToEnvelopeUnits for SetValue: the linear level that an attenuation a stands
 * for above the level offset (0 when the offset alone is silent, 1 at or above full level).
 * Pure function, any thread.
 */
inline double EnvelopeUnitsToLinear(int32_t offset, int32_t a) noexcept
{
    if (offset > 4094)
        return 0.0;
    const int64_t base = static_cast<int64_t>(offset) * 16384;
    if (a <= base)
        return 1.0;
    return std::exp(static_cast<double>(a - base) * -1.652995222260248e-07);
}

} // namespace Ostrand::FenmarSynth
