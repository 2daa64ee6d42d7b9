#pragma once

#include <array>
#include <cstdint>

namespace Ostrand::FenmarSynth
{

/** A quarter sine in 64 steps, 2..127, for the LFO sine wave. Constant data, safe on any thread. */
extern const std::array<uint8_t, 64> LfoSineTable;

/** Divisors of one bar for the tempo-synced LFO lengths 1/2 .. 1/32 bar. Constant data. */
extern const std::array<uint8_t, 9> LfoSyncTable;

/** Pitch-modulation sensitivity 0..7 to the LFO pitch factor (out of 256). Constant data. */
extern const std::array<int32_t, 8> PitchModSensTable;

} // namespace Ostrand::FenmarSynth
