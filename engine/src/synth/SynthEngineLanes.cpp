// The synth engine's mix through the voice kernel: the kernel's copy of the voice state, the
// per-sample plan the lanes share, and the phase increments.
#include "synth/SynthEngine.h"

#include "operators/OperatorPitch.h"
#include "synth/OutputResolution.h"
#include "synth/Unison.h"
#include "tables/CarrierGain.h"
#include "tables/ExpTable.h"

#include <algorithm>

namespace Ostrand::FenmarSynth
{

bool SynthEngine::UseLanes() const noexcept
{
    if (!mLanesAvailable || mReferenceRendering)
        return false;
    // A bypassed operator passes values through unbounded; the scalar code handles those.
    for (int32_t k = 0; k < kOperatorCount; ++k)
    {
        const OperatorPatch& p = mOperators.Patch(k);
        if (p.mBypass != 0 && p.mMuted == 0)
            return false;
    }
    return true;
}

void SynthEngine::LoadLaneState() noexcept
{
    for (int32_t v = 0; v < kVoiceCount; ++v)
    {
        const OperatorVoice& voice = mVoices[v].mOperators;
        for (int32_t k = 0; k < kOperatorCount; ++k)
        {
            const VoiceOperator& op = voice.mOperators[k];
            mLaneState.mPhase[k][v] = op.mPhase;
            mLaneState.mIncrement[k][v] = op.mIncrement;
            mLaneState.mSelfFeedback[k][0][v] = op.mSelfFeedback[0];
            mLaneState.mSelfFeedback[k][1][v] = op.mSelfFeedback[1];
            mLaneState.mFilterS1[k][v] = op.mFilterS1;
            mLaneState.mFilterS2[k][v] = op.mFilterS2;
            mLaneState.mFilterH[k][v] = op.mFilterH;
            mLaneState.mFilterR[k][v] = op.mFilterR;
            mLaneState.mFilterG[k][v] = op.mFilterG;
        }
        mLaneState.mFeedback[0][v] = voice.mFeedback[0];
        mLaneState.mFeedback[1][v] = voice.mFeedback[1];
    }
    for (bool& zero : mLaneState.mSelfFeedbackZero)
        zero = false;
    // The records are current: what the setters did to them is in the copy already.
    (void)mOperators.TakeFilterChanges();
    mLaneStateLoaded = true;
    mIncrementsStale = true;
}

void SynthEngine::FollowFilterChanges() noexcept
{
    const uint32_t changes = mOperators.TakeFilterChanges();
    if (changes == 0)
        return;
    for (int32_t k = 0; k < kOperatorCount; ++k)
    {
        if ((changes & (1u << k)) == 0)
            continue;
        for (int32_t v = 0; v < kVoiceCount; ++v)
        {
            mLaneState.mFilterS1[k][v] = 0.0;
            mLaneState.mFilterS2[k][v] = 0.0;
        }
    }
    if ((changes & OperatorBank::kFilterCoefficientsChanged) != 0)
    {
        for (int32_t v = 0; v < kVoiceCount; ++v)
        {
            for (int32_t k = 0; k < kOperatorCount; ++k)
            {
                const VoiceOperator& op = mVoices[v].mOperators.mOperators[k];
                mLaneState.mFilterH[k][v] = op.mFilterH;
                mLaneState.mFilterR[k][v] = op.mFilterR;
                mLaneState.mFilterG[k][v] = op.mFilterG;
            }
        }
    }
}

void SynthEngine::SyncVoiceState() noexcept
{
    // Resting voices skip the copy of their envelope outputs into the lane state; after a switch
    // of path or any outside change they are checked afresh.
    for (SynthVoice& voice : mVoices)
        voice.mEnvelopesResting = 0;
    // Note and layout calls move pitches: the increments follow at the next sample.
    mIncrementsStale = true;
    if (!mLaneStateLoaded)
        return;
    // A filter cleared since the last sample must not get its old state back from the copy.
    FollowFilterChanges();
    for (int32_t v = 0; v < kVoiceCount; ++v)
    {
        OperatorVoice& voice = mVoices[v].mOperators;
        for (int32_t k = 0; k < kOperatorCount; ++k)
        {
            VoiceOperator& op = voice.mOperators[k];
            op.mPhase = mLaneState.mPhase[k][v];
            op.mIncrement = mLaneState.mIncrement[k][v];
            op.mSelfFeedback[0] = mLaneState.mSelfFeedback[k][0][v];
            op.mSelfFeedback[1] = mLaneState.mSelfFeedback[k][1][v];
            op.mFilterS1 = mLaneState.mFilterS1[k][v];
            op.mFilterS2 = mLaneState.mFilterS2[k][v];
        }
        voice.mFeedback[0] = mLaneState.mFeedback[0][v];
        voice.mFeedback[1] = mLaneState.mFeedback[1][v];
    }
    mLaneStateLoaded = false;
}

void SynthEngine::RefreshIncrements() noexcept
{
    const uint16_t* const expTable = GetExpTable().data();
    const int32_t n = mUnisonCount;
    const int32_t rendered = RenderedVoiceCount();
    for (int32_t v = 0; v < rendered; ++v)
    {
        SynthVoice& voice = mVoices[v];
        const int32_t memberPitchMod = mGlobalPitchMod + Unison::MemberOffset(mUnisonDetuneStep, n, v % n);
        for (int32_t k = 0; k < kOperatorCount; ++k)
        {
            // As OperatorBank::AdvancePhases computes them every sample.
            const OperatorPatch& p = mOperators.Patch(k);
            const int32_t pitch = p.mPitchEnvBypass != 0 ? voice.mPitchWithoutEnvelope : voice.mPitchWithEnvelope;
            const int32_t word = p.mFrequencyWord;
            const int32_t modulation = (word & 1) != 0 ? mGlobalPitchMod : memberPitchMod;
            const int32_t increment = OperatorPitch::PhaseIncrement(
                expTable, OperatorPitch::OperatorFrequency(word, p.mDetune, pitch) + modulation);
            if (mLaneStateLoaded)
                mLaneState.mIncrement[k][v] = increment;
            else
                voice.mOperators.mOperators[k].mIncrement = increment;
        }
    }
    mIncrementsStale = false;
}

void SynthEngine::BuildLanePlan() noexcept
{
    const CompiledAlgorithm& algorithm = mOperators.Algorithm();
    const int32_t am = mLfos.AmAttenuation();
    for (int32_t k = 0; k < kOperatorCount; ++k)
    {
        const OperatorPatch& p = mOperators.Patch(k);
        LaneOperator& op = mLanePlan.mOperators[k];
        op.mControl = algorithm.mControl[k];
        op.mLevelAttenuation = p.mLevelAttenuation;
        op.mAm = p.mAmpModSens > 0 ? am >> (4 - p.mAmpModSens) : 0;
        op.mWave = p.mWave;
        op.mPolarity = p.mPolarity != 0 ? -1 : 0;
        op.mSelfDivisor = p.mSelfFeedbackDivisor;
        op.mSelfFeedbackIdle = p.mSelfFeedbackDivisor == 0 && mLaneState.mSelfFeedbackZero[k];
        const int32_t filterMode = p.mFilterWord & kFilterModeMask;
        op.mFilterMode = (p.mFilterWord & kFilterOnBit) != 0 ? filterMode : 0;
        op.mPan = p.mPan;
    }
    mLanePlan.mModLevelOffset = mOperators.ModLevelOffset();
    mLanePlan.mCarrierAttenuation =
        mUnisonGainCorrection + CarrierGain[std::min<int32_t>(algorithm.mCarrierCountMinusOne, 5)];
    mLanePlan.mGlobalDivisor = mOperators.GlobalFeedbackDivisor();
    mLanePlan.mNoFeedback = algorithm.mNoFeedback;
    mLanePlan.mDacMode = mDacMode;
    mLanePlan.mMantissas = VoiceLanes::MantissaTable();
}

void SynthEngine::MixLanes(uint32_t sounding, int32_t& left, int32_t& right) noexcept
{
    if (!mLaneStateLoaded)
        LoadLaneState();
    else
        FollowFilterChanges();
    if (mIncrementsStale)
        RefreshIncrements();
    const int32_t rendered = RenderedVoiceCount();
    const int32_t n = mUnisonCount;
    if (mUnisonPanStep != mLanePanStep || n != mLanePanCount)
    {
        for (int32_t v = 0; v < kVoiceCount; ++v)
            mLaneState.mPanOffset[v] = Unison::MemberOffset(mUnisonPanStep, n, v % n);
        mLanePanStep = mUnisonPanStep;
        mLanePanCount = n;
    }

    // The kernel runs the voices whose operators sound.
    if (sounding != 0)
    {
        BuildLanePlan();
        for (uint32_t fell = VoiceLanes::Render(mLanePlan, mLaneState, sounding, rendered, left, right); fell != 0;
             fell &= fell - 1)
        {
            const int32_t v = __builtin_ctz(fell);
            mVoices[v].mActivity &= ~kVoiceSounding;
            if (mVoices[v].mActivity == 0)
                mActiveVoices &= ~(1u << v);
        }
        // Without self-feedback the pairs run out to 0 in two samples; then they can rest (and
        // stay 0 while they rest).
        for (int32_t k = 0; k < kOperatorCount; ++k)
        {
            bool& zero = mLaneState.mSelfFeedbackZero[k];
            if (mLanePlan.mOperators[k].mSelfDivisor != 0)
            {
                zero = false;
            }
            else if (!zero)
            {
                zero = true;
                for (int32_t v = 0; zero && v < kVoiceCount; ++v)
                    zero = mLaneState.mSelfFeedback[k][0][v] == 0 && mLaneState.mSelfFeedback[k][1][v] == 0;
            }
        }
    }
    VoiceLanes::AdvancePhases(mLaneState, rendered);
}

uint32_t SynthEngine::OperatorPhase(int32_t voice, int32_t k) const noexcept
{
    const uint32_t v = static_cast<uint32_t>(voice) % kVoiceCount;
    const uint32_t o = static_cast<uint32_t>(k) % kOperatorCount;
    return mLaneStateLoaded ? mLaneState.mPhase[o][v] : mVoices[v].mOperators.mOperators[o].mPhase;
}

int32_t SynthEngine::OperatorIncrement(int32_t voice, int32_t k) const noexcept
{
    const uint32_t v = static_cast<uint32_t>(voice) % kVoiceCount;
    const uint32_t o = static_cast<uint32_t>(k) % kOperatorCount;
    return mLaneStateLoaded ? mLaneState.mIncrement[o][v] : mVoices[v].mOperators.mOperators[o].mIncrement;
}

} // namespace Ostrand::FenmarSynth
