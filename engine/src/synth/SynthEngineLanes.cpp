// The synth engine's mix through the voice kernel: the kernel's copy of the voice state (slots,
// lazily stepped phases), the plan the lanes share, and the phase increments.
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

uint32_t SynthEngine::GroupsOf(uint32_t slots) noexcept
{
    uint32_t groups = 0;
    for (int32_t g = 0; g < LaneState::kSlots / LaneState::kLevelGroup; ++g)
        groups |= static_cast<uint32_t>(((slots >> (g * LaneState::kLevelGroup)) & 0xFFu) != 0) << g;
    return groups;
}

void SynthEngine::LoadLaneState() noexcept
{
    // The voices that sound take the first slots (in voice order), the others follow: the kernel
    // then computes as many lanes as voices sound, wherever they sit among the 32.
    const int32_t rendered = RenderedVoiceCount();
    const uint32_t sounding = [&]
    {
        uint32_t bits = 0;
        for (uint32_t active = RenderedActiveVoices(); active != 0; active &= active - 1)
        {
            const int32_t v = __builtin_ctz(active);
            bits |= static_cast<uint32_t>((mVoices[v].mActivity & kVoiceSounding) != 0) << v;
        }
        return bits;
    }();
    int32_t slot = 0;
    for (uint32_t voices : { sounding, ~sounding })
    {
        for (; voices != 0; voices &= voices - 1)
        {
            const int32_t v = __builtin_ctz(voices);
            mLaneState.mVoiceOfSlot[slot] = static_cast<uint8_t>(v);
            mLaneState.mSlotOfVoice[v] = static_cast<uint8_t>(slot);
            ++slot;
        }
    }
    mSoundingSlots = sounding == 0 ? 0 : (sounding == ~0u ? ~0u : (1u << __builtin_popcount(sounding)) - 1u);
    mSoundingGroups = GroupsOf(mSoundingSlots);

    const int32_t n = mUnisonCount;
    for (int32_t s = 0; s < LaneState::kSlots; ++s)
    {
        const int32_t v = mLaneState.mVoiceOfSlot[s];
        const OperatorVoice& voice = mVoices[v].mOperators;
        for (int32_t k = 0; k < kOperatorCount; ++k)
        {
            const VoiceOperator& op = voice.mOperators[k];
            // Voices past the rendered ones keep their phases: they step by 0 here.
            const int32_t increment = v < rendered ? op.mIncrement : 0;
            mLaneState.mIncrement[k][s] = increment;
            mLaneState.mPhaseBase[k][s] = op.mPhase - static_cast<uint32_t>(increment) * mLaneClock;
            mLaneState.mSelfFeedback[k][0][s] = op.mSelfFeedback[0];
            mLaneState.mSelfFeedback[k][1][s] = op.mSelfFeedback[1];
            mLaneState.mFilterS1[k][s] = op.mFilterS1;
            mLaneState.mFilterS2[k][s] = op.mFilterS2;
            mLaneState.mFilterH[k][s] = op.mFilterH;
            mLaneState.mFilterR[k][s] = op.mFilterR;
            mLaneState.mFilterG[k][s] = op.mFilterG;
        }
        mLaneState.mFeedback[0][s] = voice.mFeedback[0];
        mLaneState.mFeedback[1][s] = voice.mFeedback[1];
        mLaneState.mPanOffset[s] = Unison::MemberOffset(mUnisonPanStep, n, v % n);
        // The envelope outputs and stage bits follow at the envelope step: after a load no voice
        // rests, so every voice with activity is stepped before the next render.
    }
    mLanePanStep = mUnisonPanStep;
    for (bool& zero : mLaneState.mSelfFeedbackZero)
        zero = false;
    // The records are current: what the setters did to them is in the copy already.
    (void)mOperators.TakeFilterChanges();
    mLaneRendered = rendered;
    mLaneStateLoaded = true;
    mPlanStale = true;
    mLevelsDirty = ~0u;
    mIncrementsDirty = ~0u;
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
        for (int32_t s = 0; s < LaneState::kSlots; ++s)
        {
            mLaneState.mFilterS1[k][s] = 0.0;
            mLaneState.mFilterS2[k][s] = 0.0;
        }
    }
    if ((changes & OperatorBank::kFilterCoefficientsChanged) != 0)
    {
        for (int32_t s = 0; s < LaneState::kSlots; ++s)
        {
            const OperatorVoice& voice = mVoices[mLaneState.mVoiceOfSlot[s]].mOperators;
            for (int32_t k = 0; k < kOperatorCount; ++k)
            {
                const VoiceOperator& op = voice.mOperators[k];
                mLaneState.mFilterH[k][s] = op.mFilterH;
                mLaneState.mFilterR[k][s] = op.mFilterR;
                mLaneState.mFilterG[k][s] = op.mFilterG;
            }
        }
    }
}

void SynthEngine::SyncVoiceState() noexcept
{
    // Resting voices skip the envelope step and the copy of their envelope outputs into the lane
    // state; after a switch of path or any outside change they are checked afresh. So are the
    // voices whose pitch update was found to change nothing.
    mRestingVoices = 0;
    mPitchSettled = 0;
    // Note and layout calls move pitches: the increments follow at the next sample.
    mIncrementsDirty = ~0u;
    if (!mLaneStateLoaded)
        return;
    // A filter cleared since the last sample must not get its old state back from the copy.
    FollowFilterChanges();
    for (int32_t s = 0; s < LaneState::kSlots; ++s)
    {
        const int32_t v = mLaneState.mVoiceOfSlot[s];
        OperatorVoice& voice = mVoices[v].mOperators;
        for (int32_t k = 0; k < kOperatorCount; ++k)
        {
            VoiceOperator& op = voice.mOperators[k];
            op.mPhase = LanePhase(k, s);
            if (v < mLaneRendered)
                op.mIncrement = mLaneState.mIncrement[k][s];
            op.mSelfFeedback[0] = mLaneState.mSelfFeedback[k][0][s];
            op.mSelfFeedback[1] = mLaneState.mSelfFeedback[k][1][s];
            op.mFilterS1 = mLaneState.mFilterS1[k][s];
            op.mFilterS2 = mLaneState.mFilterS2[k][s];
        }
        voice.mFeedback[0] = mLaneState.mFeedback[0][s];
        voice.mFeedback[1] = mLaneState.mFeedback[1][s];
    }
    mLaneStateLoaded = false;
}

void SynthEngine::RefreshIncrements() noexcept
{
    const uint16_t* const expTable = GetExpTable().data();
    const int32_t n = mUnisonCount;
    const int32_t rendered = RenderedVoiceCount();
    uint32_t dirty = mIncrementsDirty & (rendered >= kVoiceCount ? ~0u : (1u << rendered) - 1u);
    mIncrementsDirty = 0;
    mSeenPitchGeneration = mOperators.PitchGeneration();
    for (; dirty != 0; dirty &= dirty - 1)
    {
        const int32_t v = __builtin_ctz(dirty);
        SynthVoice& voice = mVoices[v];
        const int32_t memberPitchMod = mGlobalPitchMod + Unison::MemberOffset(mUnisonDetuneStep, n, v % n);
        const int32_t slot = mLaneState.mSlotOfVoice[v];
        for (int32_t k = 0; k < kOperatorCount; ++k)
        {
            // As OperatorBank::AdvancePhases computes them every sample.
            const OperatorPatch& p = mOperators.Patch(k);
            const int32_t pitch = p.mPitchEnvBypass != 0 ? voice.mPitchWithoutEnvelope : voice.mPitchWithEnvelope;
            const int32_t word = p.mFrequencyWord;
            const int32_t modulation = (word & 1) != 0 ? mGlobalPitchMod : memberPitchMod;
            const int32_t increment = OperatorPitch::PhaseIncrement(
                expTable, OperatorPitch::OperatorFrequency(word, p.mDetune, pitch) + modulation);
            if (!mLaneStateLoaded)
            {
                voice.mOperators.mOperators[k].mIncrement = increment;
                continue;
            }
            // The phase of this sample stays; the new increment counts from here on.
            const int32_t old = mLaneState.mIncrement[k][slot];
            if (old == increment)
                continue;
            mLaneState.mPhaseBase[k][slot] += static_cast<uint32_t>(old - increment) * mLaneClock;
            mLaneState.mIncrement[k][slot] = increment;
        }
    }
}

void SynthEngine::BuildLanePlan() noexcept
{
    const CompiledAlgorithm& algorithm = mOperators.Algorithm();
    bool levelsMoved = false;
    bool settling = false;
    int32_t carriers = 0;
    for (int32_t k = 0; k < kOperatorCount; ++k)
    {
        const OperatorPatch& p = mOperators.Patch(k);
        LaneOperator& op = mLanePlan.mOperators[k];
        op.mControl = algorithm.mControl[k];
        levelsMoved |= op.mLevelAttenuation != p.mLevelAttenuation;
        op.mLevelAttenuation = p.mLevelAttenuation;
        op.mWave = p.mWave;
        op.mPolarity = p.mPolarity != 0 ? -1 : 0;
        op.mPolarityRow = SplatRow(op.mPolarity);
        op.mSelfDivisor = p.mSelfFeedbackDivisor;
        bool& zero = mLaneState.mSelfFeedbackZero[k];
        if (p.mSelfFeedbackDivisor != 0)
            zero = false;
        op.mSelfFeedbackIdle = p.mSelfFeedbackDivisor == 0 && zero;
        settling |= p.mSelfFeedbackDivisor == 0 && !zero;
        const int32_t filterMode = p.mFilterWord & kFilterModeMask;
        op.mFilterMode = (p.mFilterWord & kFilterOnBit) != 0 ? filterMode : 0;
        op.mPan = p.mPan;
        op.mPanRow = SplatRow(p.mPan);
        carriers |= (algorithm.mControl[k] & kAlgCarrier) != 0 ? 1 << k : 0;
    }
    const int32_t carrierAttenuation =
        mUnisonGainCorrection + CarrierGain[std::min<int32_t>(algorithm.mCarrierCountMinusOne, 5)];
    levelsMoved |= mLanePlan.mModLevelOffset != mOperators.ModLevelOffset();
    levelsMoved |= mLanePlan.mCarrierAttenuation != carrierAttenuation;
    mLanePlan.mModLevelOffset = mOperators.ModLevelOffset();
    mLanePlan.mCarrierAttenuation = carrierAttenuation;
    mLanePlan.mGlobalDivisor = mOperators.GlobalFeedbackDivisor();
    mLanePlan.mNoFeedback = algorithm.mNoFeedback;
    mLanePlan.mDacMode = mDacMode;
    mLanePlan.mCarrierMask = carriers;
    mLanePlan.mMantissas = VoiceLanes::MantissaTable();
    // The sensitivities may have moved too.
    mPlanAm = ~mLfos.AmAttenuation();
    FollowAmplitudeModulation(mLfos.AmAttenuation());
    if (levelsMoved)
        mLevelsDirty = ~0u;
    mSelfFeedbackSettling = settling;
    mPlanStale = false;
}

void SynthEngine::FollowAmplitudeModulation(int32_t am) noexcept
{
    if (am == mPlanAm)
        return;
    mPlanAm = am;
    bool moved = false;
    for (int32_t k = 0; k < kOperatorCount; ++k)
    {
        const int32_t sensitivity = mOperators.Patch(k).mAmpModSens;
        const int32_t term = sensitivity > 0 ? am >> (4 - sensitivity) : 0;
        int32_t& planned = mLanePlan.mOperators[k].mAm;
        moved |= planned != term;
        planned = term;
    }
    if (moved)
        mLevelsDirty = ~0u;
}

void SynthEngine::SettleSelfFeedback() noexcept
{
    // Without self-feedback the pairs run out to 0 in two samples; then they can rest (and stay
    // 0 while they rest).
    bool settling = false;
    for (int32_t k = 0; k < kOperatorCount; ++k)
    {
        bool& zero = mLaneState.mSelfFeedbackZero[k];
        if (zero || mLanePlan.mOperators[k].mSelfDivisor != 0)
            continue;
        int32_t any = 0;
        for (int32_t s = 0; s < LaneState::kSlots; ++s)
            any |= mLaneState.mSelfFeedback[k][0][s] | mLaneState.mSelfFeedback[k][1][s];
        zero = any == 0;
        // The plan's idle marks follow at the next sample.
        mPlanStale |= zero;
        settling |= !zero;
    }
    mSelfFeedbackSettling = settling;
}

void SynthEngine::FollowLaneChanges() noexcept
{
    // Filter changes reach the copy before anything renders or reads it back (SyncVoiceState
    // follows them too); while nothing sounds they can wait.
    if (mOperators.FilterChangesPending())
        FollowFilterChanges();
    if (mIncrementsDirty != 0)
        RefreshIncrements();
    if (mUnisonPanStep != mLanePanStep)
    {
        // The unison count only changes with a reload of the copy, which makes the offsets anew.
        const int32_t n = mUnisonCount;
        for (int32_t s = 0; s < LaneState::kSlots; ++s)
            mLaneState.mPanOffset[s] = Unison::MemberOffset(mUnisonPanStep, n, mLaneState.mVoiceOfSlot[s] % n);
        mLanePanStep = mUnisonPanStep;
    }
    if (mSoundingSlots == 0)
        return;
    if (mPlanStale)
        BuildLanePlan();
    else
        FollowAmplitudeModulation(mLfos.AmAttenuation());
    // Groups that do not sound keep their marks until they do.
    if ((mLevelsDirty & mSoundingGroups) != 0)
    {
        VoiceLanes::PrepareLevels(mLanePlan, mLaneState, mLevelsDirty & mSoundingGroups);
        mLevelsDirty &= ~mSoundingGroups;
    }
}

void SynthEngine::SilenceSlots(uint32_t fell) noexcept
{
    mSoundingSlots &= ~fell;
    mSoundingGroups = GroupsOf(mSoundingSlots);
    for (; fell != 0; fell &= fell - 1)
    {
        const int32_t v = mLaneState.mVoiceOfSlot[__builtin_ctz(fell)];
        mVoices[v].mActivity &= ~kVoiceSounding;
        if (mVoices[v].mActivity == 0)
            mActiveVoices &= ~(1u << v);
    }
}

void SynthEngine::MixLanes(int32_t& left, int32_t& right) noexcept
{
    // What moved since the last sample (rare) first, out of the way of the common sample.
    const bool sounding = mSoundingSlots != 0;
    if (mOperators.FilterChangesPending() || mIncrementsDirty != 0 || mUnisonPanStep != mLanePanStep ||
        (sounding && (mPlanStale || (mLevelsDirty & mSoundingGroups) != 0 || mLfos.AmAttenuation() != mPlanAm)))
    {
        FollowLaneChanges();
    }
    // The kernel runs the slots whose voices sound.
    if (sounding)
    {
        const uint32_t fell = VoiceLanes::Render(mLanePlan, mLaneState, mSoundingSlots, mLaneClock, left, right);
        if (fell != 0)
            SilenceSlots(fell);
        if (mSelfFeedbackSettling)
            SettleSelfFeedback();
    }
    ++mLaneClock;
}

uint32_t SynthEngine::OperatorPhase(int32_t voice, int32_t k) const noexcept
{
    const uint32_t v = static_cast<uint32_t>(voice) % kVoiceCount;
    const uint32_t o = static_cast<uint32_t>(k) % kOperatorCount;
    return mLaneStateLoaded ? LanePhase(static_cast<int32_t>(o), mLaneState.mSlotOfVoice[v])
                            : mVoices[v].mOperators.mOperators[o].mPhase;
}

int32_t SynthEngine::OperatorIncrement(int32_t voice, int32_t k) const noexcept
{
    const uint32_t v = static_cast<uint32_t>(voice) % kVoiceCount;
    const uint32_t o = static_cast<uint32_t>(k) % kOperatorCount;
    return mLaneStateLoaded && static_cast<int32_t>(v) < mLaneRendered
               ? mLaneState.mIncrement[o][mLaneState.mSlotOfVoice[v]]
               : mVoices[v].mOperators.mOperators[o].mIncrement;
}

} // namespace Ostrand::FenmarSynth
