#pragma once

#include "envelopes/AdsrEnv.h"

namespace Ostrand::FenmarSynth
{

/**
 * ADSR envelope as an operator attenuation: the smoothed linear level becomes envelope units
 * (a logarithm) plus the level offset. A key-on while running (stages 1..4) is ignored.
 * Audio thread only.
 */
class AdsrAmpEnv final : public AdsrEnv
{
public:
    AdsrAmpEnv() { Reset(); }

    void Reset() override;
    void KeyOn(const EnvSettings& settings) override;
    void KeyOff(const EnvSettings& settings) override;
    void Process(const EnvSettings& settings, int32_t pitch, int32_t whichMultiplier, float tempoFactor) override;
    void SetValue(int32_t value) override;
    int32_t LevelToOutput(int32_t offset, double level) const override { return ToOutput(offset, level); }

    /** The conversion, callable without an object. */
    static int32_t ToOutput(int32_t offset, double level) noexcept;
};

} // namespace Ostrand::FenmarSynth
