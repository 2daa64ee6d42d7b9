#pragma once

#include "tables/WaveTables.h"

#include <array>
#include <cstdint>

namespace Ostrand::FenmarSynth
{

/** Operators per voice. */
constexpr int32_t kOperatorCount = 6;
/** Keys covered by a level-scaling table. */
constexpr int32_t kLevelScaleKeys = 128;
/** Points of a drawn level-scaling curve (its data block holds 32 x, 32 y and 31 curvatures). */
constexpr int32_t kLevelScalePoints = 32;
/** Ratio-mode frequency words carry this offset (pitch units), so ratio 1 at the note's pitch
 * lands on the operator's pitch scale. */
constexpr int32_t kRatioWordOffset = 9004;

/** Bits of the operator filter word. */
enum OperatorFilterWord : int32_t
{
    kFilterModeMask = 3, ///< 0 none, 1 low-pass, 2 band-pass, 3 high-pass
    kFilterOnBit = 4,
};

/** Level-scaling modes (LevelScaleMode): the classic breakpoint curves or a drawn curve. */
enum LevelScaleMode : int32_t
{
    kLevelScaleClassic = 0,
    kLevelScaleCurve = 1,
};

/**
 * The settings of one operator, shared by that operator in every voice. Values arrive already
 * converted by the setters of OperatorBank, which keep the derived words (frequency word,
 * level-scaling tables) in step. Fields follow the engine's state order; the operator's amplitude
 * envelope settings are not repeated here: they are envelope k of EnvelopeBank.
 *
 * Two defaults differ from an all-zero record so that a fresh record is self-consistent before
 * the processor applies its parameters: the frequency word is the ratio-1 word (coarse, fine and
 * offset 0 give 9004) and the velocity-sensitivity word is that of sensitivity 0 (0xF00).
 *
 * Audio thread only (written by the setters, read per sample).
 */
struct OperatorPatch
{
    int32_t mSelfFeedbackDivisor = 0; ///< 0 = no self-feedback
    uint8_t mBypass = 0;              ///< OscBypass
    int32_t mLevelAttenuation = 0;    ///< envelope units (0 = unity), from SetOperatorGain
    int32_t mAmpModSens = 0;          ///< 0..3
    const uint16_t* mWave = WaveTables::Get(0);
    uint8_t mPolarity = 0;        ///< inverts the output
    int32_t mFilterWord = 0;      ///< kFilterOnBit | mode
    int32_t mPan = 32768;         ///< 0..65536, 32768 = centre
    int32_t mCoarseWord = 0;      ///< pitch units (CoarseTable entry)
    int32_t mFineWord = 0;        ///< pitch units
    int32_t mFixedWord = 0;       ///< pitch units
    int32_t mFrequencyOffset = 0; ///< pitch units (modulation destination)
    uint8_t mKeySync = 0;         ///< OscRetrig: phase preset at note start
    uint8_t mFixedMode = 0;       ///< OscMode
    uint8_t mMuted = 0;           ///< set while the operator is switched off
    uint8_t mPitchEnvBypass = 0;
    /** Bit 0 set: fixed frequency (max(fixed + offset, 0) | 1); clear: ratio (coarse + fine + offset + 9004, even). */
    int32_t mFrequencyWord = kRatioWordOffset;
    int32_t mDetune = 0;                        ///< bits 0..3 magnitude, bit 4 negative
    int32_t mLevelScaleBreakPoint = 0;          ///< 0..99
    std::array<int32_t, 2> mLevelScaleDepth {}; ///< [left, right] 0..99
    std::array<int32_t, 2> mLevelScaleCurve {}; ///< [left, right] 0..3
    int32_t mLevelScaleMode = kLevelScaleClassic;
    int32_t mOutputLevel = 0; ///< 0..99
    /** Level offsets by key index, [mode]: classic table, curve table (positive = quieter). */
    std::array<std::array<int8_t, kLevelScaleKeys>, 2> mLevelScaleTable {};
    int32_t mVelocitySensWord = 0xF00; ///< low byte 32s, high byte 15 - 2s
    float mFilterCutoff = 20000.0f;    ///< Hz
    float mFilterQ = 0.5f;
    uint8_t mFilterKeyFollow = 0;
};

} // namespace Ostrand::FenmarSynth
