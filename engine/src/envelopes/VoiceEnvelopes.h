#pragma once

#include "envelopes/EnvelopeKinds.h"

#include <array>
#include <cstdint>

namespace Ostrand::FenmarSynth
{

/** Number of operators per voice, each with its own amplitude envelope (envelopes 0..5). */
constexpr int32_t kEnvOperatorCount = 6;
/** Envelopes of the engine: six operator envelopes, the pitch envelope (6), two modulation envelopes. */
constexpr int32_t kEnvCount = 9;
/** The pitch envelope's number. */
constexpr int32_t kPitchEnvelope = 6;

/**
 * The amplitude envelope of one operator of one voice with the operator level it follows.
 * The level (level units, 4095 = silent) is written by the operator level update; the smoothed
 * copy moves toward it every sample and feeds the envelope's level offset. Audio thread only.
 */
struct OperatorEnvelope
{
    AmpEnvelopes mKinds;
    int32_t mLevel = 4095;
    double mSmoothedLevel = 4095.0;
};

/**
 * The envelope part of a voice: the six operator amplitude envelopes and the voice's pitch
 * envelope. A voice record holds one; EnvelopeBank runs it. Audio thread only.
 */
struct VoiceEnvelopes
{
    std::array<OperatorEnvelope, kEnvOperatorCount> mOperators;
    PitchEnvelopes mPitch;
};

} // namespace Ostrand::FenmarSynth
