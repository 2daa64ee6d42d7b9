#include "operators/OperatorBank.h"

#include "operators/OperatorConversions.h"
#include "operators/OperatorFilter.h"
#include "operators/OperatorPitch.h"
#include "tables/CarrierGain.h"
#include "tables/CoarseTable.h"
#include "tables/ExpTable.h"
#include "tables/OutputLevelTable.h"

#include <algorithm>
#include <cmath>

namespace Ostrand::FenmarSynth
{

OperatorBank::OperatorBank(EnvelopeBank& envelopes) noexcept : mEnvelopes(envelopes), mExpTable(GetExpTable().data())
{
    RefreshCarrierGain();
}

// --- Voices ------------------------------------------------------------------------------------

void OperatorBank::AttachVoice(int32_t index, OperatorVoice* voice, VoiceEnvelopes* envelopes) noexcept
{
    if (index < 0 || index >= kMaxVoices)
        return;
    mVoices[index] = voice;
    mVoiceEnvelopes[index] = envelopes;
}

void OperatorBank::SetRenderedVoiceCount(int32_t count) noexcept
{
    mRenderedCount = std::clamp(count, 0, kMaxVoices);
}

void OperatorBank::UpdateLevelInRenderedVoices(int32_t k) noexcept
{
    for (int32_t v = 0; v < mRenderedCount; ++v)
    {
        if (mVoices[v] != nullptr && mVoiceEnvelopes[v] != nullptr)
            UpdateOperatorLevel(*mVoices[v], *mVoiceEnvelopes[v], k);
    }
}

void OperatorBank::UpdateFilterInRenderedVoices(int32_t k) noexcept
{
    const OperatorPatch& p = mPatches[k];
    for (int32_t v = 0; v < mRenderedCount; ++v)
    {
        if (mVoices[v] == nullptr)
            continue;
        OperatorVoice& voice = *mVoices[v];
        OperatorFilter::SetCoefficients(voice.mOperators[k], p.mFilterCutoff, p.mFilterQ, p.mFilterKeyFollow != 0,
                                        voice.mFilterKey);
    }
    mFilterChanges |= kFilterCoefficientsChanged;
}

// --- Operator setters --------------------------------------------------------------------------

void OperatorBank::SetOperatorOn(int32_t k, bool off) noexcept
{
    if (!IsOperator(k))
        return;
    SetPlanField(mPatches[k].mMuted, off ? 1 : 0);
    UpdateLevelInRenderedVoices(k);
}

void OperatorBank::SetOscBypass(int32_t k, bool on) noexcept
{
    if (IsOperator(k))
        SetPlanField(mPatches[k].mBypass, on ? 1 : 0);
}

void OperatorBank::SetOscPolarity(int32_t k, bool on) noexcept
{
    if (IsOperator(k))
        SetPlanField(mPatches[k].mPolarity, on ? 1 : 0);
}

void OperatorBank::SetOscRetrig(int32_t k, bool on) noexcept
{
    if (IsOperator(k))
        mPatches[k].mKeySync = on ? 1 : 0;
}

void OperatorBank::SetPitchEnvBypass(int32_t k, bool on) noexcept
{
    if (!IsOperator(k) || mPatches[k].mPitchEnvBypass == (on ? 1 : 0))
        return;
    mPatches[k].mPitchEnvBypass = on ? 1 : 0;
    ++mPitchGeneration;
}

void OperatorBank::SetAmpModSens(int32_t k, int32_t sens) noexcept
{
    if (IsOperator(k))
        SetPlanField(mPatches[k].mAmpModSens, std::clamp(sens, 0, 3));
}

void OperatorBank::SetOscWave(int32_t k, const uint16_t* table) noexcept
{
    if (IsOperator(k))
        SetPlanField(mPatches[k].mWave, table != nullptr ? table : WaveTables::Get(0));
}

void OperatorBank::RefreshFrequencyWord(int32_t k) noexcept
{
    const int32_t word = OperatorPitch::FrequencyWord(mPatches[k]);
    if (word != mPatches[k].mFrequencyWord)
    {
        mPatches[k].mFrequencyWord = word;
        ++mPitchGeneration;
    }
}

void OperatorBank::SetOscFixedMode(int32_t k, bool on) noexcept
{
    if (!IsOperator(k))
        return;
    mPatches[k].mFixedMode = on ? 1 : 0;
    RefreshFrequencyWord(k);
}

void OperatorBank::SetFreqCoarse(int32_t k, int32_t index) noexcept
{
    if (!IsOperator(k))
        return;
    mPatches[k].mCoarseWord = CoarseTable[std::clamp(index, 0, static_cast<int32_t>(CoarseTable.size()) - 1)];
    if (mPatches[k].mFixedMode == 0)
        RefreshFrequencyWord(k);
}

void OperatorBank::SetFreqFine(int32_t k, double v) noexcept
{
    if (!IsOperator(k))
        return;
    mPatches[k].mFineWord = OperatorConversions::FineWord(v);
    if (mPatches[k].mFixedMode == 0)
        RefreshFrequencyWord(k);
}

void OperatorBank::SetFreqFixed(int32_t k, double hz) noexcept
{
    if (!IsOperator(k))
        return;
    mPatches[k].mFixedWord = OperatorPitch::FixedWordFromHz(hz);
    if (mPatches[k].mFixedMode != 0)
        RefreshFrequencyWord(k);
}

void OperatorBank::SetOperatorPitchOffset(int32_t k, double v) noexcept
{
    if (!IsOperator(k))
        return;
    mPatches[k].mFrequencyOffset = OperatorConversions::PitchOffsetWord(v);
    if (mPatches[k].mFixedMode == 0)
        RefreshFrequencyWord(k);
}

void OperatorBank::SetDetune(int32_t k, int32_t v) noexcept
{
    if (!IsOperator(k))
        return;
    const int32_t word = OperatorConversions::DetuneWord(std::clamp(v, -15, 15));
    if (word != mPatches[k].mDetune)
    {
        mPatches[k].mDetune = word;
        ++mPitchGeneration;
    }
}

void OperatorBank::SetOpFilterOn(int32_t k, bool on) noexcept
{
    if (!IsOperator(k))
        return;
    int32_t& word = mPatches[k].mFilterWord;
    const bool wasOn = (word & kFilterOnBit) != 0;
    SetPlanField(word, on ? (word | kFilterOnBit) : (word & ~kFilterOnBit));
    if (on && !wasOn)
    {
        for (OperatorVoice* voice : mVoices)
        {
            if (voice != nullptr)
                OperatorFilter::Clear(voice->mOperators[k]);
        }
        mFilterChanges |= 1u << k;
    }
}

void OperatorBank::SetOpFilterMode(int32_t k, int32_t mode) noexcept
{
    if (!IsOperator(k))
        return;
    int32_t& word = mPatches[k].mFilterWord;
    SetPlanField(word, (std::clamp(mode, 0, 2) + 1) | (word & kFilterOnBit));
}

void OperatorBank::SetOpFilterCutoff(int32_t k, float hz) noexcept
{
    if (!IsOperator(k) || mPatches[k].mFilterCutoff == hz)
        return;
    mPatches[k].mFilterCutoff = hz;
    UpdateFilterInRenderedVoices(k);
}

void OperatorBank::SetOpFilterKeyFollow(int32_t k, bool on) noexcept
{
    const uint8_t value = on ? 1 : 0;
    if (!IsOperator(k) || mPatches[k].mFilterKeyFollow == value)
        return;
    mPatches[k].mFilterKeyFollow = value;
    UpdateFilterInRenderedVoices(k);
}

void OperatorBank::SetOpFilterQ(int32_t k, float q) noexcept
{
    if (!IsOperator(k) || mPatches[k].mFilterQ == q)
        return;
    mPatches[k].mFilterQ = q;
    const double r = 1.0 / static_cast<double>(q);
    for (int32_t v = 0; v < mRenderedCount; ++v)
    {
        if (mVoices[v] == nullptr)
            continue;
        VoiceOperator& op = mVoices[v]->mOperators[k];
        op.mFilterR = r;
        op.mFilterG = OperatorFilter::GainCoefficient(op.mFilterH, r);
    }
    mFilterChanges |= kFilterCoefficientsChanged;
}

void OperatorBank::RebuildClassicTable(int32_t k) noexcept
{
    OperatorPatch& p = mPatches[k];
    p.mLevelScaleTable[kLevelScaleClassic] =
        LevelScaling::BuildClassic(p.mLevelScaleBreakPoint, p.mLevelScaleDepth[0], p.mLevelScaleDepth[1],
                                   p.mLevelScaleCurve[0], p.mLevelScaleCurve[1]);
    if (p.mLevelScaleMode == kLevelScaleClassic)
        UpdateLevelInRenderedVoices(k);
}

void OperatorBank::SetLevelScaleBreakPoint(int32_t k, int32_t breakPoint) noexcept
{
    if (!IsOperator(k))
        return;
    breakPoint = std::clamp(breakPoint, 0, 99);
    if (mPatches[k].mLevelScaleBreakPoint == breakPoint)
        return;
    mPatches[k].mLevelScaleBreakPoint = breakPoint;
    RebuildClassicTable(k);
}

void OperatorBank::SetLevelScaleDepth(int32_t k, int32_t side, int32_t depth) noexcept
{
    if (!IsOperator(k) || side < 0 || side > 1)
        return;
    depth = std::clamp(depth, 0, 99);
    if (mPatches[k].mLevelScaleDepth[side] == depth)
        return;
    mPatches[k].mLevelScaleDepth[side] = depth;
    RebuildClassicTable(k);
}

void OperatorBank::SetLevelScaleCurve(int32_t k, int32_t side, int32_t curve) noexcept
{
    if (!IsOperator(k) || side < 0 || side > 1)
        return;
    curve = std::clamp(curve, 0, 3);
    if (mPatches[k].mLevelScaleCurve[side] == curve)
        return;
    mPatches[k].mLevelScaleCurve[side] = curve;
    RebuildClassicTable(k);
}

void OperatorBank::SetLevelScaleData(int32_t k, const LevelScaleCurveData& data) noexcept
{
    if (!IsOperator(k))
        return;
    mPatches[k].mLevelScaleTable[kLevelScaleCurve] = LevelScaling::BuildCurve(data);
    if (mPatches[k].mLevelScaleMode == kLevelScaleCurve)
        UpdateLevelInRenderedVoices(k);
}

void OperatorBank::SetLevelScaleDataBlock(int32_t k, const uint8_t* block) noexcept
{
    if (block != nullptr)
        SetLevelScaleData(k, LevelScaling::Parse(block));
}

void OperatorBank::SetLevelScaleMode(int32_t k, int32_t mode) noexcept
{
    if (!IsOperator(k))
        return;
    mode = mode == kLevelScaleCurve ? kLevelScaleCurve : kLevelScaleClassic;
    if (mPatches[k].mLevelScaleMode == mode)
        return;
    mPatches[k].mLevelScaleMode = mode;
    UpdateLevelInRenderedVoices(k);
}

void OperatorBank::SetOutputLevel(int32_t k, int32_t level) noexcept
{
    if (!IsOperator(k))
        return;
    mPatches[k].mOutputLevel = std::clamp(level, 0, 99);
    UpdateLevelInRenderedVoices(k);
}

void OperatorBank::SetVelocitySens(int32_t k, int32_t sens) noexcept
{
    if (IsOperator(k))
        mPatches[k].mVelocitySensWord = OperatorConversions::VelocitySensWord(std::clamp(sens, 0, 7));
}

void OperatorBank::SetOperatorFeedback(int32_t k, float x) noexcept
{
    if (IsOperator(k))
        SetPlanField(mPatches[k].mSelfFeedbackDivisor, OperatorConversions::FeedbackDivisor(x));
}

void OperatorBank::SetOperatorGain(int32_t k, double gain) noexcept
{
    if (IsOperator(k))
        SetPlanField(mPatches[k].mLevelAttenuation, OperatorConversions::GainAttenuation(gain));
}

void OperatorBank::SetCarrierPan(int32_t k, double pan) noexcept
{
    if (IsOperator(k))
        SetPlanField(mPatches[k].mPan, OperatorConversions::PanWord(pan));
}

// --- Engine-wide setters -----------------------------------------------------------------------

void OperatorBank::FeedbackScale(float x) noexcept
{
    SetPlanField(mGlobalFeedbackDivisor, OperatorConversions::FeedbackDivisor(x));
}

void OperatorBank::SetModLevel(double x) noexcept
{
    SetPlanField(mModLevelOffset, OperatorConversions::ModLevelOffset(x));
}

void OperatorBank::SetAlgorithmMatrix(const AlgorithmRows& rows) noexcept
{
    mAlgorithm = AlgorithmCompiler::Compile(rows);
    RefreshCarrierGain();
    ++mPlanGeneration;
}

void OperatorBank::SetUnisonGainCorrection(int32_t correction) noexcept
{
    mUnisonGainCorrection = correction;
    RefreshCarrierGain();
    ++mPlanGeneration;
}

void OperatorBank::RefreshCarrierGain() noexcept
{
    mCarrierAttenuation = mUnisonGainCorrection + CarrierGain[std::min<int32_t>(mAlgorithm.mCarrierCountMinusOne, 5)];
    mBypassGain = mCarrierAttenuation == 0 ? 1.0 : std::exp2(-mCarrierAttenuation / 256.0);
}

// --- Queries -----------------------------------------------------------------------------------

float OperatorBank::LevelScalingValue(int32_t k, int32_t key) const noexcept
{
    const OperatorPatch& p = mPatches[ClampOperator(k)];
    const int32_t mode = p.mLevelScaleMode == kLevelScaleCurve ? kLevelScaleCurve : kLevelScaleClassic;
    return -static_cast<float>(p.mLevelScaleTable[mode][std::clamp(key, 0, kLevelScaleKeys - 1)]) / 128.0f;
}

// --- Per-voice operations ----------------------------------------------------------------------

void OperatorBank::UpdateOperatorLevel(const OperatorVoice& voice, VoiceEnvelopes& envelopes, int32_t k) noexcept
{
    if (!IsOperator(k))
        return;
    const OperatorPatch& p = mPatches[k];
    int32_t level = 4095;
    if (p.mMuted == 0)
    {
        const int32_t mode = p.mLevelScaleMode == kLevelScaleCurve ? kLevelScaleCurve : kLevelScaleClassic;
        const int32_t key = LevelScaling::KeyIndex(mode, voice.mKeyPitch);
        int32_t l = OutputLevelTable[std::clamp(p.mOutputLevel, 0, 99)] + p.mLevelScaleTable[mode][key];
        l = std::max(std::min(l, 127), 0);
        const int32_t velocityScale = p.mVelocitySensWord & 0xFF;
        const int32_t velocityBase = (p.mVelocitySensWord >> 8) & 0xFF;
        const int32_t t = ((velocityScale * voice.mVelocityWord) >> 8) + velocityBase + 2 * l;
        level = t >= 255 ? 4095 : (t < 4 ? 64 : 16 * t);
    }
    envelopes.mOperators[k].mLevel = level;
    mEnvelopes.OperatorLevelChanged(envelopes, k);
}

void OperatorBank::UpdateOperatorLevels(const OperatorVoice& voice, VoiceEnvelopes& envelopes) noexcept
{
    for (int32_t k = 0; k < kOperatorCount; ++k)
        UpdateOperatorLevel(voice, envelopes, k);
}

void OperatorBank::UpdateFilterKeyTracking(OperatorVoice& voice, int32_t key) noexcept
{
    voice.mFilterKey = key;
    for (int32_t k = 0; k < kOperatorCount; ++k)
    {
        const OperatorPatch& p = mPatches[k];
        OperatorFilter::SetCoefficients(voice.mOperators[k], p.mFilterCutoff, p.mFilterQ, p.mFilterKeyFollow != 0, key);
    }
    mFilterChanges |= kFilterCoefficientsChanged;
}

void OperatorBank::ResetVoiceOperators(OperatorVoice& voice) noexcept
{
    for (VoiceOperator& op : voice.mOperators)
        OperatorFilter::Clear(op);
}

} // namespace Ostrand::FenmarSynth
