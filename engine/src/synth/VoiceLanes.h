#pragma once

#include "operators/OperatorPatch.h"
#include "operators/VoiceOperator.h"

#include <array>
#include <cstdint>

/*
 * The voice kernel that renders eight voices side by side (one per SIMD lane), computing for
 * each lane exactly what OperatorBank::RenderOperators computes for one voice: the same integer
 * steps in the same order, so the mix is bit for bit the same (the golden-output and lane tests
 * check this). It covers every patch except operators in OscBypass, whose unbounded pass-through
 * values need the scalar code's 64-bit pan products; the engine renders those patches with the
 * scalar code.
 *
 * The kernel works on a structure-of-arrays copy of the per-voice numbers it reads and writes
 * (phases, increments, feedback pairs, filter states and coefficients, and this sample's envelope
 * outputs and stages); the synth engine keeps that copy and writes it back into the voice records
 * whenever other code needs them. The operator filter runs on all lanes at once, with the same
 * double-precision steps as OperatorFilter::Process.
 *
 * Audio thread only; Render needs Lanes::Available().
 */

namespace Ostrand::FenmarSynth
{

/** What every lane shares for one operator in one sample. */
struct LaneOperator
{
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

/** What every lane shares in one sample. */
struct LanePlan
{
    std::array<LaneOperator, kOperatorCount> mOperators {};
    int32_t mModLevelOffset = 0;
    int32_t mCarrierAttenuation = 0;
    int32_t mGlobalDivisor = 0;
    int32_t mNoFeedback = 0;
    int32_t mDacMode = 0;
    const int32_t* mMantissas = nullptr; ///< VoiceLanes::MantissaTable()
};

/** Voice kernel state for 32 voices, index [operator][voice] (structure of arrays). */
struct LaneState
{
    static constexpr int32_t kVoices = 32;

    uint32_t mPhase[kOperatorCount][kVoices] {};
    int32_t mIncrement[kOperatorCount][kVoices] {};
    int32_t mSelfFeedback[kOperatorCount][2][kVoices] {};
    int32_t mFeedback[2][kVoices] {};
    /** This sample's envelope output and stage word of each operator (sounding voices only). */
    int32_t mEnvelope[kOperatorCount][kVoices] {};
    int32_t mStage[kOperatorCount][kVoices] {};
    /** Operator filters: the state (the kernel's own) and copies of the voice records' coefficients. */
    double mFilterS1[kOperatorCount][kVoices] {};
    double mFilterS2[kOperatorCount][kVoices] {};
    double mFilterH[kOperatorCount][kVoices] {};
    double mFilterR[kOperatorCount][kVoices] {};
    double mFilterG[kOperatorCount][kVoices] {};
    /** The unison member's pan offset. */
    int32_t mPanOffset[kVoices] {};
    /** Operator k's self-feedback pairs are 0 in every voice. */
    bool mSelfFeedbackZero[kOperatorCount] {};
};

/** The eight-lane voice kernel. */
struct VoiceLanes
{
    /** Voices rendered side by side. */
    static constexpr int32_t kWidth = 8;

    /** Blocks of eight voices one call renders side by side. */
    static constexpr int32_t kMaxBlocks = 4;

    /**
     * Renders the voices whose bits are set in `sounding` (those whose operators sound; voices at
     * or past `rendered` are left alone), in blocks of eight, and adds their mix, after the
     * output resolution step, to left and right. Answers the bits of the voices that fell silent.
     * Phases are not stepped here.
     */
    static uint32_t Render(const LanePlan& plan, LaneState& state, uint32_t sounding, int32_t rendered, int32_t& left,
                           int32_t& right) noexcept;

    /** Steps the phases of voices 0 .. rendered - 1 by their increments. */
    static void AdvancePhases(LaneState& state, int32_t rendered) noexcept;

    /** The exponential table with its leading bit, as 32-bit entries: ExpTable[j] | 0x4000. Built on first call. */
    static const int32_t* MantissaTable() noexcept;
};

} // namespace Ostrand::FenmarSynth
