#pragma once

#include "operators/VoiceOperator.h"

#include <algorithm>
#include <cstdint>

namespace Ostrand::FenmarSynth
{

/**
 * The optional per-operator state-variable filter (low-, band- or high-pass on the operator's
 * output), in double precision. Coefficients: h from the cutoff (pre-warped, at most 0.49 of the
 * internal rate), r = 1/Q, G = 1/((h + r)h + 1). Pure functions on a VoiceOperator, audio thread.
 */
struct OperatorFilter
{
    /** The internal sample rate the cutoff is measured against. */
    static constexpr double kInternalRate = 49094.8;

    /** Key follow of note n: (n - 60) * 0.014925373 above 60, else n * 0.016666668 - 1 (-1 .. 1). */
    static double KeyFollowValue(int32_t note) noexcept
    {
        return note > 60 ? (note - 60) * 0.014925373 : note * 0.016666668 - 1.0;
    }

    /**
     * The effective cutoff in Hz: the stored cutoff, or with key follow the cutoff moved along
     * its cube-root control curve by half the key follow value of the key (not below 0.1 Hz).
     */
    static double EffectiveCutoff(double cutoff, bool keyFollow, int32_t key) noexcept;

    /** The frequency coefficient h for a cutoff in Hz. */
    static double FrequencyCoefficient(double cutoff) noexcept;

    /** The gain coefficient G for the frequency coefficient h and the damping r = 1/Q. */
    static double GainCoefficient(double h, double r) noexcept { return 1.0 / ((h + r) * h + 1.0); }

    /** Sets h, r and G of an operator for a cutoff, Q, key follow and key. */
    static void SetCoefficients(VoiceOperator& op, double cutoff, double q, bool keyFollow, int32_t key) noexcept;

    /** Clears the filter state. */
    static void Clear(VoiceOperator& op) noexcept
    {
        op.mFilterS1 = 0.0;
        op.mFilterS2 = 0.0;
    }

    /**
     * One sample through the filter; mode 1 low-pass, 2 band-pass, 3 high-pass. The output is
     * truncated to an integer and limited to -32768..32767.
     */
    static int32_t Process(VoiceOperator& op, int32_t input, int32_t mode) noexcept
    {
        const double h = op.mFilterH;
        const double s1 = op.mFilterS1;
        const double s2 = op.mFilterS2;
        const double hp = (static_cast<double>(input) - (op.mFilterR + h) * s1 - s2) * op.mFilterG;
        const double t1 = h * hp;
        const double bp = s1 + t1;
        op.mFilterS1 = t1 + bp;
        const double t2 = h * bp;
        const double lp = s2 + t2;
        op.mFilterS2 = lp + t2;
        const double out = mode == 1 ? lp : (mode == 2 ? bp : hp);
        return static_cast<int32_t>(std::clamp(out, -32768.0, 32767.0));
    }
};

} // namespace Ostrand::FenmarSynth
