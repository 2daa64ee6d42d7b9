#pragma once

#include "effects/FxContext.h"
#include "effects/blocks/StepLimitedControl.h"

namespace Ostrand::FenmarSynth
{

/**
 * Overdrive pedal model: an input high-pass, a wave-digital network around a pair of clipping
 * diodes solved in closed form through the Wright omega function, a second-order tone stage and
 * an output level. Writes the wet signal only.
 *
 * Drive, tone and level glide to their settings in straight ramps (a full-scale move takes
 * 0.1 s), so the effect fades in after a clear. Parameter setters, Process, Clear and
 * SetSampleRate run on the processor's thread, never concurrently; the unit holds scalar state only.
 */
class OverdriveFx
{
public:
    OverdriveFx();

    /** `OverdriveDrive`: the drive glides toward AudioTaper(x). */
    void SetDrive(float x) noexcept;
    /** `OverdriveTone`: the tone control glides toward x. */
    void SetTone(float x) noexcept;
    /** `OverdriveLevel`: the level glides toward x (output gain 0.9783966·level). */
    void SetLevel(float x) noexcept;

    /**
     * Reads `frames` stereo input frames and writes the wet signal. The left channel is run for
     * the whole call first, moving the controls every 32 samples; the right channel then uses the
     * coefficients as the left pass left them. Audio thread; no allocation.
     */
    void Process(const float* inL, const float* inR, float* wetL, float* wetR, int frames,
                 const FxContext& context) noexcept;

    /** Computes the rate-dependent constants, zeroes the state and the glides and updates the controls. */
    void SetSampleRate(float rate) noexcept;

    /** Zeroes the circuit state and the current drive, tone and level (they glide in again). */
    void Clear() noexcept;

    /** The diode solution ω(m) = W(e^m), approximated piecewise (continuous at -7, 0 and 20). */
    static float WrightOmega(float m) noexcept;

    /** Drive resistance 500000·drive + 51000 of the current drive (ohms). Processor's thread. */
    float GetDriveResistance() const noexcept { return mDriveResistance; }
    /** Output gain of the current level. */
    float GetOutputGain() const noexcept { return mOutputGain; }
    /** Current (gliding) drive, tone and level. */
    float GetDrive() const noexcept { return mDrive.current; }
    float GetTone() const noexcept { return mTone.current; }
    float GetLevel() const noexcept { return mLevel.current; }

private:
    struct Channel
    {
        float highPass = 0.0f;
        float s1 = 0.0f;
        float s2 = 0.0f;
        float s3 = 0.0f;
        float t1 = 0.0f;
        float t2 = 0.0f;
    };

    void UpdateControls(bool force) noexcept;
    void ComputeDrive() noexcept;
    void ComputeTone() noexcept;
    void ResetState() noexcept;
    float Tick(Channel& c, float x) noexcept;

    Channel mChannel[2];
    bool mReady = false;

    // Rate-dependent constants.
    float mInA = 0.0f;
    float mInB = 0.0f;
    double mR1 = 0.0;
    float mK60 = 0.0f;
    float mK64 = 0.0f;
    float mK68 = 0.0f;
    double mA0 = 0.0, mA1 = 0.0, mA2 = 0.0;
    double mB0 = 0.0, mB1 = 0.0, mB2 = 0.0, mB3 = 0.0;
    double mC0 = 0.0, mC1 = 0.0;
    double mD0 = 0.0, mD1 = 0.0, mD2 = 0.0;

    // Control-dependent coefficients.
    float mDriveResistance = 51000.0f;
    float mK76 = 0.0f;
    float mK80 = 0.0f;
    float mK84 = 0.0f;
    float mK88 = 0.0f;
    float mToneB0 = 0.0f, mToneB1 = 0.0f, mToneB2 = 0.0f;
    float mToneA1 = 0.0f, mToneA2 = 0.0f;
    float mOutputGain = 0.0f;

    StepLimitedControl mDrive;
    StepLimitedControl mTone;
    StepLimitedControl mLevel;
    float mDriveValue = 0.0f;
    float mLastDriveValue = -1.0f;
};

} // namespace Ostrand::FenmarSynth
