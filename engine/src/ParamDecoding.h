#pragma once

#include <cmath>
#include <cstdint>

/**
 * Decoding of normalised parameter values (0..1) into switches, item numbers and physical
 * quantities. Every function here is pure, allocation-free and safe on any thread; the setters
 * call them on the processor's thread.
 */
namespace Ostrand::FenmarSynth
{

/** A switch parameter is on from one half upwards. */
constexpr bool Switch(double v) noexcept
{
    return v >= 0.5;
}

/**
 * Item number 0 .. n - 1 of a discrete parameter with n items (n >= 1). The caller sends item i
 * as i / (n - 1); int(n * v) gives it back, and v = 1 (which would give n) is lowered to n - 1.
 * Values outside 0..1 (and NaN) are held to the first or last item, so the result can always
 * index a table of n entries.
 */
constexpr int32_t Steps(double v, int32_t n) noexcept
{
    if (!(v > 0.0)) // also catches NaN
        return 0;
    const double scaled = static_cast<double>(n) * v;
    if (scaled >= static_cast<double>(n))
        return n > 0 ? n - 1 : 0;
    return static_cast<int32_t>(scaled);
}

/** The normalised value that carries item i of a discrete parameter with n items (the inverse of Steps). */
constexpr double StepValue(int32_t i, int32_t n) noexcept
{
    return n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0.0;
}

/** Cubic control curve v^3 * a + b: fine resolution near b, reaching a + b at v = 1. */
constexpr double Cube(double v, double a, double b) noexcept
{
    return v * v * v * a + b;
}

/** Free rate multiplier: 0.1 at v = 0, 1 at v = 0.5, 10 at v = 1 (exponential, single precision). */
inline float RateFactor(float v) noexcept
{
    return std::exp(4.6051702f * v) * 0.09999999f + 1.4901161e-08f;
}

/**
 * Tempo-synced rate multiplier for item k of eight: 1/8, 1/4, 1/2, 3/4, 1, 2, 4, 8
 * (k = 0 gives 1/8, k = 1..3 give k/4, k >= 4 give 2^(k - 4)).
 */
inline float SyncFactor(int32_t k) noexcept
{
    if (k <= 0)
        return 0.125f;
    if (k < 4)
        return 0.25f * static_cast<float>(k);
    return std::ldexp(1.0f, k - 4);
}

} // namespace Ostrand::FenmarSynth
