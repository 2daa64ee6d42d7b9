#pragma once

// The input every effect benchmark processes: one 32-frame stereo block of noise.
#include "effects/FxContext.h"

#include <array>
#include <cstddef>
#include <random>

namespace FxBench
{

constexpr int kFrames = Ostrand::FenmarSynth::kFxBlockFrames;

/** A 32-frame stereo input of noise, a wet pair and the context for a rate. */
struct Block
{
    std::array<float, kFrames> inL {};
    std::array<float, kFrames> inR {};
    std::array<float, kFrames> wetL {};
    std::array<float, kFrames> wetR {};
    Ostrand::FenmarSynth::FxContext context;

    explicit Block(float rate)
    {
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
        for (int i = 0; i < kFrames; ++i)
        {
            inL[size_t(i)] = dist(rng);
            inR[size_t(i)] = dist(rng);
        }
        context.sampleRate = rate;
        context.tempo = 120.0f;
    }
};

} // namespace FxBench
