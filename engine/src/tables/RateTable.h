#pragma once

#include <array>
#include <cstdint>

namespace Ostrand::FenmarSynth
{

/**
 * Rate 0..99 to a per-step increment for the classic pitch envelope, and (read backwards) the
 * portamento rate. Constant data, safe on any thread.
 */
extern const std::array<uint8_t, 100> RateTable;

} // namespace Ostrand::FenmarSynth
