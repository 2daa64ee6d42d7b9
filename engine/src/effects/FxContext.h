#pragma once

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

} // namespace Ostrand::FenmarSynth
