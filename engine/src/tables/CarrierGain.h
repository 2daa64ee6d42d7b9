#pragma once

#include <array>
#include <cstdint>

namespace Ostrand::FenmarSynth
{

/**
 * Attenuation in level units (1/256 octave) applied to every carrier, indexed by the carrier
 * count minus one: round(256 * log2(n)) for n = 1..6 carriers, so that n carriers together stay
 * at the level of one. Constant data, safe on any thread.
 */
extern const std::array<int32_t, 6> CarrierGain;

} // namespace Ostrand::FenmarSynth
