#include "synth/PitchBend.h"

#include <array>
#include <cstdlib>

namespace Ostrand::FenmarSynth
{

namespace
{

/** Bend per wheel unit for ranges 0..12 (and the part above 12 for larger ranges). */
constexpr std::array<int32_t, 13> kBendTable = { 0, 22, 43, 65, 86, 107, 129, 151, 172, 194, 215, 236, 255 };

int32_t Limit(int32_t v, int32_t lo, int32_t hi) noexcept
{
    return v < lo ? lo : (v > hi ? hi : v);
}

} // namespace

int32_t PitchBend::Value(int32_t v, int32_t range, int32_t step) noexcept
{
    v = Limit(v, 0, 127);
    range = Limit(range, 0, 24);
    step = Limit(step, 0, 24);
    if (range == 0)
        return 0;

    // The wheel rests slightly off its centre: positions near 64 are drawn one unit toward it.
    if (v >= 41 && v <= 63)
        ++v;
    else if (v >= 65 && v <= 87)
        --v;
    const int32_t s = 2 * v - 128;
    const int32_t u = s >= 0 ? s : 2 * v - 127;
    const int32_t negative = s < 0 ? -1 : 0;

    if (step == 0)
    {
        if (range == 24)
            return s < 126 ? s * 256 : 0x7FFF;
        if (range == 12)
            return s < 126 ? s * 128 : 0x3FFF;
        const int32_t r = range > 12 ? range - 12 : range;
        const int32_t base = range > 12 ? (s >= 0 ? 0x104 : 0x102) : 0;
        return negative + ((base + kBendTable[r]) * u) / 2;
    }

    const int32_t stepped = step < range ? step : range;
    const int32_t w = (((2 * range) / stepped) | 1) * u;
    if (std::abs(w) < 256)
        return 0;
    int32_t q;
    if (stepped == 12)
        q = 0x3FFF;
    else if (stepped == 24)
        q = 0x7FFF;
    else
        q = (stepped << 14) / 12;
    return Limit(negative + q * (w / 256), -32768, 32767);
}

} // namespace Ostrand::FenmarSynth
