#pragma once

#include "operators/OperatorPatch.h"

#include <array>
#include <cstdint>

namespace Ostrand::FenmarSynth
{

/**
 * The running state of one operator in one voice: self-feedback pair, filter, phase. The
 * operator's amplitude envelopes and the level they follow live beside it in
 * VoiceEnvelopes::mOperators[k] (EnvelopeBank runs them). Plain integers and doubles with no
 * pointers, so records of several voices can be loaded lane by lane. Audio thread only.
 */
struct VoiceOperator
{
    /** The last two raw outputs divided by the self-feedback divisor. */
    std::array<int32_t, 2> mSelfFeedback {};
    double mFilterS1 = 0.0;
    double mFilterS2 = 0.0;
    /** Filter coefficients; the start values stand for 20000 Hz and Q 0.5. */
    double mFilterH = 3.3337016584699364;
    double mFilterR = 2.0;
    double mFilterG = 0.05324538597095958;
    uint32_t mPhase = 0;
    int32_t mIncrement = 0;
};

/**
 * The operator side of one voice: its six operators (index k = operator k + 1), the feedback
 * pair of the algorithm's feedback loop, and the note data the operator level and the filter key
 * tracking read. The voice record of the synth engine holds one of these next to its
 * VoiceEnvelopes; note handling writes the key pitch and velocity word (then calls
 * UpdateOperatorLevel), and UpdateFilterKeyTracking records the key number.
 * Audio thread only.
 */
struct OperatorVoice
{
    std::array<VoiceOperator, kOperatorCount> mOperators {};
    /** The last two samples of the feedback source divided by the global feedback divisor. */
    std::array<int32_t, 2> mFeedback {};
    int32_t mKeyPitch = 0;     ///< pitch units, for keyboard level scaling
    int32_t mVelocityWord = 0; ///< 0..133
    int32_t mFilterKey = 0;    ///< key number the filter coefficients follow
};

} // namespace Ostrand::FenmarSynth
