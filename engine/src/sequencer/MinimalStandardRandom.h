#pragma once

#include <cstdint>

namespace Ostrand::FenmarSynth
{

/**
 * The minimal standard random generator (Park and Miller: x' = 48271 x mod 2^31 - 1), the same
 * sequence as std::minstd_rand for every state in 1 .. 2^31 - 2. The remainder is taken without a
 * division: 2^31 is 1 modulo 2^31 - 1, so the high part folds onto the low part twice.
 *
 * The sequencer and the arpeggiator each keep one state word and step it with Next; 0 is a fixed
 * point and stays 0. Pure arithmetic, safe on any thread for its own state.
 */
struct MinimalStandardRandom
{
    static constexpr uint32_t kMultiplier = 48271;
    static constexpr uint32_t kModulus = 0x7FFFFFFF;

    /** The state after one step. */
    static constexpr uint32_t Next(uint32_t state) noexcept
    {
        const uint64_t x = static_cast<uint64_t>(state) * kMultiplier;
        const uint64_t r = (x & kModulus) + (x >> 31);
        return static_cast<uint32_t>((r & kModulus) + (r >> 31));
    }

    /** Steps the state in place and returns the new state. */
    static constexpr uint32_t Advance(uint32_t& state) noexcept
    {
        state = Next(state);
        return state;
    }
};

} // namespace Ostrand::FenmarSynth
