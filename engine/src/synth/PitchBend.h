#pragma once

#include <cstdint>

namespace Ostrand::FenmarSynth
{

/**
 * Pitch-bend wheel position to a bend word in 1/16384 octave (16-bit signed), free or stepped
 * in semitones. Pure functions, any thread.
 */
struct PitchBend
{
    /**
     * The bend for a wheel position v (0..127, 64 = centre), a range of 0..24 semitones and a
     * step of 0..24 semitones (0 = free). The wheel has a slight dead band around the centre.
     */
    static int32_t Value(int32_t v, int32_t range, int32_t step) noexcept;
};

} // namespace Ostrand::FenmarSynth
