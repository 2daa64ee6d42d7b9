#pragma once

#include <cstdint>

namespace Ostrand::FenmarSynth
{

/**
 * What the arpeggiator and the step sequencer need of the synthesiser and the processor: note
 * starts and stops, the sustain pedal, the envelope retrigger of a sequencer gate and the display
 * voice. The processor implements it over its SynthEngine and its display-voice member:
 *
 * | call                              | wiring                                             |
 * |-----------------------------------|----------------------------------------------------|
 * | NoteOn(note, velocity, flags)     | SynthEngine::NoteOn(note, velocity, flags != 0)    |
 * | NoteOff(note)                     | SynthEngine::NoteOff(note)                         |
 * | AllNotesOff()                     | SynthEngine::AllNotesOff()                         |
 * | SetSustain(value)                 | SynthEngine::SetSustain(value)                     |
 * | RetriggerEnvelopes()              | SynthEngine::RetriggerEnvelopes()                  |
 * | SetDisplayVoice(voice)            | the processor's display voice = voice              |
 *
 * Called only from the processor's audio thread, and only on events (a due arpeggiator step, a
 * gate, a parameter change), never once per sample; implementations must not allocate or lock.
 */
class ISynthNoteSink
{
public:
    /** Starts a note; returns the voice that plays it, or -1 when it was dropped. */
    virtual int32_t NoteOn(int32_t note, int32_t velocity, int32_t flags) noexcept = 0;
    /** Releases a note (held on while the synthesiser's sustain pedal is down). */
    virtual void NoteOff(int32_t note) noexcept = 0;
    /** Silences every voice and forgets every held key of the synthesiser. */
    virtual void AllNotesOff() noexcept = 0;
    /** The synthesiser's sustain pedal: 0 up, anything else down. */
    virtual void SetSustain(int32_t value) noexcept = 0;
    /** A sequencer gate: restarts the operator envelopes of the held notes. */
    virtual void RetriggerEnvelopes() noexcept = 0;
    /** The voice whose envelopes the displays follow. */
    virtual void SetDisplayVoice(int32_t voice) noexcept = 0;

protected:
    ~ISynthNoteSink() = default;
};

} // namespace Ostrand::FenmarSynth
