#pragma once

// Small stand-ins around the plug-ins mixer: engine handlers that write a known level, the
// plug-ins manager's slots with real slot flags, a process-data manager that maps the host buses
// like the real one and records what the mixer asked of it, and a host block with its event and
// parameter lists.

#include "HalvornProcessor/MixerSlotFlag.h"
#include "HalvornProcessor/PlugInHandler.h"
#include "HalvornProcessor/PlugInsMixerServices.h"

#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"

#include <array>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace Halvorn::WrapperLib::Testing
{

/**
 * An initialised handler without an engine library: every block writes `mLevel` (times the
 * channel number + 1) into each output channel, plus the first input channel when it has inputs,
 * and counts its blocks and the note-ons it received.
 */
class LevelHandler : public PlugInHandler
{
public:
    explicit LevelHandler(float level, int32_t inputs = 0) : PlugInHandler("Level", 0, nullptr, nullptr), mLevel(level)
    {
        mInitialized = true;
        mInfo.mVersion = 5;
        mInfo.mNumOutputs = 2;
        mInfo.mNumInputs = inputs;
        mInfo.mBlockSize = 32;
    }
    ~LevelHandler() override { mInitialized = false; }

    bool Process(ProcessData& data) override
    {
        if (mThrow)
            throw std::runtime_error("engine failure");
        mBlocks.fetch_add(1);
        mLastFrames = data.numFrames;
        mLastThread = std::this_thread::get_id();
        for (uint32_t p = 0; p < data.paramsIn.count; ++p)
            mBlockParams.push_back({ mBlocks.load(), data.paramsIn.packets[p] });
        for (uint32_t e = 0; e < data.midiIn.count; ++e)
        {
            const MIDIPacket& packet = data.midiIn.packets[e];
            if ((packet.status & 0xF0) == 0x90 && packet.data2 > 0)
            {
                mNoteOns.fetch_add(1);
                mNoteOnAt.emplace_back(mBlocks.load(), packet.sampleOffset);
            }
            else
                mReleases.fetch_add(1);
        }
        for (uint32_t c = 0; c < data.numOutputs; ++c)
            for (uint32_t i = 0; i < data.numFrames; ++i)
            {
                float sample = mLevel * static_cast<float>(c + 1);
                if (data.inputs != nullptr && data.numInputs > 0 && data.inputs[0] != nullptr)
                    sample += data.inputs[0][i];
                data.outputs[c][i] = sample;
            }
        return true;
    }

    bool SetEngineParameter(const ParameterPacket& packet) override
    {
        mDelivered.push_back(packet);
        return packet.id == mTransitionTriggerId;
    }

    bool SetParameterData(uint32_t id, const uint8_t*, int32_t*) override
    {
        mDataDelivered.push_back(id);
        return true;
    }

    void SetInitialized(bool on) { mInitialized = on; }

    float mLevel = 0.0f;
    bool mThrow = false;
    int32_t mTransitionTriggerId = -2;
    std::atomic<int32_t> mBlocks { 0 };
    std::atomic<int32_t> mNoteOns { 0 };
    std::atomic<int32_t> mReleases { 0 };
    uint32_t mLastFrames = 0;
    std::vector<std::pair<int32_t, int32_t>> mNoteOnAt;            ///< {block number from 1, offset}
    std::vector<std::pair<int32_t, ParameterPacket>> mBlockParams; ///< {block number from 1, change}
    std::thread::id mLastThread;
    std::vector<ParameterPacket> mDelivered;
    std::vector<uint32_t> mDataDelivered;
};

/** The plug-ins manager's slots: handlers (not owned) and real slot flags. */
class FakeMixerPlugIns : public IMixerPlugIns
{
public:
    uint32_t GetSlotCount() const override { return mSlotCount; }
    PlugInHandler* GetInstance(uint32_t slot, bool transition) override
    {
        if (slot >= 3)
            return nullptr;
        return transition ? mTransition[slot] : mPrimary[slot];
    }
    bool TryTakeSlot(uint32_t slot, bool transition) override
    {
        return slot < 3 && Flag(slot, transition).TryTakeForAudio();
    }
    void ReleaseSlot(uint32_t slot, bool transition) override
    {
        if (slot < 3)
            Flag(slot, transition).ReleaseFromAudio();
    }
    void SetUpProcessing(float sampleRate, const HostBufferSize& blockSize) override
    {
        mSetUpRate = sampleRate;
        mSetUpBlock = blockSize;
    }
    bool ReadBackSlotParameters(uint32_t slot) override
    {
        mReadBacks[slot].fetch_add(1);
        return mReadBackSucceeds;
    }

    MixerSlotFlag& Flag(uint32_t slot, bool transition)
    {
        return transition ? mTransitionFlags[slot] : mPrimaryFlags[slot];
    }

    uint32_t mSlotCount = 1;
    std::array<PlugInHandler*, 3> mPrimary {};
    std::array<PlugInHandler*, 3> mTransition {};
    std::array<MixerSlotFlag, 3> mPrimaryFlags;
    std::array<MixerSlotFlag, 3> mTransitionFlags;
    float mSetUpRate = 0.0f;
    HostBufferSize mSetUpBlock;
    std::array<std::atomic<int32_t>, 3> mReadBacks {};
    bool mReadBackSucceeds = true;
};

/**
 * The process-data manager's side: maps the host's first buses like the real one, turns host note
 * events into packets (holding note-ons back while the gate waits for the first note), delivers
 * the last point of each host parameter queue, and records the calls.
 */
class FakeMixerProcessData : public IMixerProcessData
{
public:
    bool SetUpHalvornProcessData(Steinberg::Vst::ProcessData& host, ProcessData& record, uint32_t slot,
                                 PlugInHandler* handler, bool takeHostParameters) override
    {
        ClearCounts(record);
        SetUpAudio(host, record, handler);
        ++mSetUps[slot];
        if (takeHostParameters)
            return SetUpParams(host.inputParameterChanges, record, slot, handler);
        return true;
    }

    void SetUpAudio(Steinberg::Vst::ProcessData& host, ProcessData& record, PlugInHandler*) override
    {
        record.numFrames = host.numSamples > 0 ? static_cast<uint32_t>(host.numSamples) : 0;
        record.numOutputs = 0;
        if (host.numOutputs > 0 && host.outputs != nullptr)
        {
            record.outputs = host.outputs[0].channelBuffers32;
            record.numOutputs = static_cast<uint32_t>(host.outputs[0].numChannels);
        }
        record.inputs = nullptr;
        record.numInputs = 0;
        record.feedback = nullptr;
        record.numFeedback = 0;
    }

    void SetUpMidi(Steinberg::Vst::ProcessData& host, ProcessData& record, uint32_t slot, PlugInHandler*,
                   int32_t& gate) override
    {
        ++mMidiSetUps[slot];
        if (host.inputEvents == nullptr || gate == 2)
            return;
        const int32_t count = host.inputEvents->getEventCount();
        for (int32_t i = 0; i < count; ++i)
        {
            Steinberg::Vst::Event e {};
            host.inputEvents->getEvent(i, e);
            MIDIPacket packet;
            packet.sampleOffset = e.sampleOffset;
            packet.length = 3;
            if (e.type == Steinberg::Vst::Event::kNoteOnEvent)
            {
                packet.status = 0x90;
                packet.data1 = static_cast<uint8_t>(e.noteOn.pitch);
                packet.data2 = static_cast<uint8_t>(e.noteOn.velocity * 127.0f);
                if (gate == 1)
                {
                    gate = 2;
                    continue;
                }
            }
            else if (e.type == Steinberg::Vst::Event::kNoteOffEvent)
            {
                packet.status = 0x80;
                packet.data1 = static_cast<uint8_t>(e.noteOff.pitch);
            }
            else
                continue;
            if (gate == 4 && packet.status != 0x80)
                continue;
            record.midiIn.packets[record.midiIn.count++] = packet;
        }
    }

    bool SetUpParams(Steinberg::Vst::IParameterChanges* changes, ProcessData& record, uint32_t slot,
                     PlugInHandler*) override
    {
        ++mParamSetUps[slot];
        for (const ParameterPacket& packet : mUiValues[slot])
            record.paramsIn.packets[record.paramsIn.count++] = packet;
        mUiValues[slot].clear();
        for (uint32_t id : mUiData[slot])
        {
            DataPacket& packet = record.dataIn.packets[record.dataIn.count++];
            packet.index = static_cast<int32_t>(id);
            packet.size = 0;
            packet.data = nullptr;
        }
        mUiData[slot].clear();
        if (changes == nullptr)
            return true;
        for (int32_t q = 0; q < changes->getParameterCount(); ++q)
        {
            Steinberg::Vst::IParamValueQueue* queue = changes->getParameterData(q);
            const int32_t points = queue->getPointCount();
            if (points == 0)
                continue;
            int32_t offset = 0;
            Steinberg::Vst::ParamValue value = 0.0;
            queue->getPoint(points - 1, offset, value);
            record.paramsIn.packets[record.paramsIn.count++] = { static_cast<int32_t>(queue->getParameterId()), offset,
                                                                 static_cast<float>(value) };
        }
        return true;
    }

    bool TearDownHalvornProcessData(ProcessData& record, Steinberg::Vst::ProcessData&, uint32_t slot, PlugInHandler*,
                                    bool collectOutputs) override
    {
        ++(collectOutputs ? mTearDowns : mSilentTearDowns)[slot];
        ClearCounts(record);
        return true;
    }

    void ReturnDataBuffers(ProcessData& record, uint32_t slot) override
    {
        mReturnedData[slot] += record.dataIn.count;
        record.dataIn.count = 0;
    }

    int32_t GetHeldNoteCount(uint32_t slot) const override { return mHeldNotes[slot]; }

    bool PushOutputParameter(uint32_t slot, const ParameterPacket& packet) override
    {
        mOutputs.push_back({ slot, packet });
        return true;
    }

    static void ClearCounts(ProcessData& record)
    {
        record.midiIn.count = record.paramsIn.count = record.dataIn.count = 0;
        record.paramsOut.count = record.dataOut.count = record.midiOut.count = 0;
    }

    struct Output
    {
        uint32_t mSlot = 0;
        ParameterPacket mPacket;
    };

    std::array<int32_t, 4> mSetUps {};
    std::array<int32_t, 4> mMidiSetUps {};
    std::array<int32_t, 4> mParamSetUps {};
    std::array<int32_t, 4> mTearDowns {};
    std::array<int32_t, 4> mSilentTearDowns {};
    std::array<uint32_t, 4> mReturnedData {};
    std::array<int32_t, 4> mHeldNotes {};
    std::array<std::vector<ParameterPacket>, 4> mUiValues;
    std::array<std::vector<uint32_t>, 4> mUiData;
    std::vector<Output> mOutputs;
};

/** A host event list over a vector; added events are kept too. */
class TestEventList : public Steinberg::Vst::IEventList
{
public:
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
    Steinberg::int32 PLUGIN_API getEventCount() override { return static_cast<Steinberg::int32>(mEvents.size()); }
    Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32 index, Steinberg::Vst::Event& e) override
    {
        if (index < 0 || index >= getEventCount())
            return Steinberg::kInvalidArgument;
        e = mEvents[static_cast<size_t>(index)];
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API addEvent(Steinberg::Vst::Event& e) override
    {
        mEvents.push_back(e);
        return Steinberg::kResultOk;
    }

    void AddNote(bool on, int32_t pitch, int32_t offset, float velocity = 0.8f)
    {
        Steinberg::Vst::Event e {};
        e.sampleOffset = offset;
        if (on)
        {
            e.type = Steinberg::Vst::Event::kNoteOnEvent;
            e.noteOn.pitch = static_cast<Steinberg::int16>(pitch);
            e.noteOn.velocity = velocity;
        }
        else
        {
            e.type = Steinberg::Vst::Event::kNoteOffEvent;
            e.noteOff.pitch = static_cast<Steinberg::int16>(pitch);
        }
        mEvents.push_back(e);
    }

    std::vector<Steinberg::Vst::Event> mEvents;
};

/** One host parameter queue over a vector of {offset, value}. */
class TestParamQueue final : public Steinberg::Vst::IParamValueQueue
{
public:
    explicit TestParamQueue(Steinberg::Vst::ParamID id) : mId(id) {}
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return mId; }
    Steinberg::int32 PLUGIN_API getPointCount() override { return static_cast<Steinberg::int32>(mPoints.size()); }
    Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& offset,
                                           Steinberg::Vst::ParamValue& value) override
    {
        if (index < 0 || index >= getPointCount())
            return Steinberg::kInvalidArgument;
        offset = mPoints[static_cast<size_t>(index)].first;
        value = mPoints[static_cast<size_t>(index)].second;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 offset, Steinberg::Vst::ParamValue value,
                                           Steinberg::int32& index) override
    {
        mPoints.emplace_back(offset, value);
        index = getPointCount() - 1;
        return Steinberg::kResultOk;
    }

    Steinberg::Vst::ParamID mId;
    std::vector<std::pair<int32_t, double>> mPoints;
};

/** Host parameter changes over a vector of queues. */
class TestParamChanges : public Steinberg::Vst::IParameterChanges
{
public:
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
    Steinberg::int32 PLUGIN_API getParameterCount() override { return static_cast<Steinberg::int32>(mQueues.size()); }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override
    {
        if (index < 0 || index >= getParameterCount())
            return nullptr;
        return mQueues[static_cast<size_t>(index)].get();
    }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                  Steinberg::int32& index) override
    {
        mQueues.push_back(std::make_unique<TestParamQueue>(id));
        index = getParameterCount() - 1;
        return mQueues.back().get();
    }

    TestParamQueue& Add(Steinberg::Vst::ParamID id)
    {
        Steinberg::int32 index = 0;
        addParameterData(id, index);
        return *mQueues.back();
    }

    std::vector<std::unique_ptr<TestParamQueue>> mQueues;
};

/** A host block: one stereo output bus of `capacity` frames (filled with a marker), events, parameter changes, context.
 */
struct TestHostBlock
{
    explicit TestHostBlock(uint32_t capacity = 4096) : mLeft(capacity, kStale), mRight(capacity, kStale)
    {
        mChannels[0] = mLeft.data();
        mChannels[1] = mRight.data();
        mBus.numChannels = 2;
        mBus.channelBuffers32 = mChannels;
        mData.numOutputs = 1;
        mData.outputs = &mBus;
        mData.inputEvents = &mEvents;
        mData.inputParameterChanges = &mChanges;
        mContext.sampleRate = 48000.0;
        mContext.tempo = 120.0;
        mContext.state = Steinberg::Vst::ProcessContext::kTempoValid;
        mData.processContext = &mContext;
        mData.processMode = Steinberg::Vst::kRealtime;
    }

    /** Sets the frame count and fills the outputs with the stale marker. */
    Steinberg::Vst::ProcessData& Block(uint32_t frames)
    {
        mData.numSamples = static_cast<Steinberg::int32>(frames);
        std::fill(mLeft.begin(), mLeft.end(), kStale);
        std::fill(mRight.begin(), mRight.end(), kStale);
        return mData;
    }

    static constexpr float kStale = 123.0f;
    std::vector<float> mLeft;
    std::vector<float> mRight;
    float* mChannels[2] = {};
    Steinberg::Vst::AudioBusBuffers mBus;
    TestEventList mEvents;
    TestParamChanges mChanges;
    Steinberg::Vst::ProcessContext mContext {};
    Steinberg::Vst::ProcessData mData;
};

} // namespace Halvorn::WrapperLib::Testing
