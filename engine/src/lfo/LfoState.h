#pragma once

#include <cstdint>

namespace Ostrand::FenmarSynth
{

/** LFO waves (Wave parameter). */
enum LfoWave : int32_t
{
    kLfoTriangle = 0,
    kLfoSawDown = 1,
    kLfoSawUp = 2,
    kLfoSquare = 3,
    kLfoSine = 4,
    kLfoSampleAndHold = 5,
};

/**
 * One low-frequency oscillator: a 16-bit phase advanced at every control tick (about 372 Hz),
 * or, with tempo sync, a free-running sync phase advanced every sample from the host tempo and
 * read at the tick. The output is a byte (read as a signed byte, -128..127) faded in by the delay
 * ramp. Fields keep the engine's state order; all start at 0 except the depth factor (1.0).
 * Audio thread only.
 */
struct LfoState
{
    double mSyncPhase = 0.0;     ///< 0..1
    double mSyncIncrement = 0.0; ///< cycles per sample per beat-per-minute
    uint8_t mSync = 0;           ///< tempo sync on
    uint8_t mWrapped = 0;        ///< the sync phase wrapped since the last tick
    uint8_t mDelayOn = 0;        ///< delay parameter non-zero: note starts restart the fade-in
    uint8_t mKeySync = 0;        ///< note starts restart the phase
    int32_t mDelayCounter = 0;   ///< 0..0xFFFF
    int32_t mDelayIncrement = 0;
    int32_t mDelayRamp = 0; ///< fade-in amount 0..255
    int32_t mPhase = 0;     ///< 16-bit
    int32_t mRateIncrement = 0;
    int32_t mWave = kLfoTriangle;
    int32_t mValue = 0;         ///< current output byte 0..255
    int32_t mSampleAndHold = 0; ///< random state 0..255
    float mDepthFactor = 1.0f;  ///< modulation destination "LFO amount"

    /** Wave 0..5. */
    void SetWave(int32_t wave) noexcept;
    /** Free rate 0..99: 11 (about 0.062 Hz) up to 8670 (about 49.2 Hz) phase units per tick. */
    void SetRate(int32_t rate) noexcept;
    /** Synced length by index 0..16: 8 bars down to 1 bar (0..7), then 1/2 .. 1/32 bar. */
    void SetSyncLength(int32_t index) noexcept;
    /** Synced length in bars (4 beats) at a sample rate. */
    void SetSyncLength(double bars, double sampleRate) noexcept;
    /** Delay 0..99 (0 = none): how fast the fade-in ramp fills after a note start. */
    void SetDelay(int32_t delay) noexcept;
    void SetRetrig(bool on) noexcept { mKeySync = on ? 1 : 0; }
    void SetSync(bool on) noexcept { mSync = on ? 1 : 0; }
    /** Depth factor (modulation destination). */
    void SetAmplitude(float factor) noexcept { mDepthFactor = factor; }

    /** Host transport start: sync phase 0, phase 0x7FFF. */
    void ResetPhase() noexcept;
    /** Note start: a delayed LFO restarts its fade-in, a key-synced one its phase. */
    void NoteStart() noexcept;

    /**
     * Every sample: advances the sync phase of a synced LFO and returns the sync value the next
     * tick would use (taken from the phase before this step; 0 for a free LFO).
     */
    int32_t AdvanceSyncPhase(float tempo) noexcept;
    /** Control tick: delay ramp, phase and wave value. syncValue as returned by AdvanceSyncPhase. */
    void Tick(int32_t syncValue) noexcept;

    /** The output as a signed byte, -128..127. */
    int32_t Bipolar() const noexcept { return static_cast<int8_t>(static_cast<uint8_t>(mValue)); }
    /** Modulation-source value: bipolar about -1..1, or unipolar around 1 (1 while the ramp is 0). */
    float Output(bool bipolar) const noexcept;
    /** Display phase 0..1. */
    double Phase() const noexcept;
};

} // namespace Ostrand::FenmarSynth
