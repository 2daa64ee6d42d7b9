#pragma once

// The whole plug-in set up as the benchmarks and the profile play it: the built bundle opened by
// path, 48 kHz, host blocks of 256 frames, the benchmark preset set through host parameter changes
// and the notes sent as note-on events.
//
// The preset: the init voice's algorithm (operator 2 on carrier 1, the stack 6 > 5 > 4 > 3 with
// feedback on 6 into carrier 3) with all six operators sounding (carriers at 99, modulators at
// 80), 32 voices of polyphony. The rack, when on: reverb, chorus, digital delay and EQ in slots 1-4.

#include "BundleInstrument.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Halvorn::Bench
{

constexpr double kRate = 48000.0;
constexpr int32_t kFrames = 256;
constexpr int32_t kSettleBlocks = 40; ///< past the attacks, the smoothers and the delay's first echo
constexpr int32_t kTailBlocks = 2250; ///< 12 s: past the release and the effects' longest tail

/** A parameter by its title and its normalised value. */
struct Setting
{
    const char* mTitle;
    double mValue;
};

/** The benchmark preset's parameter values, with the rack's when `withRack`. */
std::vector<Setting> PresetSettings(bool withRack);

/** The held notes: two octaves and more of whole tones from C2, one per voice. */
int16_t NotePitch(int64_t index);

/**
 * The whole plug-in with the preset and `voices` held notes, past their attacks (none: at rest after
 * one released note, its release and the effects' tails run out); empty `mError` when ready.
 */
class PluginUnderTest
{
public:
    PluginUnderTest(int64_t voices, bool withRack);

    /** One host block (not inlined: profiles find it by name). */
    __attribute__((noinline)) void Process();

    /** The last block's left channel. */
    const float* Left() const { return mBlock.mLeft.data(); }

    std::string mError;

private:
    BundleInstrument mInstrument;
    HostBlock mBlock;
};

} // namespace Halvorn::Bench
