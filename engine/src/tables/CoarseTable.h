#pragma once

#include <array>
#include <cstdint>

namespace Ostrand::FenmarSynth
{

/**
 * FreqCoarse 0..65 (ratios 0.25, 0.5, 1, 2, 3 ... 64) to the coarse pitch word in pitch units
 * (1/4096 octave; ratio 1 is 0). Constant data, safe on any thread.
 */
extern const std::array<int16_t, 66> CoarseTable;

} // namespace Ostrand::FenmarSynth
