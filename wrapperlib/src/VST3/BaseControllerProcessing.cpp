// Processing initialisation: buses, engine manager, process-data manager, mixer, engine library.
#include "BaseController.h"
#include "MessageThread.h"

#include "HalvornProcessor/IBridgeController.h"
#include "HalvornProcessor/PlugInsManager.h"
#include "HalvornProcessor/PlugInsMixer.h"
#include "HalvornProcessor/PlugInsMixerServices.h"
#include "HalvornProcessor/ProcessDataManager.h"
#include "HalvornProcessor/ProcessDataManagerPlugIns.h"
#include "Log.h"
#include "LogMacros.h"

#include <pluginterfaces/base/ustring.h>
#include <pluginterfaces/vst/vstspeaker.h>

#include <chrono>

namespace Halvorn::WrapperLib
{

namespace
{
/**
 * The transition machine's view of the engine slots: active = the manager's primary records,
 * outgoing = its transition records, incoming = its pre-loaded records; the processing lock is the
 * primary flag and the swap lock the transition flag. Also owns the process-data manager's view of
 * the plug-ins manager. Audio thread (the machine), message thread (construction).
 */
class ManagerTransitionSlots : public ITransitionSlots
{
public:
    ManagerTransitionSlots(PlugInsManager& manager, ProcessDataManager& data)
        : mManager(manager), mData(data), mBridge(manager)
    {
    }

    uint32_t GetSlotCount() override { return static_cast<uint32_t>(mManager.GetSlotCount()); }
    int32_t GetTransitionKind() override { return mManager.GetPresetTransitionKind(); }
    bool GetWaitForAsyncLoad() override { return mManager.GetWaitForAsyncLoad(); }
    void ExchangeActiveAndIncoming(uint32_t slot) override
    {
        using std::swap;
        swap(mManager.GetPrimarySlot(slot), mManager.GetPreloadedSlot(slot));
    }
    void ExchangeActiveAndOutgoing(uint32_t slot) override
    {
        using std::swap;
        swap(mManager.GetPrimarySlot(slot), mManager.GetTransitionSlot(slot));
    }
    bool TryTakeSwapLock(uint32_t slot, bool& takenHere) override
    {
        MixerSlotFlag& flag = mManager.GetTransitionFlag(slot);
        takenHere = false;
        if (flag.GetValue() == MixerSlotFlag::kAudio)
            return true;
        takenHere = flag.TryTakeForAudio();
        return takenHere;
    }
    void ReleaseSwapLock(uint32_t slot) override { mManager.GetTransitionFlag(slot).ReleaseFromAudio(); }
    void RaiseProcessingWaiting(uint32_t slot) override { mManager.GetPrimaryFlag(slot).AnnounceWriter(); }
    void CopyHeldNotes(uint64_t (&words)[2], int32_t& count) override
    {
        words[0] = words[1] = 0;
        for (uint32_t note = 0; note < 128; ++note)
            if (mData.IsNoteHeld(0, static_cast<uint8_t>(note)))
                words[note / 64] |= uint64_t { 1 } << (note % 64);
        count = mData.GetHeldNoteCount(0);
    }
    // Plain engine handlers have no pre-processor link to renew at the end of a transition.
    void EndSlot0Transition() override {}

    ProcessDataManagerPlugIns& GetBridge() { return mBridge; }

private:
    PlugInsManager& mManager;
    ProcessDataManager& mData;
    ProcessDataManagerPlugIns mBridge;
};
} // namespace

std::unique_ptr<ProcessDataManager> BaseController::CreateProcessDataManager()
{
    // Its 20 ms timer starts once it is set up: before that every tick would only log an error.
    return std::make_unique<ProcessDataManager>(ProcessDataManager::TimerStart::kManual);
}

int32_t BaseController::FindAudioParamId(AudioParam which)
{
    switch (which)
    {
    case AudioParam::kCpu:
        return GetReservedParamId3(6, 0);
    case AudioParam::kMultiCore:
        return GetReservedParamId(18, 0);
    case AudioParam::kMidiEvent:
        return GetReservedParamId(68, 0);
    }
    return -1;
}

bool BaseController::ForceAudioParamValue(uint32_t id, const ParamValue& value, int origin)
{
    return ForceParamValue(id, value, origin);
}

std::optional<ParamValue> BaseController::GetAudioParamValue(uint32_t id)
{
    return GetCurrentValue(id);
}

uint32_t BaseController::GetSlotInstrumentIdForAudio(uint32_t slot)
{
    return slot == 0 ? PlugInsManager::kProductCatalogueIndex : 0;
}

bool BaseController::InitProcessing()
{
    using namespace Steinberg::Vst;
    AddAudioOutput(STR16("Stereo Out"), SpeakerArr::kStereo);
    AddEventInput(STR16("Midi In"), 16);

    // Whatever an earlier call made goes, users first.
    mTransitionMachine.reset();
    mTransitionSlots.reset();
    mPlugInsMixer.reset();
    mProcessDataManager.reset();
    mPlugInsManager = std::make_unique<PlugInsManager>();
    mProcessDataManager = CreateProcessDataManager();
    mPlugInsMixer = std::make_unique<PlugInsMixer>();
    mPlugInsMixer->Init(mPlugInsManager.get(), mProcessDataManager.get());
    mPlugInsMixer->SetPerformanceRecorder(mPerformanceRecorder.get());
    mPlugInsMixer->SetController(dynamic_cast<IMixerController*>(this));
    auto slots = std::make_unique<ManagerTransitionSlots>(*mPlugInsManager, *mProcessDataManager);
    ManagerTransitionSlots& bridge = *slots;
    mTransitionSlots = std::move(slots);
    mTransitionMachine = std::make_unique<AudioTransitionMachine>(*mTransitionSlots);

    bool result = true;
    if (!mPlugInsManager->Init(dynamic_cast<IParametersModifier*>(this), mPerformanceRecorder.get()))
    {
        HLOG_ERROR("init", "mPlugInsManager->Init(this) failed: ");
        result = false;
    }
    const auto start = std::chrono::steady_clock::now();
    if (mPlugInsManager->LoadPlugInsFactories())
    {
        if (mPerformanceRecorder)
            mPerformanceRecorder->AddDataPoint(
                "Audio Engine Creation", "ms",
                std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    else
    {
        HLOG_ERROR("init", "mPlugInsManager->LoadPlugInsFactories() failed: ");
        result = false;
    }

    mProcessDataManager->SetUp(dynamic_cast<IBridgeController*>(this), &bridge.GetBridge());
    if (!mProcessDataManager->isTimerRunning())
        mProcessDataManager->startTimer(ProcessDataManager::kTimerPeriodMs);
    mCpuParamId = FindAudioParamId(AudioParam::kCpu);
    mMultiCoreParamId = FindAudioParamId(AudioParam::kMultiCore);
    mMidiEventParamId = FindAudioParamId(AudioParam::kMidiEvent);
    mPlugInsMixer->SetLoadParamId(mCpuParamId);

    LockSlotProcessing(true, 0);
    if (mPlugInsManager->GetSlotCount() > 0 && mPlugInsManager->GetPrimarySlot(0).HasInstance())
    {
        const auto& info = mPlugInsManager->GetPrimarySlot(0).handler->GetInfo();
        mProcessDataManager->ResizeFeedbackStreams(0, static_cast<uint32_t>(std::max(info.mNumFeedbackOutputs, 0)));
        mMinSampleRate = info.mSampleRateA;
        mMaxSampleRate = info.mSampleRateB;
        if (info.mNumInputs > 0)
            AddAudioInput(STR16("Stereo In"), SpeakerArr::kStereo);
        if (info.mNumAuxBuffers != 0)
        {
            const bool mainBus = mHostName == "VST2 Wrapper" || (mHostName == "Standalone Halvorn" && info.mNumInputs == 0);
            AddAudioInput(STR16("Sidechain"), IsAAXWrapperHostForAudio() ? SpeakerArr::kMono : SpeakerArr::kStereo,
                          mainBus ? kMain : kAux);
        }
        if (info.mNoMidiOutput == 0 && info.mNumSlotMidiOutputs > 0)
            AddEventOutput(STR16("Midi Out"), 0);
    }
    LockSlotProcessing(false, 0);
    CreatePreviewStreamerIfSupported();
    return result;
}

bool BaseController::BindSlotEngines()
{
    if (mPlugInsManager == nullptr)
        return false;
    bool result = true;
    const uint32_t count = static_cast<uint32_t>(std::min<size_t>(mPlugInsManager->GetSlotCount(), kSlotCount));
    for (uint32_t slot = 0; slot < count; ++slot)
        result = BindSlotEngine(slot) && result;
    return result;
}

bool BaseController::BindSlotEngine(uint32_t slot)
{
    if (mPlugInsManager == nullptr || slot >= std::min<size_t>(mPlugInsManager->GetSlotCount(), kSlotCount))
        return false;
    ProcessorSlot& record = mPlugInsManager->GetPrimarySlot(slot);
    const uint32_t instrumentId = GetSlotInstrumentIdForAudio(slot);
    if (!record.HasInstance() || instrumentId == 0)
        return true;
    const bool bound = mPlugInsManager->BindVst3AndEngineParameters(record, false, { instrumentId, slot });
    if (bound && mProcessDataManager)
        mProcessDataManager->OnSlotProcessorInstalled(slot);
    return bound;
}

void BaseController::TerminateProcessing()
{
    mInitialised.store(false, std::memory_order_release);
    if (mProcessDataManager)
        for (uint32_t slot = 0; slot < kSlotCount; ++slot)
            if (const uint32_t id = GetSlotInstrumentIdForAudio(slot); id != 0)
                ReleaseEngineOutputStreams(id, slot);
    mTransitionMachine.reset();
    // The mixer and the data manager use the manager's engines: they go first.
    mPlugInsMixer.reset();
    if (mProcessDataManager)
    {
        // Its timer runs on the message thread; JUCE's stopTimer does not wait for a callback in
        // progress on another thread, so the timer is stopped there before the object goes.
        ProcessDataManager* dataManager = mProcessDataManager.get();
        if (!MessageThread::RunOnMessageThreadAndWait([dataManager] { dataManager->stopTimer(); },
                                                      std::chrono::seconds(10)))
            dataManager->stopTimer();
    }
    mProcessDataManager.reset();
    mTransitionSlots.reset();
    mPlugInsManager.reset();
}

} // namespace Halvorn::WrapperLib
