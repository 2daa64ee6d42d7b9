#pragma once

// Shared helpers of the effect and resampler tests: stereo signals, block-wise rendering and a
// small FFT for spectral checks.

#include "FftTestSupport.h"
#include "effects/FxContext.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <random>
#include <vector>

namespace FxTest
{

/** A stereo signal of equal-length channels. */
struct Stereo
{
    std::vector<float> left;
    std::vector<float> right;

    explicit Stereo(size_t frames = 0) : left(frames, 0.0f), right(frames, 0.0f) {}
    size_t Frames() const { return left.size(); }
};

/** A unit impulse of `height` at `at` on both channels. */
inline Stereo Impulse(size_t frames, size_t at, float height = 1.0f)
{
    Stereo s(frames);
    s.left[at] = height;
    s.right[at] = height;
    return s;
}

/** Uniform noise in -amplitude..amplitude, independent per channel, reproducible. */
inline Stereo Noise(size_t frames, float amplitude, unsigned seed = 1)
{
    Stereo s(frames);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-amplitude, amplitude);
    for (size_t i = 0; i < frames; ++i)
    {
        s.left[i] = dist(rng);
        s.right[i] = dist(rng);
    }
    return s;
}

/** Runs a wet-writing unit over `in` in blocks of `block` frames and returns its wet output. */
template <typename Unit>
Stereo Render(Unit& unit, const Stereo& in, float rate, int block = Ostrand::FenmarSynth::kFxBlockFrames,
              float tempo = 120.0f)
{
    Stereo out(in.Frames());
    Ostrand::FenmarSynth::FxContext context;
    context.sampleRate = rate;
    context.tempo = tempo;
    for (size_t pos = 0; pos < in.Frames(); pos += size_t(block))
    {
        const int n = int(std::min<size_t>(size_t(block), in.Frames() - pos));
        unit.Process(in.left.data() + pos, in.right.data() + pos, out.left.data() + pos, out.right.data() + pos, n,
                     context);
    }
    return out;
}

/** Runs `frames` of silence through a unit (to let glides and smoothers settle). */
template <typename Unit>
void Settle(Unit& unit, size_t frames, float rate, float tempo = 120.0f)
{
    Render(unit, Stereo(frames), rate, Ostrand::FenmarSynth::kFxBlockFrames, tempo);
}

/** True when every sample of both channels is finite. */
inline bool AllFinite(const Stereo& s)
{
    auto finite = [](float v) { return std::isfinite(v); };
    return std::all_of(s.left.begin(), s.left.end(), finite) && std::all_of(s.right.begin(), s.right.end(), finite);
}

/** Largest magnitude of a channel. */
inline float Peak(const std::vector<float>& x)
{
    float peak = 0.0f;
    for (float v : x)
        peak = std::max(peak, std::fabs(v));
    return peak;
}

using FftTest::Fft;

/**
 * Magnitude spectrum (bins 0..n/2) of `x` under a 4-term Blackman-Harris window, scaled so that a
 * sine of amplitude A centred on a bin reads about A at its peak.
 */
inline std::vector<double> Spectrum(const std::vector<float>& x)
{
    const size_t n = x.size();
    std::vector<std::complex<double>> a(n);
    double windowSum = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        const double p = 2.0 * M_PI * double(i) / double(n);
        const double w = 0.35875 - 0.48829 * std::cos(p) + 0.14128 * std::cos(2 * p) - 0.01168 * std::cos(3 * p);
        windowSum += w;
        a[i] = x[i] * w;
    }
    Fft(a);
    std::vector<double> mag(n / 2 + 1);
    for (size_t i = 0; i <= n / 2; ++i)
        mag[i] = 2.0 * std::abs(a[i]) / windowSum;
    return mag;
}

/** Peak magnitude of a spectrum within ±`halfWidth` bins around the bin of `frequency`. */
inline double PeakNear(const std::vector<double>& mag, double frequency, double rate, int halfWidth = 4)
{
    const double binWidth = rate / double(2 * (mag.size() - 1));
    const int centre = int(std::lround(frequency / binWidth));
    double peak = 0.0;
    for (int b = std::max(0, centre - halfWidth); b <= std::min(int(mag.size()) - 1, centre + halfWidth); ++b)
        peak = std::max(peak, mag[size_t(b)]);
    return peak;
}

inline double ToDb(double x)
{
    return 20.0 * std::log10(std::max(x, 1e-300));
}

} // namespace FxTest
