#pragma once

#include "envelopes/MsegEnv.h"

namespace Ostrand::FenmarSynth
{

/**
 * Multi-segment envelope as an operator attenuation (converted like the ADSR amplitude variant).
 * A key-on only starts it from idle or from a release (continuing from the current level); a
 * release that ends at level 0 goes idle, one that ends above 0 holds. With a single point there
 * is no segment: a key-on holds that point's level. Audio thread only.
 */
class MsegAmpEnv final : public MsegEnv
{
public:
    MsegAmpEnv() { Reset(); }

    void Reset() override;
    void KeyOn(const EnvSettings& settings) override;
    void KeyOff(const EnvSettings& settings) override;
    void Process(const EnvSettings& settings, int32_t pitch, int32_t whichMultiplier, float tempoFactor) override;
    void SetValue(int32_t value) override;
    int32_t FinalState() const override { return mHeld > 0.0 ? 5 : 0; }
    int32_t LevelToOutput(int32_t offset, double level) const override { return ToOutput(offset, level); }

    /** The conversion, callable without an object. */
    static int32_t ToOutput(int32_t offset, double level) noexcept;
};

} // namespace Ostrand::FenmarSynth
