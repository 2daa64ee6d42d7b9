#include "operators/OperatorFilter.h"

#include <cmath>

namespace Ostrand::FenmarSynth
{

double OperatorFilter::EffectiveCutoff(double cutoff, bool keyFollow, int32_t key) noexcept
{
    if (!keyFollow)
        return cutoff;
    // Back to the control position v (cutoff = v^3 * 19999.9 + 0.1), move it, and forward again.
    double u = std::cbrt(cutoff * 5.000025000125e-05 - 5.0000250001250005e-06) + 0.5 * KeyFollowValue(key);
    u = std::max(u, 0.0);
    return u * u * u * 19999.9 + 0.1;
}

double OperatorFilter::FrequencyCoefficient(double cutoff) noexcept
{
    const double g = std::min(cutoff / kInternalRate, 0.49);
    return ((1.68838575608521 - g) + 0.639659279381447 / (0.500035154727511 - g)) * g;
}

void OperatorFilter::SetCoefficients(VoiceOperator& op, double cutoff, double q, bool keyFollow, int32_t key) noexcept
{
    const double h = FrequencyCoefficient(EffectiveCutoff(cutoff, keyFollow, key));
    const double r = 1.0 / q;
    op.mFilterH = h;
    op.mFilterR = r;
    op.mFilterG = GainCoefficient(h, r);
}

} // namespace Ostrand::FenmarSynth
