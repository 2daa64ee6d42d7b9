// Shared set-up of the synth engine tests: a plain sine patch, rendering helpers and a
// zero-crossing frequency meter.
#pragma once

#include "synth/SynthEngine.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace SynthTest
{
using namespace Ostrand::FenmarSynth;

constexpr uint8_t Op(int32_t j)
{
    return static_cast<uint8_t>(1u << (j - 1));
}

/** Classic envelope e at full speed: rates 99, levels 99 (L4 given), multipliers 1. */
inline void FastClassicEnvelope(EnvelopeBank& envelopes, int32_t e, float releaseLevel = 0.0f,
                                float releaseRate = 99.0f)
{
    for (int32_t slot = 0; slot < 2; ++slot)
    {
        envelopes.SetEnvRateMultiplier(e, false, slot, 1.0f);
        envelopes.SetEnvRateMultiplier(e, true, slot, 1.0f);
    }
    for (int32_t i = 0; i < 3; ++i)
    {
        envelopes.SetFenmarEnvRate(e, i, 99.0f);
        envelopes.SetFenmarEnvLevel(e, i, 99.0f);
    }
    envelopes.SetFenmarEnvRate(e, 3, releaseRate);
    envelopes.SetFenmarEnvLevel(e, 3, releaseLevel);
}

/**
 * The acceptance set-up: transpose 24, tuning step 64, no glide, operator 1 the only carrier at
 * coarse index 2 (ratio 1), fine and detune 0, output level 99, pitch-envelope amount 0.
 */
inline void PlainSinePatch(SynthEngine& synth)
{
    synth.SetKeyTranspose(24);
    synth.SetMasterTuning(64 * 4);
    synth.SetPortaTime(0);
    AlgorithmRows rows {};
    rows[0] = Op(1);
    synth.Operators().SetAlgorithmMatrix(rows);
    for (int32_t k = 0; k < kOperatorCount; ++k)
    {
        synth.Operators().SetFreqCoarse(k, 2);
        FastClassicEnvelope(synth.Envelopes(), k);
    }
    synth.Operators().SetOutputLevel(0, 99);
}

/** A synth on the heap (it is large) with the plain sine patch. */
inline std::unique_ptr<SynthEngine> MakePlainSynth()
{
    auto synth = std::make_unique<SynthEngine>();
    PlainSinePatch(*synth);
    return synth;
}

/** n stereo samples: left in [2i], right in [2i + 1]. */
inline std::vector<float> Render(SynthEngine& synth, int32_t n)
{
    std::vector<float> out(2 * static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        synth.RenderSample(&out[2 * static_cast<size_t>(i)]);
    return out;
}

/** Renders n samples and returns the left channel. */
inline std::vector<float> RenderLeft(SynthEngine& synth, int32_t n)
{
    std::vector<float> stereo = Render(synth, n);
    std::vector<float> left(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        left[i] = stereo[2 * static_cast<size_t>(i)];
    return left;
}

/** Frequency in Hz at the internal rate from the rising zero crossings (linearly interpolated). */
inline double ZeroCrossingFrequency(const std::vector<float>& x, double rate = SynthEngine::kInternalRate)
{
    double first = -1.0;
    double last = -1.0;
    int32_t crossings = 0;
    for (size_t i = 1; i < x.size(); ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = static_cast<double>(i - 1) + x[i - 1] / (static_cast<double>(x[i - 1]) - x[i]);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0.0;
    return (crossings - 1) * rate / (last - first);
}

/** Peak absolute value. */
inline float Peak(const std::vector<float>& x)
{
    float peak = 0.0f;
    for (const float v : x)
        peak = std::max(peak, std::fabs(v));
    return peak;
}

/** Renders n samples and returns the frequency of the left channel after skipping the first skip. */
inline double MeasureFrequency(SynthEngine& synth, int32_t n, int32_t skip = 1000)
{
    RenderLeft(synth, skip);
    return ZeroCrossingFrequency(RenderLeft(synth, n));
}

} // namespace SynthTest
