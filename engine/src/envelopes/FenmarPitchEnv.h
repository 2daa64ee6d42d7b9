#pragma once

#include "envelopes/FenmarEnv.h"

namespace Ostrand::FenmarSynth
{

/**
 * Classic envelope as a pitch offset around kEnvPitchCentre (PitchLevelTable value 128 times 128),
 * also used for every engine-wide copy of a classic envelope. It starts each note at L4, steps by
 * RateTable entries (plus rate scaling) and is normally advanced at every second control tick.
 * Audio thread only.
 */
class FenmarPitchEnv final : public FenmarEnv
{
public:
    FenmarPitchEnv() { Reset(); }

    void Reset() override;
    void KeyOn(const EnvSettings& settings) override;
    void KeyOff(const EnvSettings& settings) override;
    void Process(const EnvSettings& settings, int32_t pitch, int32_t whichMultiplier, float tempoFactor) override;
    /** Whether the next Process would change nothing: idle or holding, with no refresh pending. */
    bool IsResting() const noexcept { return mRefresh == 0 && (mStage == 0 || mStage == 4 || mStage > 5); }

    /** Pitch value of a level 0..99: 128 times PitchLevelTable, blended between entries. */
    static int32_t PitchOfLevel(float level) noexcept;
};

} // namespace Ostrand::FenmarSynth
