#pragma once

#include <array>
#include <cstdint>

namespace Ostrand::FenmarSynth
{

/**
 * Note velocity to the voice's velocity word. A velocity first becomes an attenuation d
 * (0 = loudest, about 124 = softest): a fixed piecewise curve by default, a finer table when the
 * velocity range is switched on. The voice's velocity word is then VelocityWordTable[d], which
 * the operator level turns into attenuation with each operator's sensitivity.
 * Constant data and pure functions, any thread.
 */
struct Velocity
{
    /** Velocity 0..127 to attenuation with the velocity range on (and, rounded, for forced table use). */
    static const std::array<uint8_t, 128> kTable;
    /** Attenuation 0..127 to the voice's velocity word 0..133. */
    static const std::array<uint8_t, 128> kWordTable;

    /**
     * Attenuation d for velocity v (0..127): kTable[v] with the velocity range on; kTable[v with
     * its two lowest bits cleared] when only forceTable is set; otherwise 124 up to 7, 128 - (v
     * with its two lowest bits cleared) from 8 to 115, 12 from 116 to 126 and 8 at 127.
     */
    static int32_t Attenuation(int32_t velocity, bool velocityRange, bool forceTable) noexcept;

    /** The velocity word for an attenuation 0..127. */
    static int32_t Word(int32_t attenuation) noexcept { return kWordTable[static_cast<uint32_t>(attenuation) & 127]; }
};

} // namespace Ostrand::FenmarSynth
