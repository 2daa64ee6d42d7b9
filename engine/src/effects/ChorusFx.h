#pragma once

#include "effects/FxContext.h"

#include <vector>

namespace Ostrand::FenmarSynth
{

/**
 * Chorus of one to three pairs of delay taps whose delay is swept exponentially by sine LFOs and
 * spread between left and right by a slow fixed LFO (0.4 Hz). Writes the wet signal only.
 *
 * Each line is written twice per sample (mirrored halves), so a read up to kWindow samples back
 * never wraps; reads are clamped to that window. Parameter setters, Process, Clear and
 * SetSampleRate run on the processor's thread, never concurrently; nothing allocates after
 * construction.
 */
class ChorusFx
{
public:
    static constexpr int kWindow = 192000;
    static constexpr int kLineSize = 2 * kWindow;

    /** Allocates and zeroes the lines and fills the modulation table (construction thread). */
    ChorusFx();

    /** `ChorusType` (3 steps): one, two or three voice pairs. */
    void SetType(float x) noexcept;
    /** `ChorusRate`: 8.46·x + 0.04 Hz. */
    void SetRate(float x) noexcept;
    /** `ChorusAmount`: sweep amount 0.4·x (the delay moves by up to 2^(±2·amount)). */
    void SetAmount(float x) noexcept;
    /** `ChorusDelay`: base delay 0.025·x seconds. */
    void SetDelay(float x) noexcept;
    /** `ChorusStereoWidth`: width = x (up to 0.1 s of opposite left/right delay). */
    void SetStereoWidth(float x) noexcept;

    /** Reads `frames` stereo input frames and writes the wet signal. Audio thread; no allocation. */
    void Process(const float* inL, const float* inR, float* wetL, float* wetR, int frames,
                 const FxContext& context) noexcept;

    /** Clears the unit; the smoothing coefficient follows the rate of the next block. */
    void SetSampleRate(float rate) noexcept;

    /** Zeroes the lines and restarts the wet fade-in; the controls and LFO phases keep their values. */
    void Clear() noexcept;

    /** Voice pairs in use minus one: 0, 1 or 2. Processor's thread. */
    int GetVoicesIndex() const noexcept { return mVoicesIndex; }
    /** Phase in radians of voice LFO 0..2. */
    float GetVoicePhase(int voice) const noexcept { return mVoicePhase[voice]; }

private:
    struct SmoothedControl
    {
        float value = 0.0f;
        float target = 0.0f;
    };

    std::vector<float> mLines[2];
    int mWritePosition = kWindow; ///< runs kWindow .. kLineSize - 1; the mirror is kWindow lower
    const float* mExpTable;

    SmoothedControl mWetGain;
    SmoothedControl mAmount;
    SmoothedControl mWidth;
    SmoothedControl mBaseDelay;
    float mSmoothing = 0.0f;

    float mSpreadPhase = 0.0f;
    float mVoicePhase[3] = { 0.0f, 0.0f, 0.0f };
    float mRate = 0.04f;
    int mVoicesIndex = 0;
    bool mDirty = true;
};

} // namespace Ostrand::FenmarSynth
