#pragma once

#include <array>
#include <cstdint>

namespace Ostrand::FenmarSynth
{

/** Detune magnitudes 1..15 (row index magnitude - 1). */
constexpr int32_t kDetuneRows = 15;
/** Pitch ranges a detune row is split into. */
constexpr int32_t kDetuneColumns = 43;

/**
 * Detune offsets (in units of four pitch units) by magnitude and voice pitch: the same detune
 * setting shifts low notes by more pitch units than high ones, so it beats at a similar rate
 * across the keyboard. Row d - 1 holds magnitude d; the column comes from DetuneColumn.
 * Constant data, safe on any thread.
 */
extern const std::array<std::array<int8_t, kDetuneColumns>, kDetuneRows> DetuneTable;

/** Column of DetuneTable for a voice pitch: 0 below 0x2400, (p >> 10) - 9 up to 0xCFFF, 42 above. */
constexpr int32_t DetuneColumn(int32_t pitch) noexcept
{
    if (pitch < 0x2400)
        return 0;
    if (pitch > 0xCFFF)
        return kDetuneColumns - 1;
    return (pitch >> 10) - 9;
}

} // namespace Ostrand::FenmarSynth
