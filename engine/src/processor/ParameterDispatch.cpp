// Parameter dispatch, part 1: the index ranges and the engine-wide parameters.
#include "fenmarProcessor.h"

#include "ParamDecoding.h"

namespace Ostrand::FenmarSynth
{

namespace
{
constexpr uint32_t kSeqBypass = 1565;
constexpr uint32_t kArpOctave = 1675;
constexpr uint32_t kKeyTranspose = 1676;
constexpr uint32_t kDacMode = 1688;
constexpr uint32_t kFxMode = 1689;
constexpr uint32_t kMasterVol = 1944;

/** NumPoly and NumUnison: int(32v) + 1, at most 32. */
int32_t VoiceCount(float v) noexcept
{
    const int32_t k = static_cast<int32_t>(32.0f * v) + 1;
    return k < 32 ? k : 32;
}
} // namespace

bool fenmarProcessor::ApplyParameter(uint32_t index, float v) noexcept
{
    if (index >= Table::kValueCount)
    {
        return false;
    }
    if (index == Table::kFeedback)
    {
        mSynth.Operators().FeedbackScale(7.0f * v);
    }
    else if (index < Table::kLfo1PmDepth)
    {
        const uint32_t local = index - Table::kLfoFirst;
        ApplyLfoParameter(int32_t(local / Table::kLfoSize), local % Table::kLfoSize, v);
    }
    else if (index == Table::kLfo1PmDepth)
    {
        mSynth.Lfos().SetLfoPitchModDepth(Steps(v, 100));
    }
    else if (index == Table::kLfo1AmDepth)
    {
        mSynth.Lfos().SetLfoAmpModDepth(Steps(v, 100));
    }
    else if (index == Table::kPitchModSens)
    {
        mSynth.Lfos().SetPitchModSens(Steps(v, 8));
    }
    else if (index < Table::kPitchEnvAmount)
    {
        const uint32_t local = index - Table::kOperatorFirst;
        ApplyOperatorParameter(int32_t(local / Table::kOperatorSize), local % Table::kOperatorSize, v);
    }
    else if (index == Table::kPitchEnvAmount)
    {
        mSynth.SetPitchEnvAmount(v);
    }
    else if (index < Table::kModSourceFirst)
    {
        const uint32_t local = index - Table::kPitchEnvelopeFirst;
        ApplyEnvelopeParameter(int32_t(6 + local / Table::kEnvelopeSize), local % Table::kEnvelopeSize, v);
    }
    else if (index >= Table::kModDestFirst && index < Table::kModDestFirst + Table::kModSlotCount)
    {
        // A slot leaving its destination gives that destination its unmodulated value back.
        const int32_t before = Steps(mValues[index], 154);
        const int32_t after = Steps(v, 154);
        if (before != after && before != 0)
        {
            mMatrix.RestoreDestination(before);
        }
    }
    else if (index < Table::kModLevel)
    {
        // "ModSource" and "ModAmount": read by the matrix at each evaluation.
    }
    else if (index == Table::kModLevel)
    {
        float u = v - 0.5f + mMatrix.ModLevelMemory();
        u = u < 0.0f ? 0.0f : (u > 1.0f ? 1.0f : u);
        mModLevel.SetTarget(2.0 * u - 1.0);
    }
    else if (index >= kSeqBypass && index <= kArpOctave)
    {
        ApplySequencerParameter(index, v);
    }
    else if (index >= kKeyTranspose && index <= kDacMode)
    {
        ApplyPerformanceParameter(index, v);
    }
    else if (index >= kFxMode && index <= kMasterVol)
    {
        mRack->SetParameter(index, v);
    }
    else
    {
        ApplyPerformanceParameter(index, v);
    }
    return true;
}

void fenmarProcessor::ApplyPerformanceParameter(uint32_t index, float v) noexcept
{
    // clang-format off
    switch (index)
    {
    case 1676: mSynth.SetKeyTranspose(Steps(v, 49)); break;
    case 1677: mSynth.SetMasterTuning(Steps(v, 128) * 4); break;
    case 1678:
        mSynth.SetMonoMode(Switch(v));
        // The portamento switch follows the stored switch of the mode just entered.
        mSynth.SetPortaMode(Switch(mValues[Switch(v) ? 1684 : 1685]));
        break;
    case 1679: mSynth.SetPolyphony(VoiceCount(v)); break;
    case 1680: mSynth.SetUnisonCount(VoiceCount(v)); break;
    case 1681:
        mSynth.SetUnisonDetune(0.0275f * v);
        mUnisonDetune.SetTarget(v);
        break;
    case 1682: mSynth.SetBendRange(Steps(v, 25)); break;
    case 1683: mSynth.SetBendStep(Steps(v, 25)); break;
    case 1684:
    case 1685:
    {
        const bool monophonic = mSynth.MonoMode() || mSynth.PolyCount() == 1 || mSynth.UnisonCount() > 16;
        if (monophonic == (index == 1684))
        {
            mSynth.SetPortaMode(Switch(v));
        }
        break;
    }
    case 1686: mSynth.SetGlissando(Switch(v)); break;
    case 1687: mSynth.SetPortaTime(Steps(v, 100)); break;
    case 1688: mSynth.SetDacMode(Switch(v)); break;
    case 1946: mSynth.SetVelocityRange(Switch(v)); break;
    case 1948: mSynth.SetPitchBend(Steps(v, 128)); break;
    case 1951: mArpeggiator.SetSustainPedal(v, mSeams); break;
    case 1952: mSynth.SetPortaPedal(Switch(v) ? 127 : 0); break;
    case 1953: // "PresetLoading"
    case 1954: // "Panic"
        if (Switch(v))
        {
            Panic();
            AllNotesOff();
        }
        break;
    case Table::kAllNotesOff: AllNotesOff(); break;
    default:
        // Pedals, wheels and macros are modulation sources; "MTS_HasMaster" and
        // "MTS_Retuning_Mode" are only stored.
        break;
    }
    // clang-format on
}

void fenmarProcessor::ApplySequencerParameter(uint32_t index, float v) noexcept
{
    if (index >= Table::kSeqValueFirst && index < Table::kSeqState)
    {
        const uint32_t local = index - Table::kSeqValueFirst;
        const int32_t step = int32_t(local % Table::kSeqStepCount);
        if (local < Table::kSeqStepCount)
            mSequencer.SetStepValue(step, v);
        else if (local < 2 * Table::kSeqStepCount)
            mSequencer.SetStepRamp(step, v);
        else
            mSequencer.SetStepGate(step, v);
        return;
    }
    // clang-format off
    switch (index)
    {
    case 1565: mSequencer.SetBypass(v); break;
    case 1566: mSequencer.SetSync(v); break;
    case 1567: mSequencer.SetRate(v); break;
    case 1568: mSequencer.SetRatio(v); break;
    case 1569: mSequencer.SetMode(v); break;
    case 1570: mSequencer.SetFreeRun(v); break;
    case 1571: mSequencer.SetSteps(v); break;
    case 1669: mArpeggiator.SetOn(v, mSeams, mMidiOut); break;
    case 1670: mArpeggiator.SetHold(v); break;
    case 1671: mArpeggiator.SetSync(v); break;
    case 1672: mArpeggiator.SetRate(v); break;
    case 1673: mArpeggiator.SetRatio(v); break;
    case 1674: mArpeggiator.SetMode(v); break;
    case 1675: mArpeggiator.SetOctave(v); break;
    default: break; // "SeqState" is written by the display update
    }
    // clang-format on
}

} // namespace Ostrand::FenmarSynth
