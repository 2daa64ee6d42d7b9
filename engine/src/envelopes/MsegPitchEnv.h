#pragma once

#include "envelopes/MsegEnv.h"

namespace Ostrand::FenmarSynth
{

/**
 * Multi-segment envelope as a pitch or modulation value: level 0..1 maps to 0..32768 (the
 * caller centres it when the envelope is bipolar). Every key-on restarts from point 0 (a first
 * start glides from the last point's level), every key-off releases, and a finished release
 * always holds. Also the engine-wide copy of a multi-segment envelope. Audio thread only.
 */
class MsegPitchEnv final : public MsegEnv
{
public:
    MsegPitchEnv() { Reset(); }

    void Reset() override;
    void KeyOn(const EnvSettings& settings) override;
    void KeyOff(const EnvSettings& settings) override;
    void Process(const EnvSettings& settings, int32_t pitch, int32_t whichMultiplier, float tempoFactor) override;
    void SetValue(int32_t value) override;
    /** Whether the next Process would change nothing (then skipping it is exact). */
    bool IsResting() const noexcept { return RunIsIdentity<MsegPitchEnv>(); }
    int32_t FinalState() const override { return 5; }
    int32_t LevelToOutput(int32_t offset, double level) const override { return ToOutput(offset, level); }

    /** The conversion, callable without an object: int(level * 32768 + 0.5). */
    static int32_t ToOutput(int32_t offset, double level) noexcept
    {
        (void)offset;
        return static_cast<int32_t>(level * 32768.0 + 0.5);
    }
};

} // namespace Ostrand::FenmarSynth
