#pragma once

#include "envelopes/AdsrEnv.h"

namespace Ostrand::FenmarSynth
{

/**
 * ADSR envelope as a pitch or modulation value: level 0..1 maps to kEnvPitchCentre..2 *
 * kEnvPitchCentre. Every key-on restarts from level 0 and every key-off releases, whatever the
 * stage. Also the engine-wide copy of an ADSR envelope. Audio thread only.
 */
class AdsrPitchEnv final : public AdsrEnv
{
public:
    AdsrPitchEnv() { Reset(); }

    void Reset() override;
    void KeyOn(const EnvSettings& settings) override;
    void KeyOff(const EnvSettings& settings) override;
    void Process(const EnvSettings& settings, int32_t pitch, int32_t whichMultiplier, float tempoFactor) override;
    void SetValue(int32_t value) override;
    /** Whether the next Process would change nothing (then skipping it is exact). */
    bool IsResting() const noexcept { return RunIsIdentity<AdsrPitchEnv>(); }
    int32_t LevelToOutput(int32_t offset, double level) const override { return ToOutput(offset, level); }

    /** The conversion, callable without an object: int(level * 16384 + 16384.5). */
    static int32_t ToOutput(int32_t offset, double level) noexcept
    {
        (void)offset;
        return static_cast<int32_t>(level * 16384.0 + 16384.5);
    }
};

} // namespace Ostrand::FenmarSynth
