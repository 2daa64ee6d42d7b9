#include "envelopes/EnvelopeBank.h"

#include <cmath>
#include <type_traits>

namespace Ostrand::FenmarSynth
{

namespace
{

bool IsEnvelope(int32_t e) noexcept
{
    return e >= 0 && e < kEnvCount;
}

bool IsSet(int32_t set) noexcept
{
    return set == kMsegFree || set == kMsegSynced;
}

/** Holds a value to lo..hi; NaN becomes lo. */
float Limit(float v, float lo, float hi) noexcept
{
    if (!(v > lo))
        return lo;
    return v < hi ? v : hi;
}

int32_t Limit(int32_t v, int32_t lo, int32_t hi) noexcept
{
    return v < lo ? lo : (v > hi ? hi : v);
}

/**
 * Below this distance the smoothed operator level lands on the level. A one-pole step alone
 * never gets there in floating point: it stalls a few ulps short, which would keep the level
 * offset one unit off when approaching from below and call LevelChanged on every sample forever.
 */
constexpr double kLevelLanding = 1e-6;

} // namespace

// --- Voices ------------------------------------------------------------------------------------

void EnvelopeBank::AttachVoice(int32_t index, VoiceEnvelopes* voice) noexcept
{
    if (index >= 0 && index < kMaxVoices)
        mVoices[index] = voice;
}

void EnvelopeBank::SetRenderedVoiceCount(int32_t count) noexcept
{
    mRenderedCount = Limit(count, 0, kMaxVoices);
}

template <class Fn>
void EnvelopeBank::ForEachCopy(int32_t e, Fn&& fn) noexcept
{
    if (e <= kPitchEnvelope)
    {
        for (int32_t i = 0; i < mRenderedCount; ++i)
        {
            VoiceEnvelopes* voice = mVoices[i];
            if (voice == nullptr)
                continue;
            if (e < kEnvOperatorCount)
                fn(voice->mOperators[e].mKinds);
            else
                fn(voice->mPitch);
        }
    }
    fn(mEngineWide[e]);
    mEngineAwake |= 1u << e; // the engine-wide copy may have left its rest
}

template <class Fn>
void EnvelopeBank::ForEachMseg(int32_t e, Fn&& fn) noexcept
{
    if (mSettings[e].mMode != kEnvMseg)
        return;
    ForEachCopy(e, [&](auto& kinds) { fn(static_cast<MsegEnv&>(kinds.mMseg)); });
}

// --- Settings ----------------------------------------------------------------------------------

void EnvelopeBank::SetEnvMode(int32_t e, int32_t mode) noexcept
{
    if (!IsEnvelope(e))
        return;
    mode = Limit(mode, kEnvClassic, kEnvMseg);
    if (mSettings[e].mMode == mode)
        return;
    mSettings[e].mMode = mode;
    SwitchEnvelopeMode(e);
}

void EnvelopeBank::SetEnvRateScale(int32_t e, int32_t rateScaling) noexcept
{
    if (IsEnvelope(e))
        mSettings[e].mRateScaling = Limit(rateScaling, 0, 7);
}

void EnvelopeBank::SetEnvRateMultiplier(int32_t e, bool synced, int32_t slot, float factor) noexcept
{
    if (IsEnvelope(e))
        mSettings[e].mRateMultiplier[(synced ? 2 : 0) + (slot & 1)] = factor;
}

void EnvelopeBank::SetFenmarEnvRate(int32_t e, int32_t i, float rate) noexcept
{
    if (IsEnvelope(e) && i >= 0 && i < 4)
        mSettings[e].mRate[i] = Limit(rate, 0.0f, 99.0f);
}

void EnvelopeBank::SetFenmarEnvLevel(int32_t e, int32_t i, float level) noexcept
{
    if (!IsEnvelope(e) || i < 0 || i >= 4)
        return;
    mSettings[e].mLevel[i] = Limit(level, 0.0f, 99.0f);
    if (i >= 2)
        RefreshEnvelopeSettings(e);
}

void EnvelopeBank::SetAdsrTime(int32_t e, int32_t stage, double seconds, double sampleRate) noexcept
{
    if (!IsEnvelope(e) || stage < 0 || stage >= 4)
        return;
    mSettings[e].mAdsrIncrement[stage] = seconds > 0.0 ? static_cast<float>(1.0 / (seconds * sampleRate)) : 0.0f;
}

void EnvelopeBank::SetAdsrLevel(int32_t e, int32_t which, float level) noexcept
{
    if (!IsEnvelope(e))
        return;
    level = Limit(level, 0.0f, 1.0f);
    if (which == 0)
    {
        mSettings[e].mAdsrPeak = level;
    }
    else if (which == 1)
    {
        mSettings[e].mAdsrSustain = level;
        RefreshEnvelopeSettings(e);
    }
}

void EnvelopeBank::SetMsegPointCount(int32_t e, int32_t set, int32_t count) noexcept
{
    if (!IsEnvelope(e) || !IsSet(set))
        return;
    // Held to the decoded range only: a loop end or index past the count is handled while running.
    count = Limit(count, 1, 16);
    EnvSettings& s = mSettings[e];
    if (s.mMsegPointCount[set] == count)
        return;
    s.mMsegPointCount[set] = count;
    if (set == s.ActiveSet())
        ForEachMseg(e, [&](MsegEnv& env) { env.OnPointCountChanged(count); });
}

void EnvelopeBank::SetMsegSync(int32_t e, bool on) noexcept
{
    if (!IsEnvelope(e))
        return;
    mSettings[e].mMsegSynced = on ? 1 : 0;
    if (mSettings[e].mMode == kEnvMseg)
        SwitchEnvelopeMode(e);
}

void EnvelopeBank::SetMsegLoop(int32_t e, bool on) noexcept
{
    if (!IsEnvelope(e))
        return;
    EnvSettings& s = mSettings[e];
    if ((s.mMsegLoop != 0) == on)
        return;
    s.mMsegLoop = on ? 1 : 0;
    if (on)
        ForEachMseg(e, [](MsegEnv& env) { env.OnLoopTurnedOn(); });
}

void EnvelopeBank::SetMsegLoopPoint(int32_t e, int32_t set, bool isEnd, int32_t point) noexcept
{
    if (!IsEnvelope(e) || !IsSet(set))
        return;
    const int32_t value = Limit(point, 0, 15) + 1;
    EnvSettings& s = mSettings[e];
    int32_t& stored = s.mMsegLoopPoint[set][isEnd ? 1 : 0];
    if (stored == value)
        return;
    stored = value;
    if (isEnd && set == s.ActiveSet())
        ForEachMseg(e, [&](MsegEnv& env) { env.OnLoopEndChanged(s); });
}

void EnvelopeBank::SetMsegBipolar(int32_t e, bool on) noexcept
{
    if (e >= kPitchEnvelope && e < kEnvCount)
        mSettings[e].mMsegBipolar = on ? 1 : 0;
}

void EnvelopeBank::SetMsegRate(int32_t e, int32_t set, int32_t i, double value, double sampleRate) noexcept
{
    if (!IsEnvelope(e) || !IsSet(set) || i < 0 || i >= 15)
        return;
    mSettings[e].mMsegRate[set][i] = value > 0.0 ? static_cast<float>(1.0 / (value * sampleRate)) : 0.0f;
}

void EnvelopeBank::SetMsegLevel(int32_t e, int32_t set, int32_t i, float level) noexcept
{
    if (!IsEnvelope(e) || !IsSet(set) || i < 0 || i >= 16)
        return;
    EnvSettings& s = mSettings[e];
    s.mMsegLevel[set][i] = Limit(level, 0.0f, 1.0f);
    if (set != s.ActiveSet())
        return;
    // The hold point: the point before the loop end when not looping, or the last point.
    const bool isLoopHold = s.mMsegLoop == 0 && i + 1 == s.mMsegLoopPoint[set][1];
    if (isLoopHold || i + 1 == s.mMsegPointCount[set])
        RefreshEnvelopeSettings(e);
}

void EnvelopeBank::SetMsegCurve(int32_t e, int32_t set, int32_t i, float curve) noexcept
{
    if (!IsEnvelope(e) || !IsSet(set) || i < 0 || i >= 15)
        return;
    // A curvature whose e^x - 1 is 0 would divide by zero in the curve formula: it is a straight line.
    mSettings[e].mMsegCurve[set][i] = std::exp(static_cast<double>(curve)) - 1.0 == 0.0 ? 0.0f : curve;
}

void EnvelopeBank::SwitchEnvelopeMode(int32_t e) noexcept
{
    if (!IsEnvelope(e))
        return;
    const int32_t mode = mSettings[e].mMode;
    ForEachCopy(e, [&](auto& kinds) { kinds.Visit(mode, [](auto& env) { env.Reset(); }); });
}

void EnvelopeBank::RefreshEnvelopeSettings(int32_t e) noexcept
{
    if (!IsEnvelope(e))
        return;
    const EnvSettings& s = mSettings[e];
    ForEachCopy(e, [&](auto& kinds) { kinds.Visit(s.mMode, [&](auto& env) { env.LevelChanged(s); }); });
}

// --- Queries -----------------------------------------------------------------------------------

float EnvelopeBank::EnvelopeOutput(int32_t e, bool& bipolar) const noexcept
{
    e = Clamp(e);
    const EnvSettings& s = mSettings[e];
    const int32_t v = mEngineWide[e].Value(s.mMode);
    if (s.mMode == kEnvMseg)
        bipolar = s.mMsegBipolar != 0;
    else
        bipolar = s.mMode == kEnvClassic && e == kPitchEnvelope;
    if (bipolar || s.mMode == kEnvAdsr)
        return static_cast<float>(v) * (1.0f / 16384.0f) - 1.0f;
    return static_cast<float>(v) * (1.0f / 32768.0f);
}

EnvelopeDisplayState EnvelopeBank::GetEnvelopeDisplayState(const VoiceEnvelopes& voice, int32_t k) const noexcept
{
    k = Limit(k, 0, kEnvOperatorCount - 1);
    const int32_t mode = mSettings[k].mMode;
    const EnvState& env = voice.mOperators[k].mKinds.Live(mode);
    return { mode, env.GetStage(), env.GetPosition() };
}

EnvelopeDisplayState EnvelopeBank::GetEnvelopeDisplayState(const VoiceEnvelopes& voice) const noexcept
{
    const int32_t mode = mSettings[kPitchEnvelope].mMode;
    const EnvState& env = voice.mPitch.Live(mode);
    return { mode, env.GetStage(), env.GetPosition() };
}

EnvelopeDisplayState EnvelopeBank::GetEnvelopeDisplayState(int32_t e) const noexcept
{
    e = Clamp(e);
    const int32_t mode = mSettings[e].mMode;
    const EnvState& env = mEngineWide[e].Live(mode);
    return { mode, env.GetStage(), env.GetPosition() };
}

void EnvelopeBank::RestartSyncedMsegs() noexcept
{
    for (int32_t e = 0; e < kEnvCount; ++e)
    {
        const EnvSettings& s = mSettings[e];
        if (s.mMsegLoop != 0)
            ForEachMseg(e, [&](MsegEnv& env) { env.RestartLoop(s); });
    }
}

// --- Per-voice operations ----------------------------------------------------------------------

int32_t EnvelopeBank::AdvanceOperatorEnvelopes(VoiceEnvelopes& voice, int32_t pitch, float tempoFactor,
                                               int32_t& activityFlags, int32_t* outputs, int32_t stride) noexcept
{
    int32_t stages = 0;
    for (int32_t k = 0; k < kEnvOperatorCount; ++k)
    {
        OperatorEnvelope& op = voice.mOperators[k];
        const EnvSettings& s = mSettings[k];
        op.mKinds.Visit(s.mMode,
                        [&](auto& env)
                        {
                            const double level = op.mLevel;
                            if (level != op.mSmoothedLevel)
                            {
                                double smoothed = op.mSmoothedLevel + (level - op.mSmoothedLevel) * kLevelSmoothing;
                                if (std::fabs(level - smoothed) < kLevelLanding)
                                    smoothed = level;
                                op.mSmoothedLevel = smoothed;
                                env.SetLevelOffset(static_cast<int32_t>(smoothed));
                                env.LevelChanged(s);
                            }
                            else
                            {
                                env.SetLevelOffset(op.mLevel);
                            }
                            // The classic kind's common step has a short way (the same result).
                            if constexpr (std::is_same_v<std::decay_t<decltype(env)>, FenmarAmpEnv>)
                                env.Advance(s, pitch);
                            else
                                env.Process(s, pitch, kRateMulEffective, tempoFactor);
                            stages |= static_cast<int32_t>(env.StageWord() != 0) << k;
                            if (outputs != nullptr)
                                outputs[k * stride] = env.GetValue();
                        });
    }
    if (stages == 0)
        activityFlags &= ~1;
    return stages;
}

void EnvelopeBank::TriggerOperatorEnvelopes(VoiceEnvelopes& voice) noexcept
{
    for (int32_t k = 0; k < kEnvOperatorCount; ++k)
    {
        OperatorEnvelope& op = voice.mOperators[k];
        const EnvSettings& s = mSettings[k];
        op.mKinds.Visit(s.mMode, [&](auto& env) { env.KeyOn(s); });
        op.mSmoothedLevel = op.mLevel;
    }
}

void EnvelopeBank::ReleaseOperatorEnvelopes(VoiceEnvelopes& voice) noexcept
{
    for (int32_t k = 0; k < kEnvOperatorCount; ++k)
    {
        const EnvSettings& s = mSettings[k];
        voice.mOperators[k].mKinds.Visit(s.mMode, [&](auto& env) { env.KeyOff(s); });
    }
}

void EnvelopeBank::OperatorLevelChanged(VoiceEnvelopes& voice, int32_t k) noexcept
{
    if (k < 0 || k >= kEnvOperatorCount)
        return;
    const EnvSettings& s = mSettings[k];
    voice.mOperators[k].mKinds.Visit(s.mMode, [&](auto& env) { env.LevelChanged(s); });
}

void EnvelopeBank::TriggerPitchEnvelope(VoiceEnvelopes& voice) noexcept
{
    const EnvSettings& s = mSettings[kPitchEnvelope];
    voice.mPitch.Visit(s.mMode, [&](auto& env) { env.KeyOn(s); });
}

void EnvelopeBank::ReleasePitchEnvelope(VoiceEnvelopes& voice) noexcept
{
    const EnvSettings& s = mSettings[kPitchEnvelope];
    voice.mPitch.Visit(s.mMode, [&](auto& env) { env.KeyOff(s); });
}

void EnvelopeBank::StepPitchEnvelope(VoiceEnvelopes& voice, int32_t pitch, float tempoFactor) noexcept
{
    const EnvSettings& s = mSettings[kPitchEnvelope];
    voice.mPitch.Visit(s.mMode, [&](auto& env) { env.Process(s, pitch, kRateMulBase, tempoFactor); });
}

void EnvelopeBank::ResetVoiceEnvelopes(VoiceEnvelopes& voice, bool hard) noexcept
{
    const auto reset = [hard](auto& env, const EnvSettings& s, int32_t mode)
    {
        if (hard || mode != kEnvClassic)
        {
            env.Reset();
        }
        else
        {
            // Falls back to its release from where it stands, so the next attack starts there.
            env.KeyOff(s);
            env.KeyOn(s);
            env.KeyOff(s);
        }
    };
    for (int32_t k = 0; k < kEnvOperatorCount; ++k)
    {
        OperatorEnvelope& op = voice.mOperators[k];
        const EnvSettings& s = mSettings[k];
        op.mLevel = 4095;
        op.mSmoothedLevel = 4095.0;
        op.mKinds.Visit(s.mMode, [&](auto& env) { reset(env, s, s.mMode); });
    }
    const EnvSettings& p = mSettings[kPitchEnvelope];
    voice.mPitch.Visit(p.mMode, [&](auto& env) { reset(env, p, p.mMode); });
}

// --- Engine-wide copies ------------------------------------------------------------------------

void EnvelopeBank::TriggerEngineEnvelopes(int32_t count) noexcept
{
    count = Limit(count, 0, kEnvCount);
    for (int32_t e = 0; e < count; ++e)
    {
        const EnvSettings& s = mSettings[e];
        mEngineWide[e].Visit(s.mMode, [&](auto& env) { env.KeyOn(s); });
        mEngineAwake |= 1u << e;
    }
}

void EnvelopeBank::ReleaseEngineEnvelopes() noexcept
{
    for (int32_t e = 0; e < kEnvCount; ++e)
    {
        const EnvSettings& s = mSettings[e];
        mEngineWide[e].Visit(s.mMode, [&](auto& env) { env.KeyOff(s); });
    }
    mEngineAwake = (1u << kEnvCount) - 1;
}

void EnvelopeBank::StepAwakeEngineEnvelopes(int32_t pitch, float tempoFactor) noexcept
{
    // In ascending order, as every copy used to be stepped; the copies do not depend on each other.
    for (uint32_t awake = mEngineAwake; awake != 0; awake &= awake - 1)
    {
        const int32_t e = __builtin_ctz(awake);
        const EnvSettings& s = mSettings[e];
        // Only engine-wide copies are stepped here, and only bank operations change them (each
        // wakes its copy): a copy that rests now keeps resting until then. The classic kind has
        // nothing to do per sample.
        bool resting = true;
        if (s.mMode == kEnvAdsr)
        {
            AdsrPitchEnv& env = mEngineWide[e].mAdsr;
            env.Process(s, pitch, kRateMulBase, tempoFactor);
            resting = env.IsResting();
        }
        else if (s.mMode == kEnvMseg)
        {
            MsegPitchEnv& env = mEngineWide[e].mMseg;
            env.Process(s, pitch, kRateMulBase, tempoFactor);
            resting = env.IsResting();
        }
        if (resting && !mReferenceStepping)
            mEngineAwake &= ~(1u << e);
    }
}

void EnvelopeBank::SetReferenceStepping(bool on) noexcept
{
    mReferenceStepping = on;
    mEngineAwake = (1u << kEnvCount) - 1;
}

void EnvelopeBank::AdvanceClassicEngineEnvelopes(int32_t pitch, float tempoFactor) noexcept
{
    for (int32_t e = 0; e < kEnvCount; ++e)
    {
        const EnvSettings& s = mSettings[e];
        FenmarPitchEnv& env = mEngineWide[e].mClassic;
        // A resting step is the identity.
        if (s.mMode == kEnvClassic && (mReferenceStepping || !env.IsResting()))
            env.Process(s, pitch, kRateMulBase, tempoFactor);
    }
}

void EnvelopeBank::ResetEngineEnvelopes(bool hard) noexcept
{
    for (int32_t e = 0; e < kEnvCount; ++e)
    {
        const int32_t mode = mSettings[e].mMode;
        if (hard || mode != kEnvClassic)
            mEngineWide[e].Visit(mode, [](auto& env) { env.Reset(); });
    }
    mEngineAwake = (1u << kEnvCount) - 1;
}

} // namespace Ostrand::FenmarSynth
