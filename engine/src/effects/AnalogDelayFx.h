#pragma once

#include "effects/FxContext.h"
#include "effects/blocks/InputFade.h"

#include <vector>

namespace Ostrand::FenmarSynth
{

/**
 * Stereo "analog" delay: repeats pass through a tone filter inside the feedback loop and the
 * delay time wavers under a slow sine LFO. Writes the wet signal only.
 *
 * The two lines have a fixed size that holds 1 s at 768 kHz; reads are clamped into the lines,
 * so no rate or glide state can reach outside them. Parameter setters, Process, Clear and
 * SetSampleRate run on the processor's thread (set-up or audio), never concurrently.
 */
class AnalogDelayFx
{
public:
    /** Floats per line; positions 0..kLineLength - 1 are used. */
    static constexpr int kLineSize = 768002;
    static constexpr int kLineLength = 768001;

    /** Allocates and zeroes the lines (construction thread). */
    AnalogDelayFx();

    /** `AnalogDelayTime`: time = 0.988·x² + 0.012 seconds. */
    void SetTime(float x) noexcept;
    /** `AnalogDelayFeedback`: feedback = x. */
    void SetFeedback(float x) noexcept;
    /** `AnalogDelayTone`: tone = x; the tone coefficients are recomputed on the next block. */
    void SetTone(float x) noexcept;
    /** `AnalogDelayRate`: LFO rate = 0.014304177·e^(6.5·x) + 0.4856958 Hz. */
    void SetRate(float x) noexcept;
    /** `AnalogDelayDepth`: depth = x. */
    void SetDepth(float x) noexcept;

    /** Reads `frames` stereo input frames and writes the wet signal. Audio thread; no allocation. */
    void Process(const float* inL, const float* inR, float* wetL, float* wetR, int frames,
                 const FxContext& context) noexcept;

    /** Clears the signal state; the coefficients follow the rate of the next block. */
    void SetSampleRate(float rate) noexcept;

    /** Zeroes the lines, the fade, the current delays and the tone states; parameters stay. */
    void Clear() noexcept;

    /** Delay time in seconds. Any reader on the processor's thread. */
    float GetTime() const noexcept { return mTime; }
    /** LFO rate in Hz. */
    float GetRate() const noexcept { return mRate; }
    /** Current delay of a channel in samples (for tests and displays). */
    float GetCurrentDelay(int channel) const noexcept { return mChannel[channel & 1].delay; }

private:
    struct Channel
    {
        float delay = 0.0f;     ///< current delay in samples
        float increment = 0.0f; ///< delay change per sample during the glide
        float target = 0.0f;    ///< glide target in samples
        float toneState = 0.0f;
    };

    void UpdateCoefficients(float rate) noexcept;
    void ProcessBlock(const float* inL, const float* inR, float* wetL, float* wetR, int frames, float rate) noexcept;

    std::vector<float> mLines[2];
    int mWrite = 0;
    float mLfoPhase = 0.0f;
    int mLfoCountdown = 0;
    Channel mChannel[2];
    InputFade mFade;

    float mDirectGain = 1.0f; ///< f: the unfiltered part of a repeat
    float mFilterGain = 0.0f; ///< e: the low-passed part of a repeat
    float mPole = 0.0f;       ///< d: the tone filter's pole

    float mTime = 0.0f;
    float mFeedback = 0.0f;
    float mTone = 0.0f;
    float mRate = 0.0f;
    float mDepth = 0.0f;
    bool mDirty = true;
    bool mPrepared = false;
};

} // namespace Ostrand::FenmarSynth
