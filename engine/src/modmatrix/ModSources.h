#pragma once

#include <cstdint>

namespace Ostrand::FenmarSynth
{

/** Source kinds of "ModSource1..24" (item of 30; 0 = none). */
enum ModSourceKind : int32_t
{
    kModSrcNone = 0,
    kModSrcPitchBend = 1,  ///< stored "PitchBend" * 1.9998779 - 1, bipolar
    kModSrcModWheel = 2,   ///< stored "ModWheel"
    kModSrcAftertouch = 3, ///< the larger of stored "AfterTouch" and the highest key pressure
    kModSrcVelocity = 4,   ///< velocity value of the last note-on
    kModSrcVolPedal = 5,   ///< stored "VolPedal"
    kModSrcKey = 6,        ///< key-follow value of the last key, bipolar
    kModSrcBreath = 7,     ///< stored "BreathCtrl"
    kModSrcLfo1 = 8,       ///< LFO 1, 2: bipolar form for additive destinations only
    kModSrcLfo2 = 9,
    kModSrcSequencer = 10, ///< sequencer output * 2 - 1; inactive while "SeqBypass" is on
    kModSrcModEnv1 = 11,   ///< modulation envelopes 1, 2 (envelopes 7, 8)
    kModSrcModEnv2 = 12,
    kModSrcPitchEnv = 13,    ///< pitch envelope (envelope 6)
    kModSrcAmpEnv1 = 14,     ///< amplitude envelopes of operators 1..6 (14 .. 19)
    kModSrcLevelScale1 = 20, ///< level scaling of operators 1..6 at the last key (20 .. 25), bipolar
    kModSrcMacro1 = 26,      ///< "Macro1..4" * 2 - 1 (26 .. 29), bipolar
    kModSourceKindCount = 30,
};

/** Source result flags. */
enum ModSourceFlag : uint32_t
{
    kModSrcInactive = 0x01, ///< contributes nothing
    kModSrcBipolar = 0x02,
};

/**
 * What the matrix's sources read from the synthesiser and the processor's performance state
 * (everything else comes from the stored parameter values). The processor implements it:
 *
 * | call                        | wiring                                                   |
 * |-----------------------------|----------------------------------------------------------|
 * | LfoOutput(lfo, bipolar)     | SynthEngine::Lfos().LfoOutput(lfo, bipolar)              |
 * | EnvelopeOutput(env, bipolar)| SynthEngine::Envelopes().EnvelopeOutput(env, bipolar)    |
 * | LevelScalingValue(op, key)  | SynthEngine::Operators().LevelScalingValue(op, key)      |
 * | MaxKeyPressure()            | the processor's highest polyphonic key pressure (0..1)   |
 * | VelocityValue()             | the processor's velocity value of the last note-on       |
 * | KeyFollowValue()            | the processor's key-follow value of the last key         |
 * | LastKey()                   | the processor's last key (0..127)                        |
 *
 * Called on the processor's audio thread during the matrix evaluation, at most a few dozen times
 * per block; implementations must not allocate or lock.
 */
class IModSourceReader
{
public:
    /** LFO lfo (0, 1): bipolar about -1..1, or its unipolar form around 1. */
    virtual float LfoOutput(int32_t lfo, bool bipolar) const noexcept = 0;
    /** Engine-wide envelope env (0..8); sets bipolar as the envelope reports it. */
    virtual float EnvelopeOutput(int32_t env, bool& bipolar) const noexcept = 0;
    /** Level-scaling display value of operator op (0..5) at a key (0..127). */
    virtual float LevelScalingValue(int32_t op, int32_t key) const noexcept = 0;
    virtual float MaxKeyPressure() const noexcept = 0;
    virtual float VelocityValue() const noexcept = 0;
    virtual float KeyFollowValue() const noexcept = 0;
    virtual int32_t LastKey() const noexcept = 0;

protected:
    ~IModSourceReader() = default;
};

} // namespace Ostrand::FenmarSynth
