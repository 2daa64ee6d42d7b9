#pragma once

#include "tables/OutputLevelTable.h"

#include <cmath>
#include <cstdint>

namespace Ostrand::FenmarSynth
{

/**
 * Conversions from the setters' physical values to the words the operators keep. Pure inline
 * functions, any thread.
 */
struct OperatorConversions
{
    /** Envelope units per natural-log unit of gain: 16384 * 256 / ln 2. */
    static constexpr double kEnvelopeUnitsPerNeper = 6051101.580780743;
    /** Attenuation for a gain too small to hear (26 bits set). */
    static constexpr int32_t kGainSilent = 0x3FFFFFF;

    /** FreqFine v (0..1) to pitch units: int(ln(1 + v) * 5909.279), so v = 1 is one octave. */
    static int32_t FineWord(double v) noexcept { return static_cast<int32_t>(std::log(1.0 + v) * 5909.279); }

    /** Pitch offset v in octaves to pitch units: int(v * 4096). */
    static int32_t PitchOffsetWord(double v) noexcept { return static_cast<int32_t>(v * 4096.0); }

    /** Detune -15..15: the magnitude, with 0x10 for negative values. */
    static constexpr int32_t DetuneWord(int32_t v) noexcept { return v < 0 ? 16 - v : v; }

    /** Velocity sensitivity s 0..7: ((s & 7) << 9) ^ 0xF00 | (s << 5); low byte 32s, high byte 15 - 2s. */
    static constexpr int32_t VelocitySensWord(int32_t s) noexcept { return (((s & 7) << 9) ^ 0xF00) | ((s & 7) << 5); }

    /**
     * Feedback amount x (0..7) to a divisor, int(exp(6.2383246 - 0.6931472 x)) = 512 * 2^-x, or 0
     * (no feedback) for x <= 0. Single precision: its rounding puts the integer amounts exactly on
     * 512, 256 .. 4, where double precision would land a hair below and truncate to 511, 255 .. 3.
     */
    static int32_t FeedbackDivisor(float x) noexcept
    {
        return x > 0.0f ? static_cast<int32_t>(std::exp(6.2383246f - 0.6931472f * x)) : 0;
    }

    /** Linear gain g to an attenuation in envelope units (0 = unity); silent at or below 2^-16. */
    static int32_t GainAttenuation(double g) noexcept
    {
        if (!(g > 1.5258792844982597e-05))
            return kGainSilent;
        return static_cast<int32_t>(std::log(g) * -kEnvelopeUnitsPerNeper + 0.5);
    }

    /** Pan p (0..1) to 0..65536. */
    static int32_t PanWord(double p) noexcept { return static_cast<int32_t>(p * 65536.0 + 0.5); }

    /**
     * ModLevel x (-1..1) to the modulator level offset in envelope units: the output-level table
     * read with linear interpolation at 99|x| (x >= 0, negative offset = louder) or 99(1 - |x|)
     * (x < 0, positive offset = quieter), in steps of 0x80000. 0 at x = 0.
     */
    static int32_t ModLevelOffset(double x) noexcept
    {
        const double a = std::fabs(x);
        double b = x < 0.0 ? 99.0 * (1.0 - a) : 99.0 * a;
        b = b > 0.0 ? (b < 99.0 ? b : 99.0) : 0.0; // also catches NaN
        const int32_t i = static_cast<int32_t>(b);
        const double frac = b - i;
        double d = OutputLevelTable[i];
        if (i < 99)
            d += (static_cast<double>(OutputLevelTable[i + 1]) - d) * frac;
        return x >= 0.0 ? -static_cast<int32_t>((127.0 - d) * 0x80000) : static_cast<int32_t>(d * 0x80000);
    }
};

} // namespace Ostrand::FenmarSynth
