// The per-sample half of the synth engine: control tick, voice pitches, envelopes, amplitude
// modulation and the scalar mix. The voice-kernel mix is in SynthEngineLanes.cpp.
#include "synth/SynthEngine.h"

#include "synth/OutputResolution.h"
#include "synth/Portamento.h"
#include "synth/Unison.h"

#include <algorithm>
#include <bit>

namespace Ostrand::FenmarSynth
{

namespace
{

/**
 * Whether a voice's six classic operator envelopes still hold: each in stage 4 or 6 and up with
 * no refresh pending. For envelopes that were found at rest this is enough: their level can only
 * change through the operator level update, which raises the refresh flag of a holding envelope.
 */
bool ClassicEnvelopesHolding(const VoiceEnvelopes& voice) noexcept
{
    for (const OperatorEnvelope& op : voice.mOperators)
    {
        const FenmarAmpEnv& env = op.mKinds.mClassic;
        const int32_t stage = env.StageWord();
        if ((stage != 4 && stage < 6) || env.IsRefreshPending())
            return false;
    }
    return true;
}

/**
 * Whether a voice's six classic operator envelopes rest: holding, and each level settled (the
 * smoothed level has reached it and the envelope's level offset equals it). The envelope step
 * would then change nothing: the level offset stays and a holding classic envelope returns at once.
 */
bool ClassicEnvelopesAtRest(const VoiceEnvelopes& voice) noexcept
{
    if (!ClassicEnvelopesHolding(voice))
        return false;
    for (const OperatorEnvelope& op : voice.mOperators)
    {
        if (op.mLevel != op.mSmoothedLevel || op.mKinds.mClassic.LevelOffset() != op.mLevel)
            return false;
    }
    return true;
}

} // namespace

void SynthEngine::RenderSample(float out[2]) noexcept
{
    // 1. Control tick: the counter wraps about every 132 samples.
    const uint32_t before = mTickCounter;
    mTickCounter = before + kTickIncrement;
    const bool tick = before < kTickIncrement;

    // 2. LFO sync phases every sample, LFO ticks on a control tick. 3. Envelope tempo factor.
    mLfos.AdvanceSample(mTempo, tick);
    const float tempoFactor = mTempo / 960.0f;

    // An operator's frequency word, detune or pitch-envelope bypass changed: every increment follows.
    if (mOperators.PitchGeneration() != mSeenPitchGeneration)
        mIncrementsDirty = ~0u;

    // 4. Control-tick work.
    if (tick)
        ControlTick(tempoFactor);

    const int32_t rendered = RenderedVoiceCount();

    // 5. Pitch envelopes of the per-sample kinds, and the engine-wide envelopes of those kinds.
    if (mEnvelopes.GetEnvType(kPitchEnvelope) != kEnvClassic)
    {
        for (int32_t v = 0; v < rendered; ++v)
        {
            SynthVoice& voice = mVoices[v];
            mEnvelopes.AdvancePitchEnvelope(voice.mEnvelopes, voice.mPitchWithoutEnvelope, tempoFactor);
        }
    }
    mEnvelopes.AdvanceEngineEnvelopesEverySample(mVoices[mDisplayVoice].mPitchWithoutEnvelope, tempoFactor);

    // The kernel's shared plan and the choice of path follow the operator settings when they moved.
    const uint32_t generation = mOperators.PlanGeneration();
    if (generation != mSeenPlanGeneration || mLaneChoiceStale)
    {
        mSeenPlanGeneration = generation;
        mLaneChoiceStale = false;
        mLanesChosen = UseLanes();
        mPlanStale = true;
    }
    const bool lanes = mLanesChosen;
    if (lanes != mRenderingLanes)
    {
        SyncVoiceState();
        mRenderingLanes = lanes;
    }
    if (lanes && !mLaneStateLoaded)
        LoadLaneState();

    // 6. Operator envelopes of every voice with activity; nothing to do while all of them rest
    // (and the first still holds: see AdvanceVoiceEnvelopes).
    const uint32_t active = RenderedActiveVoices();
    if (active != 0 && ((active & ~mRestingVoices) != 0 || !EnvelopesMayRest() ||
                        !ClassicEnvelopesHolding(mVoices[__builtin_ctz(active)].mEnvelopes)))
    {
        AdvanceVoiceEnvelopes(tempoFactor, lanes);
    }

    // 7. Amplitude-modulation smoothing.
    mOperators.SetAmAttenuation(mLfos.StepAmSmoothing());

    // 8. Mix of every member of every group.
    int32_t left = 0;
    int32_t right = 0;
    if (!lanes)
        MixScalar(left, right);
    else if (mSoundingSlots != 0 || mIncrementsDirty != 0)
        MixLanes(left, right);
    else
        ++mLaneClock; // nothing sounds and no increment moves: the phases run on by themselves
    // The integer sum is exact (at most 32 * 2^16), so one scaling gives the correctly rounded
    // mix whatever the voice order.
    out[0] = static_cast<float>(left) * OutputResolution::kScale;
    out[1] = static_cast<float>(right) * OutputResolution::kScale;
}

bool SynthEngine::SilenceHolds() const noexcept
{
    // Each term is one of RenderSample's steps that would do work or change state beyond the
    // tick counter and the phases: the LFOs, a per-sample pitch envelope kind, awake engine-wide
    // envelopes, pending increments or plan, a change of path, any voice with activity.
    if (mReferenceRendering || RenderedActiveVoices() != 0 || mIncrementsDirty != 0 || !mLfos.QuietBetweenTicks() ||
        mEnvelopes.GetEnvType(kPitchEnvelope) != kEnvClassic || mEnvelopes.AnyEngineEnvelopeAwake())
        return false;
    if (mOperators.PitchGeneration() != mSeenPitchGeneration || mOperators.PlanGeneration() != mSeenPlanGeneration ||
        mLaneChoiceStale || mLanesChosen != mRenderingLanes)
        return false;
    return !mRenderingLanes || (mLaneStateLoaded && mSoundingSlots == 0);
}

int32_t SynthEngine::RenderSilentRun(float* out, int32_t count) noexcept
{
    // The next sample is a control tick when the counter wraps on it: that one takes RenderSample.
    const uint32_t counter = mTickCounter;
    if (count <= 0 || counter < kTickIncrement || !SilenceHolds())
        return 0;
    const uint64_t untilTick = ((uint64_t(1) << 32) - counter + kTickIncrement - 1) / kTickIncrement;
    const int32_t n = untilTick < static_cast<uint64_t>(count) ? static_cast<int32_t>(untilTick) : count;

    mTickCounter = counter + kTickIncrement * static_cast<uint32_t>(n);
    // A settled smoothing hands on the attenuation of its last step.
    mOperators.SetAmAttenuation(mLfos.AmAttenuation());
    if (mRenderingLanes)
    {
        mLaneClock += static_cast<uint32_t>(n);
    }
    else
    {
        // MixScalar's phase step n times over (the increments stay, the sums wrap alike).
        const int32_t rendered = RenderedVoiceCount();
        for (int32_t v = 0; v < rendered; ++v)
        {
            for (VoiceOperator& op : mVoices[v].mOperators.mOperators)
                op.mPhase += static_cast<uint32_t>(op.mIncrement) * static_cast<uint32_t>(n);
        }
    }
    std::fill(out, out + 2 * n, 0.0f);
    return n;
}

void SynthEngine::AdvanceVoiceEnvelopes(float tempoFactor, bool lanes) noexcept
{
    const uint32_t active = RenderedActiveVoices();
    const bool mayRest = EnvelopesMayRest();

    // Between note and layout calls (which clear every resting mark), the only changes that reach
    // a resting voice come from setters acting on every rendered voice alike (operator level
    // updates and envelope refreshes raise the refresh flag of every holding envelope they touch).
    // So the first resting voice stands for all: while it still holds, so do the others, which
    // are skipped without a look (their envelope outputs in the lane state stay valid).
    uint32_t resting = mayRest ? mRestingVoices & active : 0;
    if (resting != 0 && !ClassicEnvelopesHolding(mVoices[__builtin_ctz(resting)].mEnvelopes))
    {
        uint32_t holding = 0;
        for (uint32_t others = resting & (resting - 1); others != 0; others &= others - 1)
        {
            const int32_t v = __builtin_ctz(others);
            holding |= static_cast<uint32_t>(ClassicEnvelopesHolding(mVoices[v].mEnvelopes)) << v;
        }
        resting = holding;
    }
    mRestingVoices = resting;

    for (uint32_t stepped = active & ~resting; stepped != 0; stepped &= stepped - 1)
    {
        const int32_t v = __builtin_ctz(stepped);
        SynthVoice& voice = mVoices[v];
        if (voice.mActivity == 0)
        {
            mActiveVoices &= ~(1u << v);
            continue;
        }
        // The kernel reads the envelope outputs and running stages from its copy.
        const int32_t slot = mLaneState.mSlotOfVoice[v];
        if (mayRest && ClassicEnvelopesAtRest(voice.mEnvelopes))
        {
            // From now on skipped; this once its outputs still go to the lane state.
            mRestingVoices |= 1u << v;
            if (lanes)
            {
                int32_t stages = 0;
                for (int32_t k = 0; k < kOperatorCount; ++k)
                {
                    mLaneState.mEnvelope[k][slot] = mEnvelopes.OperatorOutput(voice.mEnvelopes, k);
                    stages |= static_cast<int32_t>(mEnvelopes.OperatorStageWord(voice.mEnvelopes, k) != 0) << k;
                }
                mLaneState.mStageBits[slot] = stages;
            }
        }
        else
        {
            const int32_t stages = mEnvelopes.AdvanceOperatorEnvelopes(
                voice.mEnvelopes, voice.mPitchWithEnvelope, tempoFactor, voice.mActivity,
                lanes ? &mLaneState.mEnvelope[0][slot] : nullptr, LaneState::kSlots);
            if (lanes)
                mLaneState.mStageBits[slot] = stages;
            if (voice.mActivity == 0)
                mActiveVoices &= ~(1u << v);
        }
        if (lanes)
            mLevelsDirty |= 1u << (slot / LaneState::kLevelGroup);
    }
}

bool SynthEngine::EnvelopesMayRest() const noexcept
{
    // Resting is defined for classic envelopes; reference rendering steps every envelope.
    int32_t modes = 0;
    for (int32_t k = 0; k < kOperatorCount; ++k)
        modes |= mEnvelopes.GetEnvType(k);
    static_assert(kEnvClassic == 0);
    return modes == 0 && !mReferenceRendering;
}

void SynthEngine::MixScalar(int32_t& left, int32_t& right) noexcept
{
    // The increments only move at control ticks and on note, layout and pitch-setting changes,
    // so stepping by the cached ones is what AdvancePhases would do every sample.
    if (mIncrementsDirty != 0)
        RefreshIncrements();
    const int32_t n = mUnisonCount;
    for (uint32_t active = RenderedActiveVoices(); active != 0; active &= active - 1)
    {
        const int32_t v = __builtin_ctz(active);
        SynthVoice& voice = mVoices[v];
        if ((voice.mActivity & kVoiceSounding) == 0)
            continue;
        OperatorSample s = mOperators.RenderOperators(voice.mOperators, voice.mEnvelopes,
                                                      Unison::MemberOffset(mUnisonPanStep, n, v % n), voice.mActivity);
        if (voice.mActivity == 0)
            mActiveVoices &= ~(1u << v);
        if (mDacMode == 0)
        {
            s.mLeft = OutputResolution::Reduce(s.mLeft);
            s.mRight = OutputResolution::Reduce(s.mRight);
        }
        left += s.mLeft;
        right += s.mRight;
    }
    // Every rendered voice's phases run, sounding or not.
    const int32_t rendered = RenderedVoiceCount();
    for (int32_t v = 0; v < rendered; ++v)
    {
        for (VoiceOperator& op : mVoices[v].mOperators.mOperators)
            op.mPhase += static_cast<uint32_t>(op.mIncrement);
    }
}

void SynthEngine::ControlTick(float tempoFactor) noexcept
{
    mLfos.UpdateAmTarget();
    const int32_t parity = mTickParity;
    mTickParity ^= 1;

    const bool monophonic = IsMonophonic();
    const int32_t monoRetuning = monophonic ? RetuningOfKey(VoicePitch::KeyNumber(mLastNote, mKeyTranspose)) : 0;

    // A voice's update is a function of its record, its pitch-envelope value and these inputs;
    // the tuning service may retune any key at any time, so with a master nothing is skipped.
    const PitchInputs inputs = CurrentPitchInputs();
    if (!(inputs == mPitchInputs) || mReferenceRendering || mTuning.HasMaster())
    {
        mPitchInputs = inputs;
        mPitchSettled = 0;
    }

    // Half of the voices per tick.
    const int32_t rendered = RenderedVoiceCount();
    const int32_t half = (rendered + 1) / 2;
    const int32_t from = parity == 0 ? 0 : half;
    const int32_t to = parity == 0 ? half : rendered;
    for (int32_t v = from; v < to; ++v)
    {
        SynthVoice& voice = mVoices[v];
        const uint32_t bit = 1u << v;
        const int32_t envelope = mEnvelopes.PitchEnvelopeValue(voice.mEnvelopes);
        if ((mPitchSettled & bit) != 0 && envelope == mSettledEnvelope[v])
            continue;
        const int32_t retuning = voice.mRetuning;
        const int32_t current = voice.mPortaCurrent;
        const int32_t glissando = voice.mGlissando;
        if (monophonic)
        {
            voice.mRetuning = monoRetuning;
        }
        else
        {
            const int32_t groupNote = mVoices[FirstVoice(v / mUnisonCount)].mNote;
            voice.mRetuning = RetuningOfKey(VoicePitch::KeyNumber(groupNote, mKeyTranspose));
        }
        int32_t source;
        if (mGlissando == 0)
        {
            voice.mPortaCurrent = Portamento::Glide(voice.mPortaCurrent, voice.mPortaTarget, mPortaRate);
            source = voice.mPortaCurrent;
        }
        else
        {
            voice.mPortaCurrent = Portamento::GlideGlissando(voice.mPortaCurrent, voice.mPortaTarget, mPortaRate);
            voice.mGlissando = Portamento::FollowGlissando(voice.mGlissando, voice.mPortaCurrent);
            source = voice.mGlissando;
        }
        const bool moved = UpdateVoicePitch(voice, source, voice.mRetuning);
        if (!moved && retuning == voice.mRetuning && current == voice.mPortaCurrent && glissando == voice.mGlissando)
        {
            mPitchSettled |= bit;
            mSettledEnvelope[v] = envelope;
        }
        else
        {
            mPitchSettled &= ~bit;
        }
    }

    // The classic pitch envelope and the classic engine-wide envelopes run every second tick.
    if (parity == 0)
    {
        if (mEnvelopes.GetEnvType(kPitchEnvelope) == kEnvClassic)
        {
            for (int32_t v = 0; v < rendered; ++v)
            {
                SynthVoice& voice = mVoices[v];
                mEnvelopes.AdvancePitchEnvelope(voice.mEnvelopes, voice.mPitchWithoutEnvelope, tempoFactor);
            }
        }
        mEnvelopes.AdvanceClassicEngineEnvelopes(mVoices[mDisplayVoice].mPitchWithoutEnvelope, tempoFactor);
    }

    // Voice pitches and the global modulation move now, and with them the phase increments.
    const int32_t globalPitchMod = mLfos.PitchModulation(mPitchBend);
    if (globalPitchMod != mGlobalPitchMod)
    {
        mGlobalPitchMod = globalPitchMod;
        mIncrementsDirty = ~0u;
    }
}

SynthEngine::PitchInputs SynthEngine::CurrentPitchInputs() const noexcept
{
    const EnvSettings& settings = mEnvelopes.Settings(kPitchEnvelope);
    return PitchInputs { mMasterTuning, std::bit_cast<uint32_t>(mPitchEnvAmount), settings.mMode, settings.mMsegBipolar,
                         mPortaRate,    mGlissando,     mKeyTranspose,  mLastNote };
}

bool SynthEngine::UpdateVoicePitch(SynthVoice& voice, int32_t source, int32_t offset) noexcept
{
    const EnvSettings& settings = mEnvelopes.Settings(kPitchEnvelope);
    const bool unipolarMseg = settings.mMode == kEnvMseg && settings.mMsegBipolar == 0;
    const int32_t e =
        VoicePitch::EnvelopeOffset(mEnvelopes.PitchEnvelopeValue(voice.mEnvelopes), unipolarMseg, mPitchEnvAmount);
    const int32_t with = VoicePitch::Word(e + source + offset, mMasterTuning);
    const int32_t without = VoicePitch::Word(source + offset + VoicePitch::kEnvelopeCentre, mMasterTuning);
    if (with != voice.mPitchWithEnvelope || without != voice.mPitchWithoutEnvelope)
    {
        voice.mPitchWithEnvelope = with;
        voice.mPitchWithoutEnvelope = without;
        mIncrementsDirty |= 1u << (&voice - mVoices.data());
        return true;
    }
    return false;
}

} // namespace Ostrand::FenmarSynth
