#pragma once

#include "envelopes/EnvSettings.h"

#include <bit>
#include <cstdint>

namespace Ostrand::FenmarSynth
{

/** Envelope value of an amplitude envelope at silence: 4095 level units times 16384. */
constexpr int32_t kEnvSilent = 0x3FFC000;
/** Envelope value of a pitch envelope at its centre. */
constexpr int32_t kEnvPitchCentre = 0x4000;

/** Bit-for-bit equality of two levels: a step that reproduces every bit is the identity. */
inline bool SameBits(double a, double b) noexcept
{
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

/**
 * One running envelope of any kind (classic, ADSR, multi-segment) and variant (amplitude, pitch).
 *
 * Amplitude variants output an attenuation in envelope units (level units times 16384, 0 = full
 * level, kEnvSilent = silent); pitch variants output a value around kEnvPitchCentre (or 0..32768
 * for a unipolar multi-segment envelope). The settings are passed in on every call, so one
 * EnvSettings serves every copy of an envelope.
 *
 * The three fields kept here come first in every kind: the stage word that operators and displays
 * read (for the multi-segment kind the point index), the level offset in level units that
 * amplitude variants add to their target, and the refresh flag that asks a holding envelope to
 * move to new levels. The concrete classes are final: callers that know the kind (the per-sample
 * paths) call them directly, without a virtual dispatch.
 *
 * Audio thread only.
 */
class EnvState
{
public:
    virtual ~EnvState() = default;

    /** Stage number for displays and activity tests (classic: at most 5; multi-segment: point index). */
    virtual int32_t GetStage() const = 0;
    /** Position within the current stage or segment, 0..1. */
    virtual double GetPosition() const = 0;
    /** Back to idle at silence (amplitude) or at the centre (pitch). */
    virtual void Reset() = 0;
    /** Note start. */
    virtual void KeyOn(const EnvSettings& settings) = 0;
    /** Note release. */
    virtual void KeyOff(const EnvSettings& settings) = 0;
    /** The level offset or a holding level changed: a holding envelope moves to the new level. */
    virtual void LevelChanged(const EnvSettings& settings) = 0;
    /**
     * Advances one step. pitch is the rate-scaling pitch in pitch units; whichMultiplier selects
     * the rate multiplier slot (0 base, 1 effective); tempoFactor is tempo / 960 for synced rates.
     */
    virtual void Process(const EnvSettings& settings, int32_t pitch, int32_t whichMultiplier, float tempoFactor) = 0;
    /** Forces the output value (and the internal level that produces it). */
    virtual void SetValue(int32_t value) = 0;
    /** The current output value. */
    virtual int32_t GetValue() const = 0;

    /** The raw stage word (classic stage, ADSR stage, multi-segment point index); non-virtual. */
    int32_t StageWord() const noexcept { return mStage; }
    /** Level offset in level units (0..4095) added by amplitude variants to their target. */
    int32_t LevelOffset() const noexcept { return mLevelOffset; }
    /** Sets the level offset; the caller also calls LevelChanged when a holding envelope must follow. */
    void SetLevelOffset(int32_t offset) noexcept { mLevelOffset = offset; }
    /** True while a holding envelope still has to move to new levels. */
    bool IsRefreshPending() const noexcept { return mRefresh != 0; }

protected:
    EnvState() = default;
    EnvState(const EnvState&) = default;
    EnvState& operator=(const EnvState&) = default;

    int32_t mStage = 0;
    int32_t mLevelOffset = 0;
    uint8_t mRefresh = 0;
};

} // namespace Ostrand::FenmarSynth
