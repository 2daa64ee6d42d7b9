#pragma once

#include "effects/FxContext.h"
#include "effects/blocks/StepLimitedControl.h"

#include <initializer_list>

namespace Ostrand::FenmarSynth
{

/**
 * Three-band equaliser: a first-order low shelf, a peaking band and a first-order high shelf,
 * plus a hidden second peaking band that rests at 0 dB. Every control glides to its target in
 * straight steps every 32 samples (a full-range move takes 0.2 s), and after a clear all controls
 * start from 0, so the bands fade in from -18 dB (the hidden band briefly dips on the way back to
 * its rest). Writes the wet signal only.
 *
 * Parameter setters, Process, Clear and SetSampleRate run on the processor's thread, never
 * concurrently; the unit holds scalar state only.
 */
class EqFx
{
public:
    /** The gliding controls; the last three belong to the hidden second peak. */
    enum Control
    {
        kLowFreq,
        kLowGain,
        kMidFreq,
        kMidWidth,
        kMidGain,
        kHighFreq,
        kHighGain,
        kPeak2Freq,
        kPeak2Width,
        kPeak2Gain,
        kControlCount
    };

    EqFx();

    /** `EqLowFreq`: target AudioTaper(x); shelf frequency 20 + 280·control Hz. */
    void SetLowFreq(float x) noexcept;
    /** `EqLowGain`: target x; shelf gain GainOf(control) (-18 .. +18 dB). */
    void SetLowGain(float x) noexcept;
    /** `EqMidFreq`: target AudioTaper(x); peak frequency 250 + 4750·control Hz. */
    void SetMidFreq(float x) noexcept;
    /** `EqMidWidth`: target ReverseTaper(x); bandwidth divisor 18 - 17.7·control (narrow at 0). */
    void SetMidWidth(float x) noexcept;
    /** `EqMidGain`: target x; peak gain GainOf(control). */
    void SetMidGain(float x) noexcept;
    /** `EqHighFreq`: target AudioTaper(x); shelf frequency 1000 + 19000·control Hz. */
    void SetHighFreq(float x) noexcept;
    /** `EqHighGain`: target x; shelf gain GainOf(control). */
    void SetHighGain(float x) noexcept;

    /** Reads `frames` stereo input frames and writes the wet signal. Audio thread; no allocation. */
    void Process(const float* inL, const float* inR, float* wetL, float* wetR, int frames,
                 const FxContext& context) noexcept;

    /**
     * Stores the rate and the glide step for it (rates that are not finite or below 1 Hz are
     * ignored), clears the unit and recomputes every coefficient.
     */
    void SetSampleRate(float rate) noexcept;

    /** Zeroes every control's current value and every filter state; targets stay. */
    void Clear() noexcept;

    /** Linear gain of a gain control: 2^(5.9794707·c - 2.9897354), -18 dB at 0, 0 dB at 0.5. */
    static double GainOf(double control) noexcept;

    /** Current (gliding) value of a control. Processor's thread. */
    float GetControl(Control c) const noexcept { return mControl[c].current; }
    /** Target of a control. */
    float GetTarget(Control c) const noexcept { return mControl[c].target; }

private:
    /** y = b0·x + s; s = b1·x - a1·y. */
    struct Shelf
    {
        float b0 = 1.0f;
        float b1 = 0.0f;
        float a1 = 0.0f;
    };

    /** y = b0·x + s1; s1 = b1·(x - y) + s2; s2 = b2·x - a2·y (a1 = b1). */
    struct Peak
    {
        float b0 = 1.0f;
        float b1 = 0.0f;
        float b2 = 0.0f;
        float a2 = 0.0f;
    };

    struct ChannelState
    {
        float low = 0.0f;
        float peak[2] = { 0.0f, 0.0f };
        float peak2[2] = { 0.0f, 0.0f };
        float high = 0.0f;
    };

    void UpdateControls(bool force) noexcept;
    /** Whether control c moved since it was last seen (or force); records it as seen. */
    bool Moved(Control c, bool force) noexcept;
    /** Whether any of the controls moved; every one of them is recorded as seen, moved or not. */
    bool AnyMoved(std::initializer_list<Control> controls, bool force) noexcept;
    Shelf LowShelf() const noexcept;
    Peak PeakBand(Control freq, Control width, Control gain) const noexcept;
    Shelf HighShelf() const noexcept;
    void FlushTinyStates() noexcept;

    StepLimitedControl mControl[kControlCount];
    float mLastSeen[kControlCount];
    Shelf mLow;
    Peak mPeak;
    Peak mPeak2;
    Shelf mHigh;
    ChannelState mState[2];
    float mRate = 44100.0f;
    float mStep = 0.0f;
    double mPiOverRate = 0.0;
};

} // namespace Ostrand::FenmarSynth
