// Host events <-> engine MIDI packets.

#include "HalvornProcessor/HostEventConversion.h"

#include "HalvornProcessor/ProcessDataManagerLog.h"

#include <cstring>

namespace Halvorn::WrapperLib::HostEventConversion
{

using Steinberg::Vst::DataEvent;
using Steinberg::Vst::Event;

namespace
{
uint8_t SevenBits(int value)
{
    return static_cast<uint8_t>(value & 0x7F);
}

uint8_t Channel(int16_t channel)
{
    return static_cast<uint8_t>(channel & 0x0F);
}

MIDIPacket MakePacket(uint8_t status, uint8_t data1, uint8_t data2, int32_t offset)
{
    MIDIPacket packet;
    packet.status = status;
    packet.data1 = data1;
    packet.data2 = data2;
    packet.sampleOffset = offset;
    packet.length = kChannelMessageSize;
    return packet;
}

/** Data events are never converted; each kind is named in the log. */
void LogDataEvent(const DataEvent& data)
{
    const uint8_t first = data.size > 0 && data.bytes != nullptr ? data.bytes[0] : 0;
    const char* what = nullptr;
    if (first >= 0xF0 || (first < 0xA0 && data.type == DataEvent::kMidiSysEx))
        what = "Receive Sysex Data : ignored";
    else if (first < 0xA0)
        what = "send data event not implemented";
    else
    {
        switch (first & 0xF0)
        {
        case 0xA0:
            what = "Receive Polyphonic aftertouch event : ignored";
            break;
        case 0xB0:
            what = "Receive CC event : ignored";
            break;
        case 0xC0:
            what = "Receive Program change event : already processed in processor";
            break;
        case 0xD0:
            what = "Receive Channel Aftertouch event : ignored";
            break;
        default:
            what = "Receive Pitchbend event : ignored";
            break;
        }
    }
    PDM_LOG_NOTICE("midi", what);
}
} // namespace

bool SteinbergToHalvornMIDIPacket(const Event& event, MIDIPacket& out)
{
    switch (event.type)
    {
    case Event::kNoteOnEvent:
    {
        const int velocity = static_cast<int>(event.noteOn.velocity * 127.0f);
        PDM_LOG_NOTICE("midi", " send note ON ", event.noteOn.pitch, " vel ", event.noteOn.velocity);
        out = MakePacket(static_cast<uint8_t>(0x90 | Channel(event.noteOn.channel)), SevenBits(event.noteOn.pitch),
                         SevenBits(velocity), event.sampleOffset);
        return true;
    }
    case Event::kNoteOffEvent:
    {
        const int velocity = static_cast<int>(event.noteOff.velocity * 127.0f);
        PDM_LOG_NOTICE("midi", " send note OFF");
        out = MakePacket(static_cast<uint8_t>(0x80 | Channel(event.noteOff.channel)), SevenBits(event.noteOff.pitch),
                         SevenBits(velocity), event.sampleOffset);
        return true;
    }
    case Event::kPolyPressureEvent:
    {
        const int pressure = static_cast<int>(event.polyPressure.pressure * 127.0f);
        PDM_LOG_NOTICE("midi", " send PolyPressure ", event.polyPressure.pitch, " vel ", event.polyPressure.pressure);
        out = MakePacket(static_cast<uint8_t>(0xA0 | Channel(event.polyPressure.channel)),
                         SevenBits(event.polyPressure.pitch), SevenBits(pressure), event.sampleOffset);
        return true;
    }
    case Event::kDataEvent:
        LogDataEvent(event.data);
        return false;
    default:
        PDM_LOG_INFO("midi", "This case is not handled here, steinberg event type is ", event.type);
        return false;
    }
}

bool HalvornToSteinbergEvent(const MIDIPacket& packet, std::optional<uint8_t> channelOverride, Event& out)
{
    std::memset(&out, 0, sizeof(out));
    out.busIndex = 0;
    out.sampleOffset = packet.sampleOffset;
    const uint8_t channel = channelOverride.has_value() ? static_cast<uint8_t>(*channelOverride & 0x0F)
                                                        : static_cast<uint8_t>(packet.status & 0x0F);
    const uint8_t data1 = SevenBits(packet.data1);
    const uint8_t data2 = SevenBits(packet.data2);
    auto controller = [&](uint8_t control, uint8_t value, uint8_t value2)
    {
        out.type = Event::kLegacyMIDICCOutEvent;
        out.midiCCOut.controlNumber = control;
        out.midiCCOut.channel = static_cast<Steinberg::int8>(channel);
        out.midiCCOut.value = static_cast<Steinberg::int8>(value);
        out.midiCCOut.value2 = static_cast<Steinberg::int8>(value2);
        return true;
    };
    switch (packet.status & 0xF0)
    {
    case 0x90:
        if (data2 > 0)
        {
            out.type = Event::kNoteOnEvent;
            out.noteOn.channel = channel;
            out.noteOn.pitch = data1;
            out.noteOn.velocity = static_cast<float>(data2) / 127.0f;
            out.noteOn.tuning = 0.0f;
            out.noteOn.length = 0;
            out.noteOn.noteId = 0;
            return true;
        }
        [[fallthrough]];
    case 0x80:
        out.type = Event::kNoteOffEvent;
        out.noteOff.channel = channel;
        out.noteOff.pitch = data1;
        out.noteOff.velocity = static_cast<float>(data2) / 127.0f;
        return true;
    case 0xA0:
        return controller(131, data1, data2); // poly pressure
    case 0xB0:
        return controller(data1, data2, 0);
    case 0xD0:
        return controller(128, data1, 0); // channel pressure
    case 0xE0:
        return controller(129, data1, data2); // pitch bend
    default:
        return false; // program change, system messages
    }
}

} // namespace Halvorn::WrapperLib::HostEventConversion
