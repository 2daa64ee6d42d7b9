#pragma once

#include <pluginterfaces/vst/ivstevents.h>

#include <cstdint>
#include <vector>

namespace Halvorn::WrapperLib::Vst2
{

/**
 * The input events of one process block in storage reserved once, kept in sample-offset order
 * (events at one offset keep their arrival order). A full list refuses further events. A window
 * (SetWindow) shows only the events of one piece of a block, with offsets relative to the piece.
 *
 * Owned here, not reference-counted. Reserve on a non-audio thread while no block runs;
 * everything else on the audio thread.
 */
class EventList final : public Steinberg::Vst::IEventList
{
public:
    EventList() = default;
    EventList(const EventList&) = delete;
    EventList& operator=(const EventList&) = delete;

    /** Reserves room for `capacity` events; drops every event. Not the audio thread. */
    void Reserve(int32_t capacity);
    /** Drops every event and the window. Audio thread. */
    void Clear();
    /** Shows only the events with offsets in [start, start + length), shifted by -start. Audio thread. */
    void SetWindow(int32_t start, int32_t length);
    /** Every event, with its own offset. Audio thread. */
    void ClearWindow();

    // IEventList
    Steinberg::int32 PLUGIN_API getEventCount() override { return mWindowCount; }
    Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32 index, Steinberg::Vst::Event& e) override;
    Steinberg::tresult PLUGIN_API addEvent(Steinberg::Vst::Event& e) override;

    // FUnknown
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    std::vector<Steinberg::Vst::Event> mEvents;
    int32_t mCount = 0;
    int32_t mWindowFirst = 0;
    int32_t mWindowCount = 0;
    int32_t mWindowStart = 0;
};

} // namespace Halvorn::WrapperLib::Vst2
