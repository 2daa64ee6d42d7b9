#include "effects/FilterFx.h"

#include "effects/blocks/SafeClamp.h"

#include <algorithm>
#include <cmath>

namespace Ostrand::FenmarSynth
{

namespace
{
constexpr double kMaxCutoffOfRate = 0.49;

float Normalised(float x) noexcept
{
    return SafeClamp(x, 0.0f, 1.0f);
}
} // namespace

FilterFx::FilterFx()
{
    SetMode(0.0f);
    SetFreq(0.0f);
    SetQ(0.0f);
}

void FilterFx::SetMode(float x) noexcept
{
    mMode = static_cast<Mode>(std::min(static_cast<int>(3.0f * Normalised(x)), 2));
}

void FilterFx::SetFreq(float x) noexcept
{
    mFreqValue = Normalised(x);
    UpdateCoefficients();
}

void FilterFx::SetQ(float x) noexcept
{
    mQValue = Normalised(x);
    UpdateCoefficients();
}

double FilterFx::Tuning(double u) noexcept
{
    u = SafeClamp(u, 0.0, kMaxCutoffOfRate);
    return (1.68838575608521 - u + 0.639659279381447 / (0.500035154727511 - u)) * u;
}

void FilterFx::UpdateCoefficients() noexcept
{
    const double f = mFreqValue;
    const double q = mQValue;
    mCutoff = 19999.9 * f * f * f + 0.1;
    mQ = 9.5 * q * q * q + 0.5;
    const double g = Tuning(mCutoff / double(mRate));
    for (TptStateVariableFilter& filter : mFilter)
        filter.SetCoefficients(g, 1.0 / mQ);
}

void FilterFx::SetSampleRate(float rate) noexcept
{
    if (rate >= 1.0f && std::isfinite(rate))
        mRate = rate;
    Clear();
    // The processor re-applies the parameters after a rate change; recomputing here as well keeps
    // the unit right on its own.
    UpdateCoefficients();
}

void FilterFx::Clear() noexcept
{
    for (TptStateVariableFilter& filter : mFilter)
        filter.Reset();
}

void FilterFx::Process(const float* inL, const float* inR, float* wetL, float* wetR, int frames,
                       const FxContext& context) noexcept
{
    if (!SilenceWithoutRate(wetL, wetR, frames, context))
        return;
    // Both channels in one loop: their independent recursions overlap in the pipeline.
    TptStateVariableFilter& left = mFilter[0];
    TptStateVariableFilter& right = mFilter[1];
    auto run = [&](auto output)
    {
        for (int k = 0; k < frames; ++k)
        {
            wetL[k] = static_cast<float>(output(left.Process(inL[k])));
            wetR[k] = static_cast<float>(output(right.Process(inR[k])));
        }
    };
    using Outputs = TptStateVariableFilter::Outputs;
    switch (mMode)
    {
    case kLowPass:
        run([](const Outputs& o) { return o.lowPass; });
        break;
    case kBandPass:
        run([](const Outputs& o) { return o.bandPass; });
        break;
    case kHighPass:
        run([](const Outputs& o) { return o.highPass; });
        break;
    }
}

} // namespace Ostrand::FenmarSynth
