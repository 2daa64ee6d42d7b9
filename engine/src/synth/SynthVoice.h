#pragma once

#include "envelopes/VoiceEnvelopes.h"
#include "operators/VoiceOperator.h"
#include "synth/VoicePitch.h"

#include <cstdint>

namespace Ostrand::FenmarSynth
{

/** Bits of a voice's activity flags. */
enum VoiceActivity : int32_t
{
    kVoiceEnvelopesRunning = 1, ///< an operator envelope is not idle
    kVoiceSounding = 2,         ///< the operators still produce sound
    kVoiceStarted = 3,
};

/** Key states of a voice (in polyphonic play only the first voice of a group carries one). */
enum VoiceKeyState : int32_t
{
    kKeyFree = 0,
    kKeySustained = 1, ///< released while the sustain pedal holds it
    kKeyDown = 2,
};

/**
 * One of the 32 voice records of the synth engine: note bookkeeping, the voice pitches and
 * portamento, the operator part (six operators, feedback pair, key pitch, velocity word) and
 * the envelope part (six operator envelopes and the pitch envelope).
 *
 * The key pitch and velocity word the operator level reads live in mOperators. While the synth
 * engine renders with its voice kernel, the phases, increments and feedback pairs in mOperators
 * are written back only when other code needs them (see SynthEngine). Audio thread only.
 */
struct SynthVoice
{
    int32_t mKeyState = kKeyFree;
    int32_t mNote = 0;
    int32_t mActivity = 0;
    int32_t mPitchWithEnvelope = 0;
    int32_t mPitchWithoutEnvelope = 0;
    int32_t mPortaCurrent = VoicePitch::kRestPitch;
    int32_t mPortaTarget = VoicePitch::kRestPitch;
    int32_t mGlissando = VoicePitch::kRestPitch;
    int32_t mRetuning = 0; ///< pitch units, from the tuning client
    OperatorVoice mOperators;
    VoiceEnvelopes mEnvelopes;
};

} // namespace Ostrand::FenmarSynth
