#pragma once

#include "HandOutList.h"
#include "ProcessorInterface.h"

#include <cstdint>

namespace Ostrand::FenmarSynth
{

/** The processor's output MIDI list: at most 128 events per hand-out. */
using MidiOutList = HandOutList<Halvorn::Processor::MIDIPacket, 128>;

/**
 * The note events the engine sends out: arpeggiator notes and the all-notes-off burst. Every
 * event is a three-byte note-on on channel 1 (0x90) at offset 0; a note-off is a note-on with
 * velocity 0. The list keeps at most one event per note: a later event for a note already in the
 * list overwrites that event's velocity instead of taking another entry. A full list drops new
 * events. Processor's audio thread; never allocates.
 */
struct NoteEventList
{
    static constexpr uint8_t kNoteOnStatus = 0x90;

    /** Note-on (velocity 1..127) or note-off (velocity 0) for a note 0..127, merged per note. */
    static void Post(MidiOutList& list, int32_t note, int32_t velocity) noexcept
    {
        const uint8_t key = static_cast<uint8_t>(note & 0x7F);
        const uint8_t vel = static_cast<uint8_t>(velocity & 0x7F);
        auto* pending = list.FindPending([key](const Halvorn::Processor::MIDIPacket& e)
                                         { return e.status == kNoteOnStatus && e.data1 == key; });
        if (pending != nullptr)
        {
            pending->data2 = vel;
            return;
        }
        list.Push(MakeEvent(key, vel));
    }

    /** Replaces whatever is pending by 128 note-offs, keys 0 to 127 in order. */
    static void ReplaceWithAllNotesOff(MidiOutList& list) noexcept
    {
        list.Clear();
        for (int32_t key = 0; key < 128; ++key)
            list.Push(MakeEvent(static_cast<uint8_t>(key), 0));
    }

    static Halvorn::Processor::MIDIPacket MakeEvent(uint8_t key, uint8_t velocity) noexcept
    {
        Halvorn::Processor::MIDIPacket e;
        e.status = kNoteOnStatus;
        e.data1 = key;
        e.data2 = velocity;
        e.spare = 0;
        e.sampleOffset = 0;
        e.length = 3;
        return e;
    }
};

} // namespace Ostrand::FenmarSynth
