#pragma once

#include <algorithm>
#include <cmath>

namespace Ostrand::FenmarSynth
{

/** Frames per effect block: the rack runs every unit on blocks of this length (or shorter). */
constexpr int kFxBlockFrames = 32;

/**
 * What an effect unit learns about the host with each block: the host sample rate and the
 * tempo. Filled by the rack on the audio thread.
 */
struct FxContext
{
    float sampleRate = 44100.0f;
    float tempo = 120.0f; ///< beats per minute
};

/**
 * The common entry of the effect units: with no usable sample rate both wet outputs are silenced
 * and false is returned (the unit's state stays as it is); otherwise true.
 */
inline bool SilenceWithoutRate(float* wetL, float* wetR, int frames, const FxContext& context) noexcept
{
    const float rate = context.sampleRate;
    if (rate >= 1.0f && std::isfinite(rate))
        return true;
    std::fill(wetL, wetL + std::max(frames, 0), 0.0f);
    std::fill(wetR, wetR + std::max(frames, 0), 0.0f);
    return false;
}

/** Calls `slice(offset, length)` over consecutive slices of at most kFxBlockFrames frames. */
template <typename Slice>
inline void ForEachFxSlice(int frames, Slice&& slice) noexcept
{
    for (int done = 0; done < frames; done += kFxBlockFrames)
        slice(done, std::min(kFxBlockFrames, frames - done));
}

} // namespace Ostrand::FenmarSynth
