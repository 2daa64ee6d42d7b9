#pragma once

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <array>
#include <cstdint>
#include <vector>

namespace Halvorn::Tools
{

/**
 * The host's side of one process call, as a VST3 host fills it: a stereo output bus over the
 * caller's buffers, an event list, the parameter changes and the process context. Every list has a
 * fixed capacity reserved at construction, so filling and reading a block never allocates; what
 * does not fit is dropped and counted.
 *
 * Threads: filled by the thread that prepares a block, read by the audio thread during the process
 * call; never both at once.
 */
class HostBlock
{
public:
    static constexpr size_t kMaxEvents = 1024;
    static constexpr size_t kMaxParameterQueues = 256;
    static constexpr size_t kMaxPointsPerQueue = 64;

    /** Reserves every list and sets the context (tempo 120, playing) at the given rate. Any thread. */
    explicit HostBlock(double sampleRate);

    HostBlock(const HostBlock&) = delete;
    HostBlock& operator=(const HostBlock&) = delete;

    /** Starts a block of `frames` frames writing into `left` and `right`: empties the lists. */
    void Begin(uint32_t frames, float* left, float* right);
    /** Adds a host event; false (dropped) when the list is full. */
    bool AddEvent(const Steinberg::Vst::Event& event);
    /** Adds one point of a parameter's queue (one queue per id and block); false when dropped. */
    bool AddParameterPoint(Steinberg::Vst::ParamID id, int32_t offset, double value);
    /** Moves the transport on by the block's frames (after the process call). */
    void Advance();

    /** The process data handed to the plug-in. */
    Steinberg::Vst::ProcessData& Data() { return mData; }
    /** Events and points dropped since construction because a list was full. */
    uint64_t GetDroppedCount() const { return mDropped; }

private:
    /** FUnknown for objects owned by the block: no interfaces, no reference counting. */
    template <class Interface>
    class Owned : public Interface
    {
    public:
        Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** object) override
        {
            *object = nullptr;
            return Steinberg::kNoInterface;
        }
        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }
    };

    /** The events of one block. */
    class EventList : public Owned<Steinberg::Vst::IEventList>
    {
    public:
        EventList() { mEvents.reserve(kMaxEvents); }
        Steinberg::int32 PLUGIN_API getEventCount() override;
        Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32 index, Steinberg::Vst::Event& event) override;
        Steinberg::tresult PLUGIN_API addEvent(Steinberg::Vst::Event& event) override;

        std::vector<Steinberg::Vst::Event> mEvents;
    };

    /** The points of one parameter in one block. */
    class ParamQueue final : public Owned<Steinberg::Vst::IParamValueQueue>
    {
    public:
        Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return mId; }
        Steinberg::int32 PLUGIN_API getPointCount() override { return static_cast<Steinberg::int32>(mCount); }
        Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& offset,
                                               Steinberg::Vst::ParamValue& value) override;
        Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 offset, Steinberg::Vst::ParamValue value,
                                               Steinberg::int32& index) override;

        Steinberg::Vst::ParamID mId = 0;
        size_t mCount = 0;
        std::array<std::pair<int32_t, double>, kMaxPointsPerQueue> mPoints {};
    };

    /** The parameter changes of one block. */
    class ParameterChanges : public Owned<Steinberg::Vst::IParameterChanges>
    {
    public:
        ParameterChanges() : mQueues(kMaxParameterQueues) {}
        Steinberg::int32 PLUGIN_API getParameterCount() override { return static_cast<Steinberg::int32>(mCount); }
        Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
        Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                      Steinberg::int32& index) override;

        std::vector<ParamQueue> mQueues;
        size_t mCount = 0;
    };

    EventList mEvents;
    EventList mOutputEvents;
    ParameterChanges mChanges;
    ParameterChanges mOutputChanges;
    float* mChannels[2] = {};
    Steinberg::Vst::AudioBusBuffers mOutputBus {};
    Steinberg::Vst::ProcessContext mContext {};
    Steinberg::Vst::ProcessData mData {};
    uint64_t mDropped = 0;
};

} // namespace Halvorn::Tools
