#pragma once

#include "effects/FxContext.h"

namespace Ostrand::FenmarSynth
{

/**
 * Phaser of two chains of five first-order all-pass stages with saturated negative feedback,
 * each swept by its own sine LFO (free or tempo-synced). Single mode runs left and right through
 * one chain each; dual mode runs the mono sum through both chains in series. Writes the wet
 * signal only. LFOs and coefficients are evaluated once per call of at most 32 frames.
 *
 * Parameter setters, Process, Clear and SetSampleRate run on the processor's thread, never
 * concurrently; the unit holds scalar state only.
 */
class PhaserFx
{
public:
    static constexpr int kStages = 5;

    PhaserFx();

    /** `PhaserRate1` / `PhaserRate2`: the free rate control of LFO 0 or 1 (used while Sync is off). */
    void SetRate(int lfo, float x) noexcept;
    /** `PhaserRatio1` / `PhaserRatio2`: the synced rate control of LFO 0 or 1 (used while Sync is on). */
    void SetRatio(int lfo, float x) noexcept;
    /** `PhaserDepth1` / `PhaserDepth2`: sweep depth of chain 0 or 1. */
    void SetDepth(int chain, float x) noexcept;
    /** `PhaserFeedback`: feedback of both chains. */
    void SetFeedback(float x) noexcept;
    /** `PhaserSync`: on from 0.5; a change switches both rate controls between Rate and Ratio. */
    void SetSync(float x) noexcept;
    /** `PhaserDualMode`: on from 0.5. */
    void SetDualMode(float x) noexcept;

    /** Reads `frames` stereo input frames and writes the wet signal. Audio thread; no allocation. */
    void Process(const float* inL, const float* inR, float* wetL, float* wetR, int frames,
                 const FxContext& context) noexcept;

    /** Clears the unit (the rates are derived again on the next call). */
    void SetSampleRate(float rate) noexcept;

    /** Zeroes stages, feedback, LFO phases, the feedback fade and the smoothed depths and feedbacks. */
    void Clear() noexcept;

    /** LFO rate in Hz for a rate control while Sync is off. */
    static float FreeRate(float control) noexcept;
    /** LFO rate in Hz for a rate control while Sync is on, at `tempo` beats per minute. */
    static float SyncedRate(float control, float tempo) noexcept;

    /** Phase of LFO 0 or 1 in radians. */
    float GetLfoPhase(int lfo) const noexcept { return mLfo[lfo & 1].phase; }

private:
    struct Lfo
    {
        float rateControl = 0.0f;
        float freeRate = 0.0f;
        float phase = 0.0f;
    };

    struct Chain
    {
        float state[kStages] = {};
        float feedbackSample = 0.0f;
        float depth = 0.0f;    ///< smoothed
        float feedback = 0.0f; ///< smoothed
        float depthValue = 0.0f;
        float pole = 0.0f;  ///< X = D + 1
        float coeff = 0.0f; ///< D
    };

    void UpdateRates() noexcept;
    void ProcessChunk(const float* inL, const float* inR, float* wetL, float* wetR, int frames,
                      const FxContext& context) noexcept;
    float RunChain(Chain& chain, float input) noexcept;

    Lfo mLfo[2];
    Chain mChain[2];
    float mRateValue[2] = { 0.0f, 0.0f };
    float mRatioValue[2] = { 0.0f, 0.0f };
    float mFeedbackValue = 0.0f;
    float mFeedbackFade = 0.0f; ///< G: lets the feedback paths in after a clear
    bool mSync = false;
    bool mDual = false;
    bool mDirty = true;
    bool mPrepared = false;
};

} // namespace Ostrand::FenmarSynth
