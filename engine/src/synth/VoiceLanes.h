#pragma once

#include "operators/OperatorPatch.h"
#include "operators/VoiceOperator.h"

#include <array>
#include <cstdint>

/*
 * The voice kernel that renders voices side by side (one per SIMD lane), computing for each lane
 * exactly what OperatorBank::RenderOperators computes for one voice: the same integer steps in
 * the same order, so the mix is bit for bit the same (the golden-output and lane tests check
 * this). It covers every patch except operators in OscBypass, whose unbounded pass-through values
 * need the scalar code's 64-bit pan products; the engine renders those patches with the scalar
 * code.
 *
 * The kernel works on a structure-of-arrays copy of the per-voice numbers it reads and writes
 * (phases, increments, feedback pairs, filter states and coefficients, the envelope outputs and
 * what follows from them); the synth engine keeps that copy and writes it back into the voice
 * records whenever other code needs them. The copy is indexed by slot, not by voice: the engine
 * gives the voices that sound the first slots whenever it loads the copy, so that a few sounding
 * voices fill a few lanes wherever they sit among the 32 voices. Slots run in groups of eight:
 * a group renders eight lanes wide, or four when only one half of it sounds, or as a single lane
 * (scalar code) when only one of its slots sounds.
 *
 * Phases are kept as a base and an increment per slot: the phase of sample number c (the engine's
 * lane clock) is base + increment * c in 32-bit wrap-around arithmetic, which is exactly the sum
 * of the increments stepped sample by sample. So no phase needs a step per sample, sounding or
 * not; a change of increment moves the base so that the phase at the change stays where it was.
 *
 * The operator levels (attenuations from the envelope output, operator gain, modulator offset,
 * amplitude modulation and carrier gain) depend on nothing that changes within a sample's chain,
 * and for a voice in its sustain on nothing that changes at all; they are prepared per group of
 * eight slots only when an input moved.
 *
 * Audio thread only; Render and PrepareLevels need Lanes::Available().
 */

namespace Ostrand::FenmarSynth
{

/**
 * Eight copies of a 32-bit value. The kernel reads its constants and the operators' shared values
 * from such rows in memory: a vector instruction then takes them as its operand, where a value
 * the compiler knows would be rebuilt in a register for every operator.
 */
using LaneRow = std::array<int32_t, 8>;

/** A row of eight copies of v. */
constexpr LaneRow SplatRow(int32_t v) noexcept
{
    return { v, v, v, v, v, v, v, v };
}

/** What every lane shares for one operator. */
struct alignas(32) LaneOperator
{
    LaneRow mPolarityRow {}; ///< mPolarity in every lane
    LaneRow mPanRow {};      ///< mPan in every lane
    int32_t mControl = 0;          ///< algorithm control byte
    int32_t mLevelAttenuation = 0; ///< envelope units
    int32_t mAm = 0;               ///< amplitude-modulation term in level units (0 without sensitivity)
    const uint16_t* mWave = nullptr;
    int32_t mPolarity = 0;    ///< -1 inverts, 0 keeps
    int32_t mSelfDivisor = 0; ///< 0 = no self-feedback
    /** No self-feedback and every voice's pair is 0: the pair needs no update (it would stay 0). */
    bool mSelfFeedbackIdle = false;
    int32_t mFilterMode = 0; ///< 1..3 with the filter on, else 0
    int32_t mPan = 32768;
};

/** What every lane shares; the engine rebuilds it only when one of its inputs changed. */
struct alignas(32) LanePlan
{
    /** The kernel's constants (see LaneRow). */
    LaneRow mOne = SplatRow(1);
    LaneRow mPairIndexMask = SplatRow(0xFFE);
    LaneRow mEntryMask = SplatRow(0xFFFF);
    LaneRow mAttenuationMask = SplatRow(0x3FFF);
    LaneRow mMantissaIndexMask = SplatRow(0x3FF);
    LaneRow mFullPan = SplatRow(65536);

    std::array<LaneOperator, kOperatorCount> mOperators {};
    int32_t mModLevelOffset = 0;
    int32_t mCarrierAttenuation = 0;
    int32_t mGlobalDivisor = 0;
    int32_t mNoFeedback = 0;
    int32_t mDacMode = 0;
    /** Bit k set when operator k is a carrier. */
    int32_t mCarrierMask = 0;
    const int32_t* mMantissas = nullptr; ///< VoiceLanes::MantissaTable()
};

/** Voice kernel state for 32 slots, index [operator][slot] (structure of arrays). */
struct LaneState
{
    static constexpr int32_t kSlots = 32;
    /** Slots whose levels are prepared together (one bit of the level marks per group). */
    static constexpr int32_t kLevelGroup = 8;

    /** Phase of sample c: mPhaseBase + mIncrement * c (wrapping); increments are 0 for voices not rendered. */
    uint32_t mPhaseBase[kOperatorCount][kSlots] {};
    int32_t mIncrement[kOperatorCount][kSlots] {};
    int32_t mSelfFeedback[kOperatorCount][2][kSlots] {};
    int32_t mFeedback[2][kSlots] {};
    /** The envelope output of each operator, as of the voice's last envelope step. */
    int32_t mEnvelope[kOperatorCount][kSlots] {};
    /** Bit k set while operator k's envelope runs (stage word not 0), as of the last envelope step. */
    int32_t mStageBits[kSlots] {};
    /** Prepared levels: 4 * modulator level, 4 * (carrier level + carrier gain), carrier audible mask. */
    int32_t mModulatorZ[kOperatorCount][kSlots] {};
    int32_t mCarrierZ[kOperatorCount][kSlots] {};
    int32_t mCarrierOn[kOperatorCount][kSlots] {};
    /** Operator filters: the state (the kernel's own) and copies of the voice records' coefficients. */
    double mFilterS1[kOperatorCount][kSlots] {};
    double mFilterS2[kOperatorCount][kSlots] {};
    double mFilterH[kOperatorCount][kSlots] {};
    double mFilterR[kOperatorCount][kSlots] {};
    double mFilterG[kOperatorCount][kSlots] {};
    /** The unison member's pan offset. */
    int32_t mPanOffset[kSlots] {};
    /** Operator k's self-feedback pairs are 0 in every slot. */
    bool mSelfFeedbackZero[kOperatorCount] {};
    /**
     * The kernel's reciprocals of the feedback divisors (Lanes::DivisorReciprocal), the six
     * operators' then the algorithm's, and the divisors they were made for (0: none yet).
     */
    int32_t mReciprocalOf[kOperatorCount + 1] {};
    double mReciprocal[kOperatorCount + 1] {};
    /** The blocks Render made of mBlockSounding: eight-lane, four-lane and single-lane blocks by first slot. */
    uint32_t mBlockSounding = 0;
    int32_t mWideBlocks[4] {};
    int32_t mNarrowBlocks[4] {};
    int32_t mSingleBlocks[4] {};
    int32_t mWideCount = 0;
    int32_t mNarrowCount = 0;
    int32_t mSingleCount = 0;
    /** Which voice a slot holds, and which slot a voice is in. */
    std::array<uint8_t, kSlots> mVoiceOfSlot {};
    std::array<uint8_t, kSlots> mSlotOfVoice {};
};

/** The voice kernel. */
struct VoiceLanes
{
    /** Slots rendered side by side at most (four groups of eight). */
    static constexpr int32_t kMaxBlocks = 4;

    /**
     * Renders the slots whose bits are set in `sounding` and adds their mix, after the output
     * resolution step, to left and right. `clock` is the lane clock of this sample. Answers the
     * bits (slot numbers) of the slots that fell silent. Phases are not stepped: they follow from
     * the clock.
     */
    static uint32_t Render(const LanePlan& plan, LaneState& state, uint32_t sounding, uint32_t clock, int32_t& left,
                           int32_t& right) noexcept;

    /** Prepares the levels of the groups of eight slots whose bits are set in `groups` (bit g: slots 8g..8g+7). */
    static void PrepareLevels(const LanePlan& plan, LaneState& state, uint32_t groups) noexcept;

    /** The exponential table with its leading bit, as 32-bit entries: ExpTable[j] | 0x4000. Built on first call. */
    static const int32_t* MantissaTable() noexcept;
};

} // namespace Ostrand::FenmarSynth
