#pragma once

#include <cstdint>

namespace Ostrand::FenmarSynth
{

/**
 * The voice mix's conversion to the float output. Without DAC mode a channel value first loses
 * low bits by its magnitude, as a converter of limited resolution would: one bit up to 2^12,
 * then one more per octave, five from 2^15 on. Pure inline functions, any thread.
 */
struct OutputResolution
{
    /** Scale from the integer voice sum to the float output (a full-scale carrier about 0.28). */
    static constexpr float kScale = 8.496094e-06f;

    /** A channel value (-65536..65535) with the low bits a DAC-less output drops cleared. */
    static constexpr int32_t Reduce(int32_t x) noexcept
    {
        const uint32_t magnitude = static_cast<uint32_t>(x ^ (x >> 31));
        const int32_t highBit = magnitude == 0 ? 0 : 31 - __builtin_clz(magnitude);
        const int32_t dropped = highBit <= 11 ? 1 : highBit - 10;
        return x & -(1 << dropped);
    }
};

} // namespace Ostrand::FenmarSynth
