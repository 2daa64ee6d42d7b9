#pragma once

#include "HalvornProcessor/ProcessData.h"

#include <pluginterfaces/vst/ivstevents.h>

#include <cstdint>
#include <optional>

namespace Halvorn::WrapperLib::HostEventConversion
{

/** The length of the channel messages this system builds. */
constexpr uint64_t kChannelMessageSize = 3;

/**
 * Converts a host note-on, note-off or poly-pressure event into an engine MIDI packet (status with
 * the event's channel, 7-bit data, the event's sample offset, size 3); velocities and pressures
 * become int(value * 127). Other events give no packet: each kind is logged (category "midi",
 * notice, "info" for unknown types) and false is answered. Any thread; logs only when enabled.
 */
bool SteinbergToHalvornMIDIPacket(const Steinberg::Vst::Event& event, MIDIPacket& out);

/**
 * Converts an engine MIDI packet into a host output event on bus 0 at the packet's offset: note-on
 * (0x9n with data 2 > 0), note-off (0x8n, or 0x9n with data 2 = 0), and legacy MIDI-CC-out events
 * for poly pressure (control 131), controllers, channel pressure (128) and pitch bend (129).
 * Values are masked to 7 bits; the channel is `channelOverride` when given, else the packet's.
 * Program changes and system messages give no event (false). Any thread.
 */
bool HalvornToSteinbergEvent(const MIDIPacket& packet, std::optional<uint8_t> channelOverride,
                             Steinberg::Vst::Event& out);

/** Whether a status is a note message (0x80-0x9F). */
constexpr bool IsNoteMessage(uint8_t status)
{
    return status >= 0x80 && status <= 0x9F;
}

/** Whether a packet is a note-on with a velocity above 0. */
constexpr bool IsNoteOn(const MIDIPacket& packet)
{
    return (packet.status & 0xF0) == 0x90 && packet.data2 > 0;
}

} // namespace Halvorn::WrapperLib::HostEventConversion
