// Note handling of the synth engine: the held-note ring, velocity, polyphonic group allocation,
// monophonic priority, portamento set-up, the pedals, engine-wide envelope triggers,
// transposition and live resizing of a monophonic unison stack.
#include "synth/SynthEngine.h"

#include "synth/Portamento.h"
#include "synth/Velocity.h"
#include "synth/VoiceAllocation.h"

#include <algorithm>

namespace Ostrand::FenmarSynth
{

// --- Note on -----------------------------------------------------------------------------------

int32_t SynthEngine::NoteOn(int32_t note, int32_t velocity, bool forceTable) noexcept
{
    note = std::clamp(note, 0, 127);
    if (mTuning.ShouldFilterNote(note))
        return -1;
    SyncVoiceState();
    const int32_t attenuation = Velocity::Attenuation(velocity, mVelocityRange != 0, forceTable);
    if (!mHeldNotes.Enter(note))
        return -1;
    const int32_t key = VoicePitch::KeyNumber(note, mKeyTranspose);
    const int32_t keyPitch = VoicePitch::KeyPitch(key);
    const int32_t retuning = RetuningOfKey(key);
    if (IsMonophonic())
        return MonoNoteOn(note, key, keyPitch, retuning, attenuation);
    return PolyNoteOn(note, key, keyPitch, retuning, attenuation);
}

int32_t SynthEngine::PolyNoteOn(int32_t note, int32_t key, int32_t keyPitch, int32_t retuning,
                                int32_t attenuation) noexcept
{
    // Released groups that still sound, and groups held only by the pedal, are taken over.
    const int32_t group = VoiceAllocation::AllocateGroup(
        mGroupCount, mNextGroup, [this](int32_t g) { return (mVoices[FirstVoice(g)].mKeyState & kKeyDown) == 0; });
    if (group < 0)
        return -1; // the ring entry stays marked, as the key is still down
    const int32_t first = FirstVoice(group);
    const int32_t end = first + mUnisonCount;

    for (int32_t v = first; v < end; ++v)
        mEnvelopes.ReleaseOperatorEnvelopes(mVoices[v].mEnvelopes);

    // Glide set-up.
    if (mPortaPedal == 0 || mPortaRate >= Portamento::kNoGlide)
    {
        mLastPlayedPitch = keyPitch;
        for (int32_t v = first; v < end; ++v)
        {
            SynthVoice& voice = mVoices[v];
            voice.mPortaCurrent = voice.mPortaTarget = voice.mGlissando = keyPitch;
            voice.mRetuning = retuning;
            UpdateVoicePitch(voice, keyPitch, 0);
        }
    }
    else if (mPortaMode == 0)
    {
        // Glide from the last played note; the glide starts at each voice's next control tick.
        const int32_t from = mLastPlayedPitch;
        mLastPlayedPitch = keyPitch;
        for (int32_t v = first; v < end; ++v)
        {
            SynthVoice& voice = mVoices[v];
            voice.mPortaCurrent = voice.mGlissando = from;
            voice.mPortaTarget = keyPitch;
            voice.mRetuning = retuning;
            UpdateVoicePitch(voice, keyPitch, 0);
        }
    }
    else
    {
        // Every group not held glides toward the new note from wherever it is.
        for (int32_t g = 0; g < mGroupCount; ++g)
        {
            const int32_t f = FirstVoice(g);
            if ((mVoices[f].mKeyState & kKeyDown) != 0)
                continue;
            for (int32_t v = f; v < f + mUnisonCount; ++v)
            {
                mVoices[v].mPortaTarget = keyPitch;
                mVoices[v].mRetuning = retuning;
            }
        }
    }

    mVoices[first].mKeyState = kKeyDown;
    mVoices[first].mNote = note;
    mLfos.NoteStart();

    const int32_t velocityWord = Velocity::Word(attenuation);
    for (int32_t v = first; v < end; ++v)
    {
        SynthVoice& voice = mVoices[v];
        mEnvelopes.TriggerPitchEnvelope(voice.mEnvelopes);
        SetVoicePitchAndVelocity(voice, keyPitch, velocityWord);
        ResetOperatorPhases(voice);
        mOperators.UpdateFilterKeyTracking(voice.mOperators, key);
        mEnvelopes.TriggerOperatorEnvelopes(voice.mEnvelopes);
        voice.mActivity = kVoiceStarted;
        mActiveVoices |= 1u << v;
    }
    TriggerGlobalEnvelopes(first);
    return first;
}

int32_t SynthEngine::MonoNoteOn(int32_t note, int32_t key, int32_t keyPitch, int32_t retuning,
                                int32_t attenuation) noexcept
{
    const bool deferred = mDeferredRelease != 0;
    mDeferredRelease = 0;
    if (mMonoHeldCount >= kVoiceCount)
        return -1;

    // The key states and notes of all 32 records form the list of held notes.
    SynthVoice* record = nullptr;
    for (SynthVoice& voice : mVoices)
    {
        if (voice.mKeyState == kKeyFree)
        {
            record = &voice;
            break;
        }
    }
    if (record == nullptr)
        return -1;
    record->mKeyState = kKeyDown;
    record->mNote = note;
    const int32_t heldBefore = mMonoHeldCount++;

    if (heldBefore > 0)
    {
        if (heldBefore == 1)
        {
            mPriorityHigh = note >= mLastNote ? 1 : 0;
        }
        else if (mPriorityHigh != 0 ? note < mLastNote : note >= mLastNote)
        {
            return -1; // the wrong side of the priority: listed, but not played
        }
        mLastNote = note;
        MoveGroupToKey(0, key);
        return 0;
    }

    mLfos.NoteStart();
    mLastNote = note;
    const int32_t velocityWord = Velocity::Word(attenuation);
    for (int32_t v = 0; v < mUnisonCount; ++v)
        StartVoice(mVoices[v], key, keyPitch, retuning, velocityWord, !deferred);
    TriggerGlobalEnvelopes(0);
    return 0;
}

void SynthEngine::StartVoice(SynthVoice& voice, int32_t key, int32_t pitch, int32_t retuning, int32_t velocityWord,
                             bool resetPhases) noexcept
{
    mEnvelopes.ReleaseOperatorEnvelopes(voice.mEnvelopes);
    if (mPortaRate < Portamento::kNoGlide && mPortaMode != 0 && mPortaPedal != 0)
        voice.mPortaTarget = pitch;
    else
        voice.mPortaCurrent = voice.mPortaTarget = voice.mGlissando = pitch;
    voice.mRetuning = retuning;
    mEnvelopes.TriggerPitchEnvelope(voice.mEnvelopes);
    SetVoicePitchAndVelocity(voice, pitch, velocityWord);
    if (resetPhases)
        ResetOperatorPhases(voice);
    mOperators.UpdateFilterKeyTracking(voice.mOperators, key);
    mEnvelopes.TriggerOperatorEnvelopes(voice.mEnvelopes);
    voice.mActivity = kVoiceStarted;
    mActiveVoices |= 1u << (&voice - mVoices.data());
}

void SynthEngine::SetVoicePitchAndVelocity(SynthVoice& voice, int32_t pitch, int32_t velocityWord) noexcept
{
    voice.mOperators.mKeyPitch = pitch;
    voice.mOperators.mVelocityWord = velocityWord;
    mOperators.UpdateOperatorLevels(voice.mOperators, voice.mEnvelopes);
    const bool glides = mPortaRate < Portamento::kNoGlide && mPortaPedal != 0 && (!IsMonophonic() || mPortaMode != 0);
    if (!glides)
        UpdateVoicePitch(voice, pitch, 0);
}

void SynthEngine::ResetOperatorPhases(SynthVoice& voice) noexcept
{
    mOperators.ResetOperatorPhases(voice.mOperators, voice.mPitchWithEnvelope, mGlobalPitchMod);
}

void SynthEngine::MoveGroupToKey(int32_t group, int32_t key) noexcept
{
    const int32_t pitch = VoicePitch::KeyPitch(key);
    const bool jump = mPortaRate >= Portamento::kNoGlide || (mPortaMode != 0 && mPortaPedal == 0);
    const int32_t first = FirstVoice(group);
    for (int32_t v = first; v < first + mUnisonCount; ++v)
    {
        SynthVoice& voice = mVoices[v];
        if (jump)
            voice.mPortaCurrent = voice.mPortaTarget = voice.mGlissando = pitch;
        else
            voice.mPortaTarget = pitch;
        mOperators.UpdateFilterKeyTracking(voice.mOperators, key);
    }
}

// --- Note off ----------------------------------------------------------------------------------

void SynthEngine::NoteOff(int32_t note) noexcept
{
    note = std::clamp(note, 0, 127);
    if (!mHeldNotes.Release(note))
        return;
    SyncVoiceState();
    if (IsMonophonic())
    {
        MonoNoteOff(note);
        if (mDeferredRelease == 0 && mMonoHeldCount == 0)
            ReleaseGlobalEnvelopes();
    }
    else
    {
        // The engine-wide envelopes release with the last held group, pedal-held ones included
        // (a key that found no group holds nothing, so the held records count, not the keys).
        const bool anyHeldBefore = HeldRecordCount() > 0;
        PolyNoteOff(note);
        if (anyHeldBefore && HeldRecordCount() == 0)
            ReleaseGlobalEnvelopes();
    }
}

void SynthEngine::PolyNoteOff(int32_t note) noexcept
{
    for (int32_t g = 0; g < mGroupCount; ++g)
    {
        SynthVoice& first = mVoices[FirstVoice(g)];
        if (first.mNote != note || (first.mKeyState & kKeyDown) == 0)
            continue;
        if (mSustain != 0)
        {
            first.mKeyState = kKeySustained;
            return;
        }
        first.mKeyState = kKeyFree;
        ReleaseGroup(g);
        return;
    }
}

void SynthEngine::MonoNoteOff(int32_t note) noexcept
{
    SynthVoice* record = nullptr;
    for (SynthVoice& voice : mVoices)
    {
        if (voice.mKeyState != kKeyFree && voice.mNote == note)
        {
            record = &voice;
            break;
        }
    }
    if (record == nullptr)
        return;
    record->mKeyState = kKeyFree;
    record->mNote = 0;
    if (mMonoHeldCount == 0)
        return;
    if (--mMonoHeldCount == 0)
    {
        if (mSustain != 0)
        {
            mDeferredRelease = 1;
            return;
        }
        ReleaseGroup(0);
        return;
    }

    // Back to a note still held, chosen by the priority, without retriggering.
    const SynthVoice* chosen = nullptr;
    for (const SynthVoice& voice : mVoices)
    {
        if (voice.mKeyState == kKeyFree)
            continue;
        if (chosen == nullptr || (mPriorityHigh != 0 ? voice.mNote >= chosen->mNote : voice.mNote < chosen->mNote))
            chosen = &voice;
    }
    if (chosen == nullptr)
        return;
    mLastNote = chosen->mNote;
    MoveGroupToKey(0, VoicePitch::KeyNumber(mLastNote, mKeyTranspose));
}

void SynthEngine::ReleaseVoice(SynthVoice& voice) noexcept
{
    mEnvelopes.ReleasePitchEnvelope(voice.mEnvelopes);
    mEnvelopes.ReleaseOperatorEnvelopes(voice.mEnvelopes);
}

void SynthEngine::ReleaseGroup(int32_t group) noexcept
{
    const int32_t first = FirstVoice(group);
    for (int32_t v = first; v < first + mUnisonCount; ++v)
        ReleaseVoice(mVoices[v]);
}

void SynthEngine::AllNotesOff() noexcept
{
    mHeldNotes.Clear();
    ResetVoices(true);
}

// --- Pedals ------------------------------------------------------------------------------------

void SynthEngine::SetSustain(int32_t v) noexcept
{
    const bool wasDown = mSustain != 0;
    mSustain = v != 0 ? 1 : 0;
    if (wasDown && mSustain == 0)
    {
        SyncVoiceState();
        ReleaseSustained();
    }
}

void SynthEngine::SetPortaPedal(int32_t v) noexcept
{
    mPortaPedal = v != 0 ? 1 : 0;
    if (mSustain == 0)
    {
        SyncVoiceState();
        ReleaseSustained();
    }
}

void SynthEngine::ReleaseSustained() noexcept
{
    if (IsMonophonic())
    {
        if (mDeferredRelease != 0)
        {
            mDeferredRelease = 0;
            ReleaseGroup(0);
            ReleaseGlobalEnvelopes();
        }
        return;
    }
    bool released = false;
    for (int32_t g = 0; g < mGroupCount; ++g)
    {
        SynthVoice& first = mVoices[FirstVoice(g)];
        if ((first.mKeyState & kKeySustained) == 0)
            continue;
        first.mKeyState &= ~kKeySustained;
        ReleaseGroup(g);
        released = true;
    }
    if (!released)
        return;
    for (int32_t g = 0; g < mGroupCount; ++g)
    {
        if (mVoices[FirstVoice(g)].mKeyState != kKeyFree)
            return;
    }
    ReleaseGlobalEnvelopes();
}

// --- Engine-wide envelopes, retrigger ----------------------------------------------------------

void SynthEngine::TriggerGlobalEnvelopes(int32_t voice) noexcept
{
    mDisplayVoice = voice;
    mEnvelopes.TriggerEngineEnvelopes(kEnvCount);
}

void SynthEngine::ReleaseGlobalEnvelopes() noexcept
{
    mEnvelopes.ReleaseEngineEnvelopes();
}

void SynthEngine::RetriggerEnvelopes() noexcept
{
    SyncVoiceState();
    bool retriggered = false;
    for (int32_t g = 0; g < mGroupCount; ++g)
    {
        const bool held = IsMonophonic() ? mMonoHeldCount != 0 : mVoices[FirstVoice(g)].mKeyState != kKeyFree;
        if (!held)
            continue;
        const int32_t first = FirstVoice(g);
        for (int32_t v = first; v < first + mUnisonCount; ++v)
        {
            SynthVoice& voice = mVoices[v];
            mEnvelopes.ReleaseOperatorEnvelopes(voice.mEnvelopes);
            ResetOperatorPhases(voice);
            mEnvelopes.TriggerOperatorEnvelopes(voice.mEnvelopes);
        }
        retriggered = true;
    }
    // The pitch envelope and the modulation envelopes keep running.
    if (retriggered)
        mEnvelopes.TriggerEngineEnvelopes(kEnvOperatorCount);
}

// --- Transposition and unison growth -----------------------------------------------------------

void SynthEngine::SetKeyTranspose(int32_t t) noexcept
{
    t = std::clamp(t, 0, 48);
    if (t == mKeyTranspose)
        return;
    SyncVoiceState();
    mKeyTranspose = t;
    const bool monophonic = IsMonophonic();
    for (int32_t g = 0; g < mGroupCount; ++g)
    {
        const int32_t first = FirstVoice(g);
        bool sounding = false;
        for (int32_t v = first; v < first + mUnisonCount; ++v)
            sounding |= mVoices[v].mActivity != 0;
        if (!sounding)
            continue;
        const int32_t note = monophonic ? mLastNote : mVoices[first].mNote;
        MoveGroupToKey(g, VoicePitch::KeyNumber(note, t));
    }
}

void SynthEngine::ResizeMonophonicStack(int32_t from, int32_t to) noexcept
{
    if (to > from)
    {
        const int32_t key = VoicePitch::KeyNumber(mLastNote, mKeyTranspose);
        const int32_t pitch = VoicePitch::KeyPitch(key);
        const int32_t retuning = RetuningOfKey(key);
        // New members sound at the velocity of the voices already playing.
        const int32_t velocityWord = mVoices[0].mOperators.mVelocityWord;
        for (int32_t v = from; v < to; ++v)
            StartVoice(mVoices[v], key, pitch, retuning, velocityWord, mDeferredRelease == 0);
    }
    else
    {
        for (int32_t v = to; v < from; ++v)
            ReleaseVoice(mVoices[v]);
    }
}

} // namespace Ostrand::FenmarSynth
