#pragma once

#include "envelopes/FenmarEnv.h"

namespace Ostrand::FenmarSynth
{

/**
 * Classic envelope as an operator attenuation (envelope units, 0 = full, kEnvSilent = silent).
 *
 * A key-on while running (stages 1..4) is ignored, so a voice start sends KeyOff then KeyOn and
 * the attack restarts from wherever the release stood. Rates follow a four-steps-per-octave
 * integer curve with fractional blending, rate scaling by key, and a faster approach when the
 * level rises from deep attenuation. An attack from silence first jumps to about 56 dB below full
 * level (0x2530000) before stepping. Audio thread only.
 */
class FenmarAmpEnv final : public FenmarEnv
{
public:
    FenmarAmpEnv() { Reset(); }

    void Reset() override;
    void KeyOn(const EnvSettings& settings) override;
    void KeyOff(const EnvSettings& settings) override;
    void Process(const EnvSettings& settings, int32_t pitch, int32_t whichMultiplier, float tempoFactor) override;

    /** Per-sample step of segment s when advancing (rate, rate scaling, multiplier [3]). */
    static int32_t AdvanceStep(const EnvSettings& settings, int32_t segment, int32_t pitch) noexcept;
    /** Target of segment s for a level offset in level units, before the attack shortcut. */
    static int32_t SegmentTargetFor(const EnvSettings& settings, int32_t segment, int32_t offset) noexcept;

private:
    /** Step for a rate 0..99, a rate-scaling amount and a multiplier. */
    static int32_t StepFor(float rate, int32_t scaling, float multiplier) noexcept;
    /** Target for a level 0..99 and a level offset. */
    static int32_t TargetFor(float level, int32_t offset) noexcept;

    // The step and the target only change with their inputs, which rarely move between samples:
    // they are kept with the inputs they were made from and remade when any input differs.
    float mStepRate = -1.0f;
    int32_t mStepScaling = -1;
    float mStepMultiplier = -1.0f;
    int32_t mStep = 1;
    float mTargetLevel = -1.0f;
    int32_t mTargetOffset = -1;
    int32_t mTargetValue = 0;
};

} // namespace Ostrand::FenmarSynth
