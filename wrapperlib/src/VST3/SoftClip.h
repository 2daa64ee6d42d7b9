#pragma once

#include <cstddef>

namespace Halvorn::WrapperLib
{

/**
 * The output limiter every instrument block passes through last: samples up to +8 dBFS pass
 * unchanged (NaN too), louder ones bend on a quadratic that joins the straight line with slope 1
 * and reaches the +12 dBFS ceiling with slope 0, and anything beyond sits at the ceiling.
 *
 * The block form works four samples at a time and gives bit-identical results to the one-sample
 * form (the translation unit is compiled without floating-point contraction so that no fused
 * multiply-add changes one path and not the other).
 *
 * Threads: any; pure functions, real-time safe.
 */
struct SoftClip
{
    /** +8 dBFS: up to here a sample passes unchanged. */
    static constexpr float kKnee = 2.5118864f;
    /** From here on the result is the ceiling. */
    static constexpr float kUpper = 5.4502573f;
    /** +12 dBFS. */
    static constexpr float kCeiling = 3.9810717f;
    /** Coefficients of the bend: (x * kA * s + kB) * x + s * kC, s the sign of x. */
    static constexpr float kA = -0.17016234f;
    static constexpr float kB = 1.854857f;
    static constexpr float kC = -1.0736517f;

    /** One sample. */
    static float Sample(float x) noexcept;

    /**
     * A buffer in place: groups of sixteen with no sample above the knee are left as they are, the
     * others bent four at a time, the remainder one by one. Null or empty does nothing.
     */
    static void Buffer(float* samples, size_t count) noexcept;

    /** The same buffer one sample at a time (the reference the block form must match). */
    static void BufferScalar(float* samples, size_t count) noexcept;
};

} // namespace Halvorn::WrapperLib
