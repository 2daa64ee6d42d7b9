#pragma once

#include <array>
#include <cstdint>

namespace Ostrand::FenmarSynth
{

/**
 * Classic pitch-envelope level 0..99 to a pitch offset around the centre 128 (level 50).
 * Times 128 it gives pitch units around 0x4000. Constant data, safe on any thread.
 */
extern const std::array<uint8_t, 100> PitchLevelTable;

} // namespace Ostrand::FenmarSynth
