#pragma once

#include "ParamSmoother.h"

#include <cstdint>

namespace Ostrand::FenmarSynth
{

/**
 * The analogue-style stage between the output resampler and the effect rack, at the host rate:
 * a DC blocker, two one-pole lowpasses at 13 kHz, the output volume, and (while DacMode is off)
 * a faint filtered noise with a 100 Hz hum added. The synthesiser's signal leaves it with its
 * polarity inverted, as the analogue output of the instrument did.
 *
 * Coefficients are computed by SetSampleRate (set-up); Process runs on the audio thread and
 * neither allocates nor locks.
 */
class OutputStage
{
public:
    static constexpr uint32_t kNoiseSeed = 0x20160926;
    /** Speed k of the output-volume smoother. */
    static constexpr double kVolumeSmoothing = 666.6666666666666;

    /** Clears the filters and computes the coefficients for a host rate; snaps the volume. Set-up. */
    void SetSampleRate(double rate) noexcept;
    /** Clears the eight signal filter states (panic and set-up). */
    void ClearSignalFilters() noexcept;
    /** The processor's Reset: volume 1 at once, noise generator reseeded. */
    void Reset() noexcept;
    /** Output-volume target (the matrix destination "output volume"). */
    void SetVolumeTarget(double x) noexcept { mVolume.SetTarget(x); }

    /**
     * Runs `frames` interleaved stereo frames from `in` into the two channels. With `noise` false
     * (DacMode on) the noise and hum are left out and their state does not advance. Audio thread.
     */
    void Process(const float* in, float* left, float* right, int32_t frames, bool noise) noexcept;

    const ParamSmoother& GetVolume() const noexcept { return mVolume; }

    /** The next state of the minimal standard generator (state in 1 .. 2^31 - 2), without a division. */
    static int64_t NextNoiseState(int64_t state) noexcept { return NoiseStateTimes(state, kNoiseMultiplier); }

    /**
     * state * factor % (2^31 - 1) for state and factor in 0 .. 2^31 - 2, without a division: the
     * product (below 2^62) is hi * 2^31 + lo, and 2^31 = 1 (mod 2^31 - 1), so the remainder is
     * hi + lo (below 2^32 - 2 = 2 * (2^31 - 1)) less 2^31 - 1 when that is not above it. The same
     * value as % gives.
     */
    static int64_t NoiseStateTimes(int64_t state, int64_t factor) noexcept
    {
        const int64_t product = state * factor;
        const int64_t folded = (product & 0x7fffffff) + (product >> 31);
        return folded >= 0x7fffffff ? folded - 0x7fffffff : folded;
    }

    static constexpr int64_t kNoiseMultiplier = 48271;
    /** 48271^4 % (2^31 - 1): four draws at once. */
    static constexpr int64_t kNoiseMultiplier4 = 1914720637;

private:
    /** Coefficients and the last two states of w = in - a1 w1 - a2 w2, out = b0 w + b1 w1 + b2 w2. */
    struct Biquad
    {
        double a1 = 0.0, a2 = 0.0, b0 = 0.0, b1 = 0.0, b2 = 0.0;
        double w1 = 0.0, w2 = 0.0;
    };

    /** Frames run at a time (the engine's blocks are 32). */
    static constexpr int32_t kChunk = 64;

    bool SignalAtRest(const float* in, int32_t frames) const noexcept;
    template <bool kNoise, bool kQuiet, bool kVolumeMoving>
    void Run(const float* in, float* left, float* right, int32_t frames) noexcept;

    double mRate = 44100.0;
    double mNoiseGain = 1.0;
    double mNoiseCoeff = 0.0;   ///< one-pole at 1500 Hz
    double mDcCoeff = 0.0;      ///< A of the DC blocker
    double mLowpassCoeff = 0.0; ///< one-pole at 13000 Hz
    int64_t mNoiseState = kNoiseSeed;
    double mNoiseLow1 = 0.0;
    double mNoiseLow2 = 0.0;
    Biquad mBiquad1;
    Biquad mBiquad2;
    double mHumPhase = 0.0;
    double mHumStep = 0.0;

    // Signal filters per channel: DC blocker output and previous input, two lowpass states.
    double mDcOut[2] = {};
    double mDcIn[2] = {};
    double mLow1[2] = {};
    double mLow2[2] = {};

    ParamSmoother mVolume;
};

} // namespace Ostrand::FenmarSynth
