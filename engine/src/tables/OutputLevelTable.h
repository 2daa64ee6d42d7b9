#pragma once

#include <array>
#include <cstdint>

namespace Ostrand::FenmarSynth
{

/**
 * Output level 0..99 to attenuation 0..127 (in steps of two 1/256-octave level units after the
 * consumers' scaling). Shared by the operator output level, the modulator level offset and the
 * levels of the classic envelope. Constant data, safe on any thread.
 */
extern const std::array<uint8_t, 100> OutputLevelTable;

} // namespace Ostrand::FenmarSynth
