#pragma once

namespace Ostrand::FenmarSynth
{

/**
 * Zero-delay-feedback state-variable filter section in double precision, giving low-, band- and
 * high-pass at once. g is the tuning (tan(π·fc/rate) or an approximation), k the damping 1/Q.
 * Audio thread of its owner; SetCoefficients may be called between samples.
 */
struct TptStateVariableFilter
{
    /** The three outputs of one sample. */
    struct Outputs
    {
        double lowPass;
        double bandPass;
        double highPass;
    };

    double g = 0.0;
    double k = 2.0;
    double h = 1.0;
    double s1 = 0.0;
    double s2 = 0.0;

    /** Sets tuning and damping and derives h = 1/(1 + g·(g + k)). */
    void SetCoefficients(double tuning, double damping) noexcept
    {
        g = tuning;
        k = damping;
        h = 1.0 / (1.0 + g * (g + k));
    }

    /** Clears the two states. */
    void Reset() noexcept { s1 = s2 = 0.0; }

    /** Filters one sample. */
    Outputs Process(double x) noexcept
    {
        const double hp = (x - (k + g) * s1 - s2) * h;
        const double bp = g * hp + s1;
        const double lp = g * bp + s2;
        s1 = g * hp + bp;
        s2 = g * bp + lp;
        return { lp, bp, hp };
    }
};

} // namespace Ostrand::FenmarSynth
