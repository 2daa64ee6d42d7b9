#pragma once

// The mixer's sample loops: summing a slot's output into another buffer and the falling gain of
// a slot transition, four floats at a time through the project's one vector wrapper.

#include "math/SimdFloat4.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace Halvorn::WrapperLib::MixerKernels
{

/** Adds `frames` samples of `source` into `target`. Real-time safe. */
inline void AddInto(float* __restrict target, const float* __restrict source, uint32_t frames) noexcept
{
    using namespace Halvorn::Simd;
    uint32_t i = 0;
    for (; i + 4 <= frames; i += 4)
        Store(target + i, Load(target + i) + Load(source + i));
    for (; i < frames; ++i)
        target[i] += source[i];
}

/** Sets `frames` samples to 0. Real-time safe. */
inline void Clear(float* target, uint32_t frames) noexcept
{
    std::memset(target, 0, sizeof(float) * frames);
}

/**
 * Multiplies `frames` samples by a falling gain: sample i by clamp(gain − i × rate, 0, 1). The
 * samples before the buffer's first 16-byte boundary form a first, partial group; each full group
 * of four takes the previous group's four gains minus 4 × rate, and the last samples form a last,
 * partial group. Real-time safe.
 */
inline void ApplyFade(float* buffer, uint32_t frames, float gain, float rate) noexcept
{
    using namespace Halvorn::Simd;
    const auto clampGain = [](float g) { return std::clamp(g, 0.0f, 1.0f); };
    const uintptr_t misalignment = reinterpret_cast<uintptr_t>(buffer) & 15u;
    uint32_t head = misalignment == 0 ? 0 : static_cast<uint32_t>((16u - misalignment) / sizeof(float));
    head = std::min(head, frames);
    for (uint32_t i = 0; i < head; ++i)
        buffer[i] *= clampGain(gain - static_cast<float>(i) * rate);

    const float start = gain - static_cast<float>(head) * rate;
    alignas(16) float lanes[4] = { start, start - rate, start - 2.0f * rate, start - 3.0f * rate };
    Float4 gains = Load(lanes);
    const Float4 step = Set1(4.0f * rate);
    const Float4 zero = Set1(0.0f);
    const Float4 one = Set1(1.0f);
    uint32_t i = head;
    for (; i + 4 <= frames; i += 4)
    {
        Store(buffer + i, Load(buffer + i) * Min(Max(gains, zero), one));
        gains = gains - step;
    }
    Store(lanes, gains);
    for (uint32_t lane = 0; i < frames; ++i, ++lane)
        buffer[i] *= clampGain(lanes[lane]);
}

} // namespace Halvorn::WrapperLib::MixerKernels
