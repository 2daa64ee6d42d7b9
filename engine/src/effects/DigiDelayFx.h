#pragma once

#include "effects/FxContext.h"
#include "effects/blocks/InputFade.h"

#include <vector>

namespace Ostrand::FenmarSynth
{

/**
 * Stereo digital delay with a free time or a tempo-synced note division, optional ping-pong
 * routing and a soft saturator in the write path. A time change glides like tape (the read
 * pointer speeds up or slows down) instead of jumping. Writes the wet signal only.
 *
 * Parameter setters, Process, Clear and SetSampleRate run on the processor's thread, never
 * concurrently; nothing allocates after construction.
 */
class DigiDelayFx
{
public:
    static constexpr int kLineSize = 96000;

    /** Allocates and zeroes the lines (construction thread). */
    DigiDelayFx();

    /** `DigiDelayTime`: the free time control, used while Sync is off. */
    void SetTime(float x) noexcept;
    /** `DigiDelayRatio` (17 steps): the note division, used while Sync is on. */
    void SetRatio(float x) noexcept;
    /** `DigiDelayFeedback`: feedback = x. */
    void SetFeedback(float x) noexcept;
    /** `DigiDelaySync`: on from 0.5; a change switches the time control to Time or Ratio. */
    void SetSync(float x) noexcept;
    /** `DigiDelayPingPong`: on from 0.5. */
    void SetPingPong(float x) noexcept;

    /** Reads `frames` stereo input frames and writes the wet signal. Audio thread; no allocation. */
    void Process(const float* inL, const float* inR, float* wetL, float* wetR, int frames,
                 const FxContext& context) noexcept;

    /** Clears the signal state; the next block restarts the delay from the unscaled free time. */
    void SetSampleRate(float rate) noexcept;

    /** Zeroes the lines, positions, feedback gains, fade and held value; parameters stay. */
    void Clear() noexcept;

    /** Delay at 44.1 kHz for the current time control: 400 .. 44100 samples. */
    float GetFreeDelay44() const noexcept { return mFreeDelay44; }
    /** Note division index 0..16 for the current time control. */
    int GetDivisionIndex() const noexcept { return mDivision; }
    /** Current (gliding) delay of a channel in samples. */
    float GetCurrentDelay(int channel) const noexcept { return mChannel[channel & 1].delay; }
    /** Target delay in samples for a block of `frames` at the given rate and tempo. */
    float TargetDelay(float rate, float tempo, int frames) const noexcept;

private:
    struct Channel
    {
        int writeBase = 0;
        int readBase = 0;
        float accumulator = 0.0f; ///< read offset from readBase, advanced by 1 + glide step
        float delay = 0.0f;       ///< current delay in samples
        float feedbackGain = 0.0f;
    };

    void UpdateTimes(float rate) noexcept;
    void ProcessBlock(const float* inL, const float* inR, float* wetL, float* wetR, int frames,
                      const FxContext& context) noexcept;

    std::vector<float> mLines[2];
    Channel mChannel[2];
    float mHeldRight = 0.0f; ///< the right channel's v of the previous sample (ping-pong cross-feed)
    InputFade mFade;

    float mTimeValue = 0.0f;  ///< last normalised `DigiDelayTime`
    float mRatioValue = 0.0f; ///< last normalised `DigiDelayRatio`
    float mTimeControl = 0.0f;
    float mFeedback = 0.0f;
    bool mSync = false;
    bool mPingPong = false;
    float mFreeDelay44 = 400.0f;
    int mDivision = 0;
    bool mDirty = true;
    bool mPrepared = false;
};

} // namespace Ostrand::FenmarSynth
