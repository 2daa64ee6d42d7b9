#pragma once

#include "operators/OperatorPatch.h"
#include "tables/DetuneTable.h"
#include "tables/ExpTable.h"

#include <cmath>
#include <cstdint>

namespace Ostrand::FenmarSynth
{

/**
 * Operator pitch arithmetic: frequency words, phase increments, detune and the phase preset.
 * Pitches are in 1/4096 octave. Pure inline functions, any thread; the per-sample ones take the
 * exponential table as a pointer so the render loop reads it without a static-guard check.
 */
struct OperatorPitch
{
    /** The internal sample rate the phase increments are counted in. */
    static constexpr double kInternalRate = 49094.8;

    /**
     * The frequency word of a patch: fixed mode max(fixed + offset, 0) | 1, ratio mode
     * (coarse + fine + offset + 9004) with bit 0 cleared.
     */
    static constexpr int32_t FrequencyWord(const OperatorPatch& p) noexcept
    {
        if (p.mFixedMode != 0)
        {
            const int32_t w = p.mFixedWord + p.mFrequencyOffset;
            return (w > 0 ? w : 0) | 1;
        }
        return (p.mCoarseWord + p.mFineWord + p.mFrequencyOffset + kRatioWordOffset) & ~1;
    }

    /**
     * Phase increment for the operator pitch L: e = ExpTable[(L >> 2) & 0x3FF] >> 2, rounded up to
     * even, with the leading 0x1000 bit, shifted by the octave (L >> 12) & 15, times 8. The result
     * is at most 0x7FFC0000, so it always fits the signed 32-bit increment.
     */
    static int32_t PhaseIncrement(const uint16_t* expTable, int32_t pitch) noexcept
    {
        const uint32_t e = expTable[(pitch >> 2) & 0x3FF] >> 2;
        const uint32_t mantissa = (e + (e & 1)) | 0x1000;
        return static_cast<int32_t>((mantissa << ((pitch >> 12) & 15)) * 8u);
    }

    /** Frequency in Hz of a phase increment at the internal rate. */
    static constexpr double IncrementToHz(int32_t increment) noexcept
    {
        return static_cast<double>(static_cast<uint32_t>(increment)) * kInternalRate / 4294967296.0;
    }

    /**
     * The fixed-mode word for a frequency in Hz, the inverse of the increment formula. That
     * formula runs at about 49094.8 * 2^(L / 4096 - 17) Hz for a pitch L, but reads L only in steps
     * of four units (L >> 2) with a floored mantissa, so the word is the multiple of four, next to
     * that continuous inverse, whose actual increment comes nearest the frequency. Held to the 16
     * bits the increment reads (about 0.37 Hz .. 24.5 kHz); non-positive or non-finite input gives
     * 0. Set-up path: reads the exponential table through its accessor.
     */
    static int32_t FixedWordFromHz(double hz) noexcept
    {
        if (!(hz > 0.0) || !std::isfinite(hz))
            return 0;
        const double pitch = 4096.0 * (std::log2(hz / kInternalRate) + 17.0);
        if (pitch <= 0.0)
            return 0;
        if (pitch >= 65532.0)
            return 65532;
        const uint16_t* expTable = GetExpTable().data();
        const int32_t below = static_cast<int32_t>(pitch) & ~3;
        const int32_t above = below + 4;
        const double errorBelow = std::fabs(IncrementToHz(PhaseIncrement(expTable, below)) - hz);
        const double errorAbove = std::fabs(IncrementToHz(PhaseIncrement(expTable, above)) - hz);
        return errorAbove < errorBelow ? above : below;
    }

    /** Detune offset in pitch units for a detune word (bits 0..3 magnitude, bit 4 sign) at voice pitch p. */
    static constexpr int32_t DetuneOffset(int32_t detune, int32_t pitch) noexcept
    {
        const int32_t magnitude = detune & 15;
        if (magnitude == 0)
            return 0;
        const int32_t offset = 4 * DetuneTable[magnitude - 1][DetuneColumn(pitch)];
        return (detune & 0x10) != 0 ? -offset : offset;
    }

    /** The operator pitch f before modulation: fixed word, or voice pitch + ratio word, plus detune. */
    static constexpr int32_t OperatorFrequency(int32_t word, int32_t detune, int32_t pitch) noexcept
    {
        const int32_t f = (word & 1) != 0 ? word : pitch + word;
        return f + DetuneOffset(detune, pitch);
    }

    /**
     * The start phase of a key-synced operator for its pitch L: a small pitch-dependent offset,
     * (((0xC000 - 32 * (v & 0x3FF)) >> (v >> 10)) & 0xFFF) << 3 with v = ((L >> 2) & 0x3FFF) + 0x235.
     */
    static constexpr uint32_t PresetPhase(int32_t pitch) noexcept
    {
        const int32_t v = ((pitch >> 2) & 0x3FFF) + 0x235;
        return static_cast<uint32_t>(((0xC000 - 32 * (v & 0x3FF)) >> (v >> 10)) & 0xFFF) << 3;
    }
};

} // namespace Ostrand::FenmarSynth
