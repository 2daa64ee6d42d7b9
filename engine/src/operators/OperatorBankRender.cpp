// The per-sample half of OperatorBank: operator evaluation, phase stepping, phase presets and the
// frequency query. Kept apart from the setters so the hot path reads as a whole.
#include "operators/OperatorBank.h"

#include "operators/OperatorFilter.h"
#include "operators/OperatorPitch.h"

#include <algorithm>

namespace Ostrand::FenmarSynth
{
namespace
{

/**
 * Magnitude of a sample from its log attenuation z (wave attenuation + 4 * level, in 1/1024
 * octave): the exponential table's mantissa shifted down by the octave, 0 from 0x3C00 on (15
 * octaves down, below the smallest mantissa step). z is never negative here.
 */
inline int32_t Magnitude(const uint16_t* expTable, int32_t z) noexcept
{
    const int32_t mantissa = expTable[(~z) & 0x3FF] | 0x4000;
    return z < 0x3C00 ? mantissa >> (z >> 10) : 0;
}

/** Applies the sign: a negative sample of magnitude m is -(m + 1), the one's complement. */
inline int32_t Signed(int32_t magnitude, int32_t negative) noexcept
{
    return magnitude ^ -negative;
}

} // namespace

OperatorSample OperatorBank::RenderOperators(OperatorVoice& voice, const VoiceEnvelopes& envelopes, int32_t panOffset,
                                             int32_t& activityFlags) noexcept
{
    const uint16_t* const expTable = mExpTable;
    const int32_t carrierAttenuation = mCarrierAttenuation;

    // Per-operator attenuations first: they depend on no other operator, so this part runs as
    // straight-line work (and lines up across voices) ahead of the serial modulation chain.
    std::array<int32_t, kOperatorCount> modulatorLevel; // t, limited to 0..4095
    std::array<int32_t, kOperatorCount> carrierLevel;   // t' without the modulator level offset
    std::array<int32_t, kOperatorCount> stage;
    for (int32_t k = 0; k < kOperatorCount; ++k)
    {
        const OperatorPatch& p = mPatches[k];
        const int32_t base = mEnvelopes.OperatorOutput(envelopes, k) + p.mLevelAttenuation;
        const int32_t am = p.mAmpModSens > 0 ? mAmAttenuation >> (4 - p.mAmpModSens) : 0;
        modulatorLevel[k] = std::clamp((base + mModLevelOffset) / 16384 + am, 0, 4095);
        carrierLevel[k] = std::max(base / 16384 + am, 0);
        stage[k] = mEnvelopes.OperatorStageWord(envelopes, k);
    }

    int32_t sum = 0;
    int32_t previous = 0;
    int32_t activity = 0;
    int64_t left = 0;
    int64_t right = 0;
    std::array<int32_t, 2>& feedback = voice.mFeedback;

    for (int32_t k = kOperatorCount - 1; k >= 0; --k)
    {
        const uint32_t c = mAlgorithm.mControl[k];
        const OperatorPatch& p = mPatches[k];
        VoiceOperator& op = voice.mOperators[k];
        const bool carrier = (c & kAlgCarrier) != 0;

        int32_t carried = sum;
        if ((c & kAlgTakeSum) != 0)
        {
            previous = sum;
            carried = 0;
        }
        if ((c & kAlgNoInput) != 0)
            carried = sum;
        int32_t x = (c & kAlgNoInput) != 0 ? 0 : previous;
        if ((c & kAlgFeedbackIn) != 0)
            x += feedback[0] + feedback[1];
        const int32_t selfDivisor = p.mSelfFeedbackDivisor;
        if (selfDivisor != 0)
            x += op.mSelfFeedback[0] + op.mSelfFeedback[1];

        const bool bypassed = p.mBypass != 0 && p.mMuted == 0;
        int32_t y;
        if (bypassed)
        {
            y = carrier ? static_cast<int32_t>(x * mBypassGain) : x;
        }
        else
        {
            const int32_t w = p.mWave[((x / 2) + static_cast<int32_t>(op.mPhase >> 20)) & 0xFFF];
            const int32_t negative = static_cast<int32_t>((w >> 14) != 0) ^ p.mPolarity;
            const int32_t attenuation = w & 0x3FFF;
            const int32_t raw = Signed(Magnitude(expTable, attenuation + 4 * modulatorLevel[k]), negative);
            op.mSelfFeedback[1] = op.mSelfFeedback[0];
            op.mSelfFeedback[0] = selfDivisor >= 1 ? raw / selfDivisor : 0;
            if (carrier)
            {
                const int32_t level = carrierLevel[k];
                y = level < kCarrierSilentFrom
                        ? Signed(Magnitude(expTable, attenuation + 4 * (level + carrierAttenuation)), negative)
                        : 0;
            }
            else
            {
                y = raw;
            }
        }

        const int32_t filterMode = p.mFilterWord & kFilterModeMask;
        if ((p.mFilterWord & kFilterOnBit) != 0 && filterMode != 0)
        {
            y = OperatorFilter::Process(op, y, filterMode);
            // A ringing filter keeps the voice alive. The marks are set, not added: two ringing
            // carriers would otherwise carry into the modulator bit and cut the voice mid-ring.
            if (y != 0)
                activity |= carrier ? 2 : 4;
        }

        if (carrier)
        {
            const int64_t q = std::clamp(p.mPan + panOffset, 0, 65536);
            left += ((65536 - q) * y) / 32768;
            right += (q * y) / 32768;
            previous = x;
        }
        else
        {
            previous = y;
        }

        if ((c & kAlgFeedbackSource) != 0)
        {
            feedback[1] = feedback[0];
            feedback[0] = mGlobalFeedbackDivisor >= 1 ? y / mGlobalFeedbackDivisor : 0;
        }

        if ((activity & 2) == 0 && stage[k] != 0)
        {
            if (!carrier)
                activity |= 4;
            else if (!bypassed || (activity & 4) != 0)
                activity = 2;
            else
                activity &= ~4;
        }

        sum = carried + ((c & kAlgAddToSum) != 0 ? y : 0);
    }

    if (mAlgorithm.mNoFeedback != 0)
    {
        feedback[1] = feedback[0];
        feedback[0] = 0;
    }
    if ((activity & 2) == 0)
        activityFlags &= ~2;

    OperatorSample out;
    out.mLeft = static_cast<int32_t>(std::clamp<int64_t>(left, -65536, 65535));
    out.mRight = static_cast<int32_t>(std::clamp<int64_t>(right, -65536, 65535));
    return out;
}

void OperatorBank::AdvancePhases(OperatorVoice& voice, int32_t pitchWithEnvelope, int32_t pitchWithoutEnvelope,
                                 int32_t globalPitchMod, int32_t memberPitchMod) const noexcept
{
    const uint16_t* const expTable = mExpTable;
    for (int32_t k = 0; k < kOperatorCount; ++k)
    {
        const OperatorPatch& p = mPatches[k];
        VoiceOperator& op = voice.mOperators[k];
        const int32_t pitch = p.mPitchEnvBypass != 0 ? pitchWithoutEnvelope : pitchWithEnvelope;
        const int32_t word = p.mFrequencyWord;
        const int32_t modulation = (word & 1) != 0 ? globalPitchMod : memberPitchMod;
        const int32_t increment = OperatorPitch::PhaseIncrement(
            expTable, OperatorPitch::OperatorFrequency(word, p.mDetune, pitch) + modulation);
        op.mIncrement = increment;
        op.mPhase += static_cast<uint32_t>(increment);
    }
}

void OperatorBank::ResetOperatorPhases(OperatorVoice& voice, int32_t pitchWithEnvelope,
                                       int32_t globalPitchMod) const noexcept
{
    for (int32_t k = 0; k < kOperatorCount; ++k)
    {
        const OperatorPatch& p = mPatches[k];
        if (p.mKeySync == 0)
            continue;
        const int32_t pitch =
            OperatorPitch::OperatorFrequency(p.mFrequencyWord, p.mDetune, pitchWithEnvelope) + globalPitchMod;
        voice.mOperators[k].mPhase = OperatorPitch::PresetPhase(pitch);
    }
}

void OperatorBank::GetVoiceOperatorFrequencies(const OperatorVoice& voice, const VoiceEnvelopes& envelopes,
                                               int32_t masterTuning, float out[kOperatorCount]) const noexcept
{
    const int32_t pitch = voice.mKeyPitch + 0x4000 - 0x1BA8 + masterTuning;
    for (int32_t k = 0; k < kOperatorCount; ++k)
    {
        const OperatorPatch& p = mPatches[k];
        out[k] = 0.0f;
        if (p.mMuted != 0 || p.mOutputLevel == 0 || mEnvelopes.OperatorStageWord(envelopes, k) == 0)
            continue;
        const int32_t word = p.mFrequencyWord;
        const int32_t f = (word & 1) != 0 ? word : pitch + word;
        const uint32_t increment = static_cast<uint32_t>(OperatorPitch::PhaseIncrement(mExpTable, f));
        out[k] = static_cast<float>(increment / 4294967296.0);
    }
}

} // namespace Ostrand::FenmarSynth
