#pragma once

#include "math/SimdFloat4.h"

#include <cstdint>

namespace Halvorn::MappingTools::Detail
{

/**
 * Runs `kernel` (Float4 -> Float4) over every whole group of four values with unaligned loads
 * and stores, then `scalar` (float -> float, the mapping's Map) over the remaining count mod 4
 * values, so every element is mapped whatever the length and alignment.
 */
template <typename Kernel, typename Scalar>
HALVORN_SIMD_INLINE void MapBlockVectorised(float* values, uint32_t count, Kernel kernel, Scalar scalar)
{
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4)
        Simd::Store(values + i, kernel(Simd::Load(values + i)));
    for (; i < count; ++i)
        values[i] = scalar(values[i]);
}

/** Applies `scalar` to each of the `count` values in place. */
template <typename Scalar>
inline void MapBlockPerElement(float* values, uint32_t count, Scalar scalar)
{
    for (uint32_t i = 0; i < count; ++i)
        values[i] = scalar(values[i]);
}

} // namespace Halvorn::MappingTools::Detail
