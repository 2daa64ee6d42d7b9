#pragma once

#include <cstdint>

namespace Ostrand::FenmarSynth
{

/**
 * Unison stacks: how the members of a voice group spread in pitch and in the stereo field, and
 * how much each member is turned down so a stack keeps the level of one voice. Members are
 * spread symmetrically around the group's pitch and pan (0-centred). Pure functions, any thread.
 */
struct Unison
{
    /** Largest stack that still leaves room for several groups; bigger stacks force one group. */
    static constexpr int32_t kMaxPolyphonicStack = 16;

    /**
     * Detune step between neighbouring members, in pitch units, for a spread of x octaves over
     * n members: t = x * 4096 / (n - 1); int(2t) for odd n, 2 * int(t) for even n (so the
     * members stay symmetric), at least 1 when x > 0; 0 for n < 2.
     */
    static int32_t DetuneStep(double x, int32_t n) noexcept;

    /**
     * Pan step between neighbouring members, in 1/65536 of the pan range, for a spread of x
     * (0..1) over n members: t = x * 32768 / (n - 1), then as DetuneStep without the minimum.
     */
    static int32_t PanStep(double x, int32_t n) noexcept;

    /** Level correction of a stack of n in level units: int(ln(n) * 184.6649652337873 + 0.5), 3 dB per doubling. */
    static int32_t GainCorrection(int32_t n) noexcept;

    /** Offset of member u (0..n-1): -((step * (n - 1)) >> 1) + u * step. */
    static constexpr int32_t MemberOffset(int32_t step, int32_t n, int32_t u) noexcept
    {
        return -((step * (n - 1)) >> 1) + u * step;
    }
};

} // namespace Ostrand::FenmarSynth
