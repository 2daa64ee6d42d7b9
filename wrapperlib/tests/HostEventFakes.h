#pragma once

// The host's side of a process call for tests: parameter queues, event lists and a stereo host
// block with optional input buses.

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <memory>
#include <utility>
#include <vector>

namespace Halvorn::WrapperLib::Testing
{

using namespace Steinberg;

/** FUnknown for objects that the test owns: no interfaces, no reference counting. */
#define FENMAR_TEST_FUNKNOWN                                                                                           \
    tresult PLUGIN_API queryInterface(const TUID, void** object) override                                              \
    {                                                                                                                  \
        *object = nullptr;                                                                                             \
        return kNoInterface;                                                                                           \
    }                                                                                                                  \
    uint32 PLUGIN_API addRef() override                                                                                \
    {                                                                                                                  \
        return 1;                                                                                                      \
    }                                                                                                                  \
    uint32 PLUGIN_API release() override                                                                               \
    {                                                                                                                  \
        return 1;                                                                                                      \
    }

/** One host parameter queue; `mFailingPoint` answers an error for that index. */
class FakeParamValueQueue final : public Vst::IParamValueQueue
{
public:
    explicit FakeParamValueQueue(Vst::ParamID id, std::vector<std::pair<int32, double>> points = {})
        : mId(id), mPoints(std::move(points))
    {
    }
    FENMAR_TEST_FUNKNOWN

    Vst::ParamID PLUGIN_API getParameterId() override { return mId; }
    int32 PLUGIN_API getPointCount() override { return static_cast<int32>(mPoints.size()); }
    tresult PLUGIN_API getPoint(int32 index, int32& offset, Vst::ParamValue& value) override
    {
        if (index < 0 || index >= getPointCount() || index == mFailingPoint)
            return kResultFalse;
        offset = mPoints[static_cast<size_t>(index)].first;
        value = mPoints[static_cast<size_t>(index)].second;
        return kResultOk;
    }
    tresult PLUGIN_API addPoint(int32 offset, Vst::ParamValue value, int32& index) override
    {
        index = getPointCount();
        mPoints.emplace_back(offset, value);
        return kResultOk;
    }

    Vst::ParamID mId;
    std::vector<std::pair<int32, double>> mPoints;
    int32 mFailingPoint = -1;
};

/** The host's parameter changes of one block. */
class FakeParameterChanges : public Vst::IParameterChanges
{
public:
    FENMAR_TEST_FUNKNOWN

    /** Adds a queue with its points and answers it. */
    FakeParamValueQueue& Add(Vst::ParamID id, std::vector<std::pair<int32, double>> points)
    {
        mQueues.push_back(std::make_unique<FakeParamValueQueue>(id, std::move(points)));
        return *mQueues.back();
    }

    int32 PLUGIN_API getParameterCount() override { return static_cast<int32>(mQueues.size()); }
    Vst::IParamValueQueue* PLUGIN_API getParameterData(int32 index) override
    {
        return index >= 0 && index < getParameterCount() ? mQueues[static_cast<size_t>(index)].get() : nullptr;
    }
    Vst::IParamValueQueue* PLUGIN_API addParameterData(const Vst::ParamID& id, int32& index) override
    {
        index = getParameterCount();
        return &Add(id, {});
    }

    std::vector<std::unique_ptr<FakeParamValueQueue>> mQueues;
};

/** A host event list; `mFailingEvent` answers an error for that index. */
class FakeEventList : public Vst::IEventList
{
public:
    FENMAR_TEST_FUNKNOWN

    int32 PLUGIN_API getEventCount() override { return static_cast<int32>(mEvents.size()); }
    tresult PLUGIN_API getEvent(int32 index, Vst::Event& event) override
    {
        if (index < 0 || index >= getEventCount() || index == mFailingEvent)
            return kResultFalse;
        event = mEvents[static_cast<size_t>(index)];
        return kResultOk;
    }
    tresult PLUGIN_API addEvent(Vst::Event& event) override
    {
        mEvents.push_back(event);
        return kResultOk;
    }

    static Vst::Event NoteOn(int16 channel, int16 pitch, float velocity, int32 offset = 0)
    {
        Vst::Event event {};
        event.type = Vst::Event::kNoteOnEvent;
        event.sampleOffset = offset;
        event.noteOn.channel = channel;
        event.noteOn.pitch = pitch;
        event.noteOn.velocity = velocity;
        return event;
    }
    static Vst::Event NoteOff(int16 channel, int16 pitch, float velocity = 0.0f, int32 offset = 0)
    {
        Vst::Event event {};
        event.type = Vst::Event::kNoteOffEvent;
        event.sampleOffset = offset;
        event.noteOff.channel = channel;
        event.noteOff.pitch = pitch;
        event.noteOff.velocity = velocity;
        return event;
    }

    std::vector<Vst::Event> mEvents;
    int32 mFailingEvent = -1;
};

#undef FENMAR_TEST_FUNKNOWN

/** A host block with one stereo output bus, optional input buses (stereo each), events and changes. */
struct FakeHostBlock
{
    explicit FakeHostBlock(int32 frames = 64, int32 inputBuses = 0)
        : mOut(2, std::vector<float>(4096, 0.5f)), mIn(static_cast<size_t>(inputBuses) * 2, std::vector<float>(4096)),
          mInPointers(mIn.size()), mInBuses(static_cast<size_t>(inputBuses))
    {
        mOutPointers[0] = mOut[0].data();
        mOutPointers[1] = mOut[1].data();
        mOutBus.numChannels = 2;
        mOutBus.channelBuffers32 = mOutPointers;
        for (size_t i = 0; i < mIn.size(); ++i)
            mInPointers[i] = mIn[i].data();
        for (size_t b = 0; b < mInBuses.size(); ++b)
        {
            mInBuses[b].numChannels = 2;
            mInBuses[b].channelBuffers32 = &mInPointers[b * 2];
        }
        mData.numSamples = frames;
        mData.numOutputs = 1;
        mData.outputs = &mOutBus;
        mData.numInputs = inputBuses;
        mData.inputs = inputBuses > 0 ? mInBuses.data() : nullptr;
        mData.inputParameterChanges = &mChanges;
        mData.inputEvents = &mEvents;
        mData.outputEvents = &mOutEvents;
    }

    FakeHostBlock(const FakeHostBlock&) = delete;
    FakeHostBlock& operator=(const FakeHostBlock&) = delete;

    std::vector<std::vector<float>> mOut;
    float* mOutPointers[2] = {};
    Vst::AudioBusBuffers mOutBus;
    std::vector<std::vector<float>> mIn;
    std::vector<float*> mInPointers;
    std::vector<Vst::AudioBusBuffers> mInBuses;
    FakeParameterChanges mChanges;
    FakeEventList mEvents;
    FakeEventList mOutEvents;
    Vst::ProcessData mData;
};

} // namespace Halvorn::WrapperLib::Testing
