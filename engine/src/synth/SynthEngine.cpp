// Construction, voice layout, unison, performance controls, voice reset and queries of the
// synth engine. Rendering is in SynthEngineRender.cpp, note handling in SynthEngineNotes.cpp.
#include "synth/SynthEngine.h"

#include "synth/Lanes.h"
#include "synth/PitchBend.h"
#include "synth/Portamento.h"
#include "synth/Unison.h"
#include "synth/VoiceAllocation.h"
#include "tables/ExpTable.h"
#include "tables/WaveTables.h"

#include <algorithm>

namespace Ostrand::FenmarSynth
{

SynthEngine::SynthEngine() noexcept : mLanesAvailable(Lanes::Available())
{
    // The tables are built on first use; build them here, not in the first rendered sample.
    (void)GetExpTable();
    (void)WaveTables::Get(0);
    (void)VoiceLanes::MantissaTable();

    for (int32_t v = 0; v < kVoiceCount; ++v)
    {
        SynthVoice& voice = mVoices[v];
        mEnvelopes.AttachVoice(v, &voice.mEnvelopes);
        mOperators.AttachVoice(v, &voice.mOperators, &voice.mEnvelopes);
    }
    ApplyLayout();
    ResetVoices(false);
}

SynthEngine::~SynthEngine() = default;

// --- Layout ------------------------------------------------------------------------------------

bool SynthEngine::IsMonophonic() const noexcept
{
    return VoiceAllocation::IsMonophonic(mMono != 0, mPolyCount, mUnisonCount);
}

void SynthEngine::ApplyLayout() noexcept
{
    mGroupCount = VoiceAllocation::GroupCount(mMono != 0, mPolyCount, mUnisonCount);
    const int32_t rendered = RenderedVoiceCount();
    mEnvelopes.SetRenderedVoiceCount(rendered);
    mOperators.SetRenderedVoiceCount(rendered);
}

void SynthEngine::RefreshUnisonSteps() noexcept
{
    mUnisonDetuneStep = Unison::DetuneStep(mUnisonDetune, mUnisonCount);
    mUnisonPanStep = Unison::PanStep(mUnisonSpread, mUnisonCount);
}

void SynthEngine::SetMonoMode(bool on) noexcept
{
    SyncVoiceState();
    mMono = on ? 1 : 0;
    ApplyLayout();
    ResetVoices(false);
}

void SynthEngine::SetPolyphony(int32_t count) noexcept
{
    count = std::clamp(count, 1, kVoiceCount);
    if (count == mPolyCount)
        return;
    SyncVoiceState();
    mPolyCount = count;
    ApplyLayout();
    if (mMono == 0)
        ResetVoices(false);
}

void SynthEngine::SetUnisonCount(int32_t count) noexcept
{
    count = std::clamp(count, 1, kVoiceCount);
    if (count == mUnisonCount)
        return;
    SyncVoiceState();
    const int32_t previous = mUnisonCount;
    const bool wasMonophonic = IsMonophonic();
    mUnisonCount = count;
    RefreshUnisonSteps();
    mUnisonGainCorrection = Unison::GainCorrection(count);
    mOperators.SetUnisonGainCorrection(mUnisonGainCorrection);
    ApplyLayout();
    if (!IsMonophonic())
    {
        ResetVoices(false);
        return;
    }
    // A monophonic stack that sounds grows or shrinks under the playing note. A note held only by
    // the sustain pedal (its release deferred) counts as playing.
    if (wasMonophonic && (mMonoHeldCount > 0 || mDeferredRelease != 0))
        ResizeMonophonicStack(previous, count);
}

void SynthEngine::SetUnisonDetune(float octaves) noexcept
{
    SyncVoiceState();
    mUnisonDetune = octaves;
    RefreshUnisonSteps();
}

void SynthEngine::SetUnisonDetuneSmoothed(float spread) noexcept
{
    mUnisonSpread = spread;
    mUnisonPanStep = Unison::PanStep(mUnisonSpread, mUnisonCount);
}

// --- Performance controls ----------------------------------------------------------------------

void SynthEngine::SetPitchBend(int32_t v) noexcept
{
    mPitchBend = static_cast<int16_t>(PitchBend::Value(v, mBendRange, mBendStep));
}

void SynthEngine::SetPortaTime(int32_t v) noexcept
{
    mPortaRate = Portamento::RateFor(v);
}

void SynthEngine::SetDacMode(bool on) noexcept
{
    const uint8_t value = on ? 1 : 0;
    if (value == mDacMode)
        return;
    mDacMode = value;
    mPlanStale = true;
    const int32_t rendered = RenderedVoiceCount();
    for (int32_t v = 0; v < rendered; ++v)
        mOperators.UpdateOperatorLevels(mVoices[v].mOperators, mVoices[v].mEnvelopes);
}

// --- Reset -------------------------------------------------------------------------------------

void SynthEngine::ResetVoices(bool hard) noexcept
{
    SyncVoiceState();
    for (SynthVoice& voice : mVoices)
    {
        OperatorBank::ResetVoiceOperators(voice.mOperators);
        mEnvelopes.ResetVoiceEnvelopes(voice.mEnvelopes, hard);
        voice.mActivity = 0;
        voice.mKeyState = kKeyFree;
        voice.mNote = 0;
        voice.mPortaCurrent = VoicePitch::kRestPitch;
        voice.mPortaTarget = VoicePitch::kRestPitch;
        voice.mGlissando = VoicePitch::kRestPitch;
    }
    mActiveVoices = 0;
    mEnvelopes.ResetEngineEnvelopes(hard);
    mMonoHeldCount = 0;
    mPriorityHigh = 0;
    mLastNote = 0;
}

// --- Queries -----------------------------------------------------------------------------------

int32_t SynthEngine::HeldRecordCount() const noexcept
{
    int32_t count = 0;
    for (const SynthVoice& voice : mVoices)
        count += voice.mKeyState != kKeyFree ? 1 : 0;
    return count;
}

int32_t SynthEngine::ScopeVoice() const noexcept
{
    if (IsMonophonic())
        return mVoices[0].mKeyState != kKeyFree ? 0 : -1;
    // Only a group's first voice carries its key state, so the groups are searched, not the
    // first polyCount records (which would miss every group but the first in a unison layout).
    int32_t found = -1;
    for (int32_t g = 0; g < mGroupCount; ++g)
    {
        const int32_t v = FirstVoice(g);
        if (mVoices[v].mKeyState == kKeyFree)
            continue;
        if (found < 0 || mVoices[v].mNote < mVoices[found].mNote)
            found = v;
    }
    return found;
}

void SynthEngine::GetVoiceOperatorFrequencies(int32_t voice, float out[kOperatorCount]) const noexcept
{
    const SynthVoice& v = Voice(voice);
    mOperators.GetVoiceOperatorFrequencies(v.mOperators, v.mEnvelopes, mMasterTuning, out);
}

float SynthEngine::KeyFollowValue(int32_t note) noexcept
{
    return VoicePitch::KeyFollowValue(note);
}

int32_t SynthEngine::RetuningOfKey(int32_t key) const noexcept
{
    return mTuning.NoteRetuningPitch(key);
}

} // namespace Ostrand::FenmarSynth
