#pragma once

// Single-precision exp, log and pow on four lanes at a time, for block work such as mapping a whole
// frequency axis. The polynomials are the classic Cephes single-precision ones (range reduction
// to a small interval, then a minimax polynomial).
//
// Accuracy against the C library (VectorMathTest): Exp and Log within 2 ulp (about 1 measured).
// Pow(x, p) = Exp(p * Log(x)), so its relative error grows with |p * ln x|; and curves built as
// e^y - 1 lose the relative accuracy of small results to cancellation. Over the mapping curves
// (positions 0..1) a block result stays within 5e-7 + 4e-6 * |Map(x)| of the scalar Map(x)
// (measured: absolute 1.2e-7 at most); MapBlockTest holds the mappings to that bound.

#include "math/SimdFloat4.h"

#include <limits>

namespace Halvorn::Simd
{

/**
 * e^x per lane. The argument is clamped to +-88.3762626647949 first, so very large arguments give
 * about 2.4e38 rather than infinity and very small ones give 0; a NaN lane stays NaN. Any thread.
 */
HALVORN_SIMD_INLINE Float4 Exp(Float4 x)
{
    // The clamp keeps the constructed power of two inside the float exponent range. Operand order:
    // Min/Max return their second operand for NaN, so a NaN argument survives the clamp.
    x = Min(Set1(88.3762626647949f), x);
    x = Max(Set1(-88.3762626647949f), x);

    // x = n * ln2 + r with |r| <= ln2 / 2; n = floor(x * log2(e) + 0.5).
    Float4 fx = x * Set1(1.44269504088896341f) + Set1(0.5f);
    Float4 whole = ToFloat(TruncateToInt(fx));
    whole = whole - And(CmpGt(whole, fx), Set1(1.0f)); // truncation rounds negatives up: floor them
    fx = whole;

    // ln2 split in two parts so that n * C1 is exact.
    x = x - fx * Set1(0.693359375f);
    x = x - fx * Set1(-2.12194440e-4f);
    const Float4 z = x * x;

    Float4 y = Set1(1.9875691500e-4f);
    y = y * x + Set1(1.3981999507e-3f);
    y = y * x + Set1(8.3334519073e-3f);
    y = y * x + Set1(4.1665795894e-2f);
    y = y * x + Set1(1.6666665459e-1f);
    y = y * x + Set1(5.0000001201e-1f);
    y = y * z + x + Set1(1.0f);

    // 2^n built directly in the exponent field.
    const Int4 n = TruncateToInt(fx);
    const Float4 pow2n = FromBits(ShiftLeft(n + Set1Int(0x7f), 23));
    return y * pow2n;
}

namespace Detail
{
/**
 * ln x for positive, finite x (denormals read as the smallest normal float); other lanes give
 * meaningless finite values, which the callers replace.
 */
HALVORN_SIMD_INLINE Float4 LogOfPositive(Float4 input)
{
    const Float4 minNormal = Set1(std::numeric_limits<float>::min());
    Float4 x = Max(minNormal, input);

    // x = m * 2^e with m in [0.5, 1).
    Int4 exponent = ShiftRight(BitsOf(x), 23);
    x = And(x, FromBits(Set1Int(~0x7f800000)));
    x = Or(x, Set1(0.5f));
    exponent = exponent - Set1Int(0x7f);
    Float4 e = ToFloat(exponent) + Set1(1.0f);

    // Move m into [sqrt(1/2), sqrt(2)) and take x = m - 1.
    const Float4 belowHalfRoot = CmpLt(x, Set1(0.707106781186547524f));
    const Float4 extra = And(x, belowHalfRoot);
    x = x - Set1(1.0f);
    e = e - And(Set1(1.0f), belowHalfRoot);
    x = x + extra;

    const Float4 z = x * x;
    Float4 y = Set1(7.0376836292e-2f);
    y = y * x + Set1(-1.1514610310e-1f);
    y = y * x + Set1(1.1676998740e-1f);
    y = y * x + Set1(-1.2420140846e-1f);
    y = y * x + Set1(1.4249322787e-1f);
    y = y * x + Set1(-1.6668057665e-1f);
    y = y * x + Set1(2.0000714765e-1f);
    y = y * x + Set1(-2.4999993993e-1f);
    y = y * x + Set1(3.3333331174e-1f);
    y = y * x;
    y = y * z;
    y = y + e * Set1(-2.12194440e-4f);
    y = y - z * Set1(0.5f);
    x = x + y;
    return x + e * Set1(0.693359375f);
}
} // namespace Detail

/**
 * Natural logarithm per lane: -infinity for 0, NaN for negative or NaN lanes, +infinity for
 * +infinity. Denormal arguments are read as the smallest normal float. Any thread.
 */
HALVORN_SIMD_INLINE Float4 Log(Float4 input)
{
    const float infinity = std::numeric_limits<float>::infinity();
    Float4 x = Detail::LogOfPositive(input);
    x = Select(CmpGt(input, Set1(0.0f)), x, Set1(std::numeric_limits<float>::quiet_NaN()));
    x = Select(CmpEq(input, Set1(0.0f)), Set1(-infinity), x);
    x = Select(CmpEq(input, Set1(infinity)), Set1(infinity), x);
    return x;
}

/**
 * base^exponent per lane as Exp(exponent * Log(base)). A zero base gives what powf gives (0 for a
 * positive exponent, 1 for 0, infinity for a negative one); a negative base gives NaN, also for
 * whole-number exponents. Any thread.
 */
HALVORN_SIMD_INLINE Float4 Pow(Float4 base, float exponent)
{
    // Straight-line (no branch on the exponent) so that a loop around an inlined Pow keeps all of
    // this out of its body.
    const Float4 zero = Set1(0.0f);
    const Float4 p = Set1(exponent);
    const Float4 nan = Set1(std::numeric_limits<float>::quiet_NaN());
    const Float4 zeroPower = Select(
        CmpGt(p, zero), zero,
        Select(CmpEq(p, zero), Set1(1.0f), Select(CmpLt(p, zero), Set1(std::numeric_limits<float>::infinity()), nan)));
    const Float4 power = Exp(p * Detail::LogOfPositive(base));
    return Select(CmpGt(base, zero), power, Select(CmpEq(base, zero), zeroPower, nan));
}

} // namespace Halvorn::Simd
