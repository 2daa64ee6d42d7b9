#pragma once

#include <array>
#include <cstdint>

namespace Ostrand::FenmarSynth
{

/**
 * Rate-scaling amounts: row = rate scaling 0..7, column = key position 0..31 (see
 * RateScaleColumn). Row 0 is all zero, so "no rate scaling" needs no branch. Constant data, safe
 * on any thread.
 */
extern const std::array<std::array<uint8_t, 32>, 8> RateScaleTable;

/** Column of RateScaleTable for a pitch in pitch units: 0 below 16129, then one per 1024 units. */
constexpr int32_t RateScaleColumn(int32_t pitch) noexcept
{
    if (pitch < 16129)
        return 0;
    const int32_t c = (pitch - 0x3F00) >> 10;
    return c < 31 ? c : 31;
}

} // namespace Ostrand::FenmarSynth
