#pragma once

#include <array>
#include <cstdint>

namespace Ostrand::FenmarSynth
{

/** Entries of the exponential table: one octave in 1024 steps. */
constexpr int32_t kExpTableSize = 1024;

/**
 * The exponential table of the operators and the phase increments: entry j is
 * floor(16384 * 2^(j / 1024)) - 16384, the fractional part of one octave above 16384. OR-ing
 * 0x4000 back in gives the full mantissa, which the callers shift right by the octave.
 *
 * Built on first use (thread-safe static); callers on the audio thread keep the returned pointer,
 * so the first call belongs in construction, not in a render loop.
 */
const std::array<uint16_t, kExpTableSize>& GetExpTable() noexcept;

} // namespace Ostrand::FenmarSynth
