#pragma once

#include "envelopes/EnvState.h"

namespace Ostrand::FenmarSynth
{

/**
 * The classic four-rate, four-level envelope: stages 1..3 move toward L1..L3 at R1..R3, stage 4
 * holds L3, stage 5 releases toward L4 at R4, stage 6 holds an audible L4 after the release.
 * Integer steps; the amplitude and pitch variants differ in units, steps and key handling. This
 * base holds what both share. Audio thread only.
 */
class FenmarEnv : public EnvState
{
public:
    int32_t GetStage() const override { return mStage < 5 ? mStage : 5; }
    double GetPosition() const override;
    void LevelChanged(const EnvSettings& settings) override;
    void SetValue(int32_t value) override { mCurrent = value; }
    int32_t GetValue() const override { return mCurrent; }

    /** Value at the start of the current segment. */
    int32_t SegmentStart() const noexcept { return mStart; }
    /** Target of the current segment (as computed by the last Process). */
    int32_t SegmentTarget() const noexcept { return mTarget; }

protected:
    FenmarEnv() = default;

    int32_t mStart = 0;
    int32_t mTarget = 0;
    int32_t mCurrent = 0;
};

} // namespace Ostrand::FenmarSynth
