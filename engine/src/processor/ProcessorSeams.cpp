#include "processor/ProcessorSeams.h"

#include "fenmarProcessor.h"
#include "operators/AlgorithmCompiler.h"

namespace Ostrand::FenmarSynth
{

namespace
{
constexpr uint32_t Op(int32_t op) noexcept
{
    return static_cast<uint32_t>(op) % kOperatorCount;
}
} // namespace

float ProcessorSeams::LfoOutput(int32_t lfo, bool bipolar) const noexcept
{
    return mOwner.mSynth.Lfos().LfoOutput(lfo, bipolar);
}

float ProcessorSeams::EnvelopeOutput(int32_t env, bool& bipolar) const noexcept
{
    return mOwner.mSynth.Envelopes().EnvelopeOutput(env, bipolar);
}

float ProcessorSeams::LevelScalingValue(int32_t op, int32_t key) const noexcept
{
    return mOwner.mSynth.Operators().LevelScalingValue(op, key);
}

float ProcessorSeams::MaxKeyPressure() const noexcept
{
    return mOwner.mMaxKeyPressure;
}

float ProcessorSeams::VelocityValue() const noexcept
{
    return mOwner.mVelocityValue;
}

float ProcessorSeams::KeyFollowValue() const noexcept
{
    return mOwner.mKeyFollow;
}

int32_t ProcessorSeams::LastKey() const noexcept
{
    return mOwner.mLastKey;
}

void ProcessorSeams::SetOutputVolumeTarget(double x) noexcept
{
    mOwner.mOutputStage.SetVolumeTarget(x);
}

void ProcessorSeams::SetOperatorGainTarget(int32_t op, double x) noexcept
{
    mOwner.mOperatorGain[Op(op)].SetTarget(x);
}

void ProcessorSeams::SetCarrierPanTarget(int32_t op, double x) noexcept
{
    mOwner.mOperatorPan[Op(op)].SetTarget(x);
}

void ProcessorSeams::SetModLevelTarget(double x) noexcept
{
    mOwner.mModLevel.SetTarget(x);
}

void ProcessorSeams::SetKeyTranspose(int32_t transpose) noexcept
{
    mOwner.mSynth.SetKeyTranspose(transpose);
}

void ProcessorSeams::SetMasterTuning(int32_t pitchUnits) noexcept
{
    mOwner.mSynth.SetMasterTuning(pitchUnits);
}

void ProcessorSeams::FeedbackScale(float x) noexcept
{
    mOwner.mSynth.Operators().FeedbackScale(x);
}

void ProcessorSeams::SetFreqCoarse(int32_t op, int32_t index) noexcept
{
    mOwner.mSynth.Operators().SetFreqCoarse(op, index);
}

void ProcessorSeams::SetDetune(int32_t op, int32_t detune) noexcept
{
    mOwner.mSynth.Operators().SetDetune(op, detune);
}

void ProcessorSeams::SetOperatorPitchOffset(int32_t op, double octaves) noexcept
{
    mOwner.mSynth.Operators().SetOperatorPitchOffset(op, octaves);
}

void ProcessorSeams::SetOperatorFeedback(int32_t op, float x) noexcept
{
    mOwner.mSynth.Operators().SetOperatorFeedback(op, x);
}

void ProcessorSeams::SetOpFilterCutoff(int32_t op, float hz) noexcept
{
    mOwner.mSynth.Operators().SetOpFilterCutoff(op, hz);
}

void ProcessorSeams::SetOpFilterQ(int32_t op, float q) noexcept
{
    mOwner.mSynth.Operators().SetOpFilterQ(op, q);
}

bool ProcessorSeams::IsCarrier(int32_t op) const noexcept
{
    return (mOwner.mSynth.Operators().Algorithm().mControl[Op(op)] & kAlgCarrier) != 0;
}

void ProcessorSeams::SetEnvRateMultiplier(int32_t env, bool synced, int32_t slot, float factor) noexcept
{
    mOwner.mSynth.Envelopes().SetEnvRateMultiplier(env, synced, slot, factor);
}

void ProcessorSeams::SetAdsrTime(int32_t env, int32_t stage, double seconds, double sampleRate) noexcept
{
    mOwner.mSynth.Envelopes().SetAdsrTime(env, stage, seconds, sampleRate);
}

void ProcessorSeams::SetAdsrLevel(int32_t env, int32_t which, float level) noexcept
{
    mOwner.mSynth.Envelopes().SetAdsrLevel(env, which, level);
}

void ProcessorSeams::SetFenmarEnvRate(int32_t env, int32_t i, float rate) noexcept
{
    mOwner.mSynth.Envelopes().SetFenmarEnvRate(env, i, rate);
}

void ProcessorSeams::SetFenmarEnvLevel(int32_t env, int32_t i, float level) noexcept
{
    mOwner.mSynth.Envelopes().SetFenmarEnvLevel(env, i, level);
}

void ProcessorSeams::SetLfoRate(int32_t lfo, int32_t rate) noexcept
{
    mOwner.mSynth.Lfos().SetLfoRate(lfo, rate);
}

void ProcessorSeams::SetLfoSyncLength(int32_t lfo, double bars, double sampleRate) noexcept
{
    mOwner.mSynth.Lfos().SetLfoSyncLength(lfo, bars, sampleRate);
}

void ProcessorSeams::SetLfoDelay(int32_t lfo, int32_t delay) noexcept
{
    mOwner.mSynth.Lfos().SetLfoDelay(lfo, delay);
}

void ProcessorSeams::SetLfoAmplitude(int32_t lfo, float factor) noexcept
{
    mOwner.mSynth.Lfos().SetLfoAmplitude(lfo, factor);
}

void ProcessorSeams::SetEffectWet(int32_t slot, float x) noexcept
{
    mOwner.mRack->GetSlot(slot).SetDryWet(x);
}

int32_t ProcessorSeams::NoteOn(int32_t note, int32_t velocity, int32_t flags) noexcept
{
    return mOwner.mSynth.NoteOn(note, velocity, flags != 0);
}

void ProcessorSeams::NoteOff(int32_t note) noexcept
{
    mOwner.mSynth.NoteOff(note);
}

void ProcessorSeams::AllNotesOff() noexcept
{
    mOwner.mSynth.AllNotesOff();
}

void ProcessorSeams::SetSustain(int32_t value) noexcept
{
    mOwner.mSynth.SetSustain(value);
}

void ProcessorSeams::RetriggerEnvelopes() noexcept
{
    mOwner.mSynth.RetriggerEnvelopes();
}

void ProcessorSeams::SetDisplayVoice(int32_t voice) noexcept
{
    mOwner.mDisplayVoice = voice;
}

} // namespace Ostrand::FenmarSynth
