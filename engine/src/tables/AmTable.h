#pragma once

#include <array>
#include <cstdint>

namespace Ostrand::FenmarSynth
{

/**
 * Amplitude-modulation depth index 0..255 to an attenuation in 1/32 octave (255 = deepest,
 * index 255 = none). Constant data, safe on any thread.
 */
extern const std::array<uint8_t, 256> AmTable;

} // namespace Ostrand::FenmarSynth
