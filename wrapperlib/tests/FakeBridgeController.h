#pragma once

// Stand-ins for what the process-data manager needs around it (controller, plug-ins manager,
// mapping service, MIDI assignment and MIDI output managers), and a bench that puts a real
// process-data manager between them, a real handler on the fake engine and a small instrument in
// the real descriptor registry.

#include "DescriptionTestSupport.h"
#include "FakeEngineControl.h"
#include "HalvornProcessor/IBridgeController.h"
#include "HalvornProcessor/LoadProcessorFactories.h"
#include "HalvornProcessor/PlugInHandler.h"
#include "HalvornProcessor/ProcessDataManager.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamChangeOrigin.h"
#include "Params/ParamIds.h"
#include "Params/ParamValue.h"
#include "TestDescriptors.h"

#include "DynamicLibrary.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Halvorn::WrapperLib::Testing
{

/** Macros: each source drives a fixed list of targets with the source's value times a factor. */
class FakeMappingService : public IBridgeMappingService
{
public:
    bool TakeMappingChanged() override { return mChanged.exchange(false); }

    bool FindMappedTarget(uint32_t sourceId, uint32_t& target) override
    {
        const auto found = mTargets.find(sourceId);
        if (found == mTargets.end())
            return false;
        target = found->second;
        return true;
    }

    float SumContributions(uint32_t, const ParamDescriptor&) override { return mContributions; }

    void ComputeDrivenValues(uint32_t sourceId, float value, const IParamValueReader&, MappingScratch& scratch) override
    {
        scratch.mDriven.clear();
        const auto found = mDrives.find(sourceId);
        if (found == mDrives.end())
            return;
        for (const auto& [target, factor] : found->second)
            scratch.mDriven.push_back({ static_cast<int32_t>(target), value * factor });
    }

    std::atomic<bool> mChanged { false };
    std::map<uint32_t, uint32_t> mTargets;
    std::map<uint32_t, std::vector<std::pair<uint32_t, float>>> mDrives;
    float mContributions = 0.0f;
};

/** MIDI learn: assignments by (controller, channel); the takeover rule accepts or rejects every point. */
class FakeMidiAssignments : public IMidiAssignmentManager
{
public:
    MidiAssignment GetAssignment(uint32_t controller, uint32_t channel) const override
    {
        const auto found = mAssignments.find({ controller, channel });
        return found != mAssignments.end() ? found->second : MidiAssignment();
    }

    bool ApplyTakeover(uint32_t, uint32_t, int32_t mode, float& value, float, float) override
    {
        mModes.push_back(mode);
        if (mValueToSet)
            value = *mValueToSet;
        return mAccept;
    }

    std::map<std::pair<uint32_t, uint32_t>, MidiAssignment> mAssignments;
    std::vector<int32_t> mModes;
    bool mAccept = true;
    /** What the takeover turns the value into; unchanged when empty. */
    std::optional<float> mValueToSet;
};

/** The MIDI output manager: what it was given. */
class FakeOutputMidiManager : public IOutputMidiManager
{
public:
    bool PushAudioOutput(const ParameterPacket& entry) override
    {
        mPushed.push_back(entry);
        return true;
    }
    void ReflectMidiNotes(const MidiReflectContext& context, const MIDIPacketList& list) override
    {
        mReflected += list.count;
        mLastContext = context;
    }
    void WakeIfPending() override { ++mWakes; }

    std::vector<ParameterPacket> mPushed;
    uint32_t mReflected = 0;
    MidiReflectContext mLastContext;
    int mWakes = 0;
};

/** The controller: descriptors from the real registry, values received from the processor, switches. */
class FakeBridgeController : public IBridgeController
{
public:
    struct Received
    {
        int32_t mOrigin;
        uint32_t mId;
        ParamValue mValue;
    };

    void SetParamValueFromSource(int32_t origin, uint32_t paramId, ParamValue& value) override
    {
        std::lock_guard lock(mMutex);
        mReceived.push_back({ origin, paramId, value });
    }

    const ParamDescriptor& GetParamDescriptor(uint32_t paramId) const override
    {
        const uint32_t slot = ParamIds::GetSlot(paramId);
        if (slot >= mInstruments.size())
            return mDefault;
        const ParameterDescriptors* set = InstrumentParamDescArray::FindInstrumentDescriptors(mInstruments[slot]);
        return set != nullptr ? set->GetDescriptor(ParamIds::GetLocalId(paramId)) : mDefault;
    }

    uint32_t GetSlotCount() const override { return static_cast<uint32_t>(mInstruments.size()); }
    uint32_t GetInstrumentIdOfSlot(uint32_t slot) const override
    {
        return slot < mInstruments.size() ? mInstruments[slot] : 0;
    }
    bool IsAudioRunning() const override { return mAudioRunning.load(); }
    bool IsExclusive() const override { return mExclusive.load(); }

    std::optional<uint32_t> GetReservedParamId(uint32_t kind, uint32_t slot) const override
    {
        const auto found = mReserved.find({ kind, slot });
        return found != mReserved.end() ? std::optional<uint32_t>(found->second) : std::nullopt;
    }
    std::optional<uint32_t> GetReservedInternalParamId(uint32_t kind, uint32_t slot) const override
    {
        const auto found = mReservedInternal.find({ kind, slot });
        return found != mReservedInternal.end() ? std::optional<uint32_t>(found->second) : std::nullopt;
    }

    IBridgeMappingService* GetMappingService() override { return &mMapping; }
    IMidiAssignmentManager* GetMidiAssignmentManager() override { return &mAssignments; }
    IOutputMidiManager* GetOutputMidiManager() override { return &mOutputMidi; }
    void PublishEngineReadBack() override { ++mPublished; }

    /** The values received so far (copied under the lock). */
    std::vector<Received> TakeReceived()
    {
        std::lock_guard lock(mMutex);
        return std::exchange(mReceived, {});
    }

    std::vector<uint32_t> mInstruments { 25 };
    std::atomic<bool> mAudioRunning { true };
    std::atomic<bool> mExclusive { false };
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> mReserved;
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> mReservedInternal;
    FakeMappingService mMapping;
    FakeMidiAssignments mAssignments;
    FakeOutputMidiManager mOutputMidi;
    int mPublished = 0;
    ParamDescriptor mDefault;

private:
    std::mutex mMutex;
    std::vector<Received> mReceived;
};

/** The plug-ins manager: one handler per slot, processor ids, the transition kind and the primary flags. */
class FakeBridgePlugIns : public IBridgePlugInsManager
{
public:
    PlugInHandler* GetSlotHandler(uint32_t slot) override
    {
        return slot < mHandlers.size() ? mHandlers[slot] : nullptr;
    }

    bool CreateParameterPacket(uint32_t slot, const ParamDescriptor& descriptor, ParameterPacket& packet,
                               float value) override
    {
        PlugInHandler* handler = GetSlotHandler(slot);
        return handler != nullptr && handler->CreateParameterPacket(descriptor, &packet, value);
    }

    std::optional<int32_t> GetSlotProcessorId(uint32_t slot) const override
    {
        return slot < mProcessorIds.size() ? std::optional<int32_t>(mProcessorIds[slot]) : std::nullopt;
    }

    int32_t GetPresetTransitionKind() const override { return mTransitionKind; }

    bool TryTakeSlotForWriter(uint32_t slot) override
    {
        int32_t expected = 0;
        const bool taken = slot < mFlags.size() && mFlags[slot].compare_exchange_strong(expected, 2);
        ++mWriterAttempts;
        return taken;
    }

    void ReleaseSlotFromWriter(uint32_t slot) override { mFlags[slot].store(0); }

    std::vector<PlugInHandler*> mHandlers;
    std::vector<int32_t> mProcessorIds { 0 };
    int32_t mTransitionKind = 0;
    std::array<std::atomic<int32_t>, 4> mFlags {};
    int mWriterAttempts = 0;
};

/**
 * A ready process-data manager: instrument 25 in the registry (host-visible "P0".."P3" bound to
 * engine parameters 0..3, more added by the test), the fake engine with eight parameters behind a
 * real handler of slot 0, and the stand-ins above. Tests add parameters with AddVst / AddInternal
 * before calling Start.
 */
class BridgeBench
{
public:
    static constexpr uint32_t kInstrument = 25;

    BridgeBench()
    {
        InstrumentParamDescArray::DestroyInstance();
        mSet = InstrumentParamDescArray::EnsureInstrument(kInstrument);
        mSet->Reserve(512, 512);
        mFactories = LoadProcessorFactories(mLibrary, FENMAR_FAKE_ENGINE);
        mState = reinterpret_cast<Halvorn::Testing::FakeEngineGetStateFunction>(
            mLibrary.GetFunction("FakeEngineGetState", false))();
        mState->Reset();
        for (int i = 0; i < 8; ++i)
            mState->mConfig.mParams.push_back({ "E" + std::to_string(i), i });
        for (uint32_t i = 0; i < 4; ++i)
            AddVst(MakeDescriptor("P" + std::to_string(i)), static_cast<int32_t>(i));
    }

    ~BridgeBench()
    {
        mManager.reset();
        mHandler.reset();
        delete mFactories.second;
        InstrumentParamDescArray::DestroyInstance();
    }

    /** Adds a host-visible parameter, bound to `engineId` unless that is -1; answers its id. */
    uint32_t AddVst(ParamDescriptor descriptor, int32_t engineId = -1)
    {
        return Add(std::move(descriptor), engineId, false);
    }

    /** Adds an internal parameter, bound to `engineId` unless that is -1; answers its (slot 0) id. */
    uint32_t AddInternal(ParamDescriptor descriptor, int32_t engineId = -1)
    {
        return Add(std::move(descriptor), engineId, true);
    }

    /** Creates the handler and the manager and sets the manager up. */
    void Start(ProcessDataManager::TimerStart timer = ProcessDataManager::TimerStart::kManual)
    {
        mHandler =
            std::make_unique<PlugInHandler>("Fake", static_cast<int32_t>(kInstrument), mFactories.second, nullptr);
        ASSERT_TRUE(mHandler->Init(false));
        ASSERT_TRUE(mHandler->Setup({ 48000.0f }));
        mPlugIns.mHandlers = { mHandler.get() };
        mManager = std::make_unique<ProcessDataManager>(timer);
        mManager->SetUp(&mController, &mPlugIns);
        mManager->OnSlotProcessorInstalled(0);
    }

    ParameterDescriptors* mSet = nullptr;
    DynamicLibrary mLibrary;
    ProcessorFactories mFactories { nullptr, nullptr };
    Halvorn::Testing::FakeEngineState* mState = nullptr;
    FakeBridgeController mController;
    FakeBridgePlugIns mPlugIns;
    std::unique_ptr<PlugInHandler> mHandler;
    std::unique_ptr<ProcessDataManager> mManager;

private:
    uint32_t Add(ParamDescriptor descriptor, int32_t engineId, bool internal)
    {
        descriptor.mProcessorId = 0;
        const uint32_t id = AddNext(*mSet, std::move(descriptor), internal);
        if (engineId >= 0)
            mSet->SetDescriptorPlugInsBinding(id, std::nullopt, static_cast<uint32_t>(engineId));
        return id;
    }
};

} // namespace Halvorn::WrapperLib::Testing
