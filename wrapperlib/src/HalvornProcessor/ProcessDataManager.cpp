// The process-data manager: its life, the 20 ms drain of the engine-to-UI queues, the release of
// pending buffers and the per-slot state that the controller sets up.

#include "HalvornProcessor/ProcessDataManager.h"

#include "HalvornProcessor/PlugInHandler.h"
#include "HalvornProcessor/ProcessDataManagerLog.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamChangeOrigin.h"
#include "Params/ParamIds.h"
#include "Params/ParamValue.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <new>

namespace Halvorn::WrapperLib
{

namespace
{
constexpr uint32_t kKeyboardNoteKind = 0;
constexpr uint32_t kMidiChannelKind = 5;
} // namespace

ProcessDataManager::ProcessDataManager(TimerStart start)
    : mQueues(new QueueBlock()), mJuce(std::make_unique<juce::ScopedJuceInitialiser_GUI>())
{
    mMappingScratch.mDriven.reserve(100);
    mMappingScratch.mWork.reserve(100);
    mMappingScratch.mContributionCache.reserve(128);
    mMappingScratch.mSourceCache.reserve(100);
    for (uint32_t slot = 0; slot < kSlots; ++slot)
    {
        mSlotOutputMode[slot].store(1, std::memory_order_relaxed);
        mSlotOutputChannel[slot].store(-1, std::memory_order_relaxed);
    }
    if (start == TimerStart::kStart)
        startTimer(kTimerPeriodMs);
}

ProcessDataManager::~ProcessDataManager()
{
    PDM_LOG_DEBUG("exit", "In : ~ProcessDataManager");
    stopTimer();
    for (uint32_t slot = 0; slot < kSlots; ++slot)
        FreePendingBuffers(slot, true);
    PDM_LOG_DEBUG("exit", "Out : ~ProcessDataManager");
}

void ProcessDataManager::SetUp(IBridgeController* controller, IBridgePlugInsManager* plugInsManager)
{
    if (controller == nullptr)
        return;
    if (IsSetUp())
        PDM_LOG_ERROR("internal", "second call to this function processDataManager::SetUp should not happen");
    mController = controller;
    mOutputMidiManager = controller->GetOutputMidiManager();
    mMidiChannelParamId = controller->GetReservedInternalParamId(kMidiChannelKind, 0);
    if (!mMidiChannelParamId.has_value())
        PDM_LOG_ERROR("internal", "Couldn't find \"MIDI Channel\" reserved param.");
    mKeyboardBaseSlot0 = controller->GetReservedParamId(kKeyboardNoteKind, 0);
    mKeyboardBase[0] = mKeyboardBaseSlot0;
    mPlugInsManager = plugInsManager;
    mPolyPressureLookedUp = false;
    mSetUp.store(true, std::memory_order_release);
}

void ProcessDataManager::timerCallback()
{
    // A JUCE timer callback must never let an exception out: it would end the host.
    try
    {
        // The set-up flag is read first (acquire): only then are the controller and manager
        // pointers that SetUp wrote on another thread safe to read.
        if (!IsSetUp())
        {
            PDM_LOG_ERROR("message", "you need to call setup first");
            return;
        }
        PDM_LOG_DEBUG("message", "run ProcessDataManager::timerCallback");
        if (mController == nullptr)
            return;
        for (uint32_t slot = 0; slot < kTimerSlots; ++slot)
            DrainSlot(slot);
        LogArenaFallbacks();
        ReportRebufferizerErrors();
        if (IsSetUp())
            mController->PublishEngineReadBack();
    }
    catch (const std::exception& error)
    {
        PDM_LOG_ERROR("message", "ProcessDataManager::timerCallback failed: ", error.what());
    }
    catch (...)
    {
        PDM_LOG_ERROR("message", "ProcessDataManager::timerCallback failed with an unknown exception");
    }
}

void ProcessDataManager::ReportRebufferizerErrors()
{
    // The processing threads only count these errors; their texts are written here.
    if (mPlugInsManager == nullptr)
        return;
    const uint32_t slots = std::min(mController->GetSlotCount(), kTimerSlots);
    for (uint32_t slot = 0; slot < slots; ++slot)
    {
        // The controller has more slots than the manager runs: asking for those would log an error
        // every tick.
        if (!mPlugInsManager->GetSlotProcessorId(slot).has_value())
            continue;
        if (PlugInHandler* handler = mPlugInsManager->GetSlotHandler(slot))
            handler->GetRebufferizer().ReportSizeErrors();
    }
}

void ProcessDataManager::DrainSlot(uint32_t slot)
{
    QueueBlock& queues = *mQueues;

    MessageEntry entry;
    for (int32_t i = 0; i < kBuffersToFreePerTick && queues.mBuffersToFree[slot].Pop(entry); ++i)
        FreeMallocPayload(entry);

    MessageOutputQueue& output = queues.mMessageOutputQueue[slot];
    int32_t budget = kMessagesPerTick;
    while (budget >= 0 && output.mRing.Pop(entry))
    {
        try
        {
            ParamValue value(entry.data, entry.size);
            mController->SetParamValueFromSource(ParamChangeOrigin::kProcessor, static_cast<uint32_t>(entry.index),
                                                 value);
        }
        catch (const std::bad_alloc&)
        {
            PDM_LOG_ERROR("message", "ProcessDataManager::timerCallback working quit unexpectedly");
        }
        catch (...)
        {
            // The controller's failure must not keep the payload: release it below and go on.
            PDM_LOG_ERROR("message", "ProcessDataManager::timerCallback working quit unexpectedly");
        }
        --budget;
        ReleaseOutputPayload(slot, entry);
    }
    if (budget < 0)
        ::Halvorn::LogDetail::ConditionFailed("message", "nb_messages_max >= 0", __FILE__, __LINE__,
                                              "too many messages pushed on mMessageOutputQueue by audioengine");

    ParameterPacket change;
    for (int32_t i = 0; i < kParamOutputsPerTick && queues.mParamOutputQueue[slot].Pop(change); ++i)
    {
        ParamValue value(change.value);
        mController->SetParamValueFromSource(ParamChangeOrigin::kProcessor, static_cast<uint32_t>(change.id), value);
    }
    mOutputOverflow[slot].store(false, std::memory_order_release);
}

void ProcessDataManager::LogArenaFallbacks()
{
    for (uint32_t slot = 0; slot < kSlots; ++slot)
    {
        const uint64_t count = mArenaFallbacks[slot].load(std::memory_order_relaxed);
        if (count == mArenaFallbacksLogged[slot])
            continue;
        PDM_LOG_WARNING("process", "engine messages copied outside the message arena", LogVar("slot", slot),
                        LogVar("count", count - mArenaFallbacksLogged[slot]));
        mArenaFallbacksLogged[slot] = count;
    }
}

void ProcessDataManager::ReleaseOutputPayload(uint32_t slot, const MessageEntry& entry)
{
    if (entry.flags == 0)
    {
        FreeMallocPayload(entry);
        return;
    }
    MessageArena& arena = mQueues->mMessageOutputQueue[slot].mArena;
    switch (arena.Release(entry.data, entry.size))
    {
    case MessageArena::ReleaseResult::kOk:
        return;
    case MessageArena::ReleaseResult::kInvalidFree:
        PDM_LOG_ERROR("message", "invalid free");
        return;
    case MessageArena::ReleaseResult::kOutOfOrder:
        // Payloads are released strictly in queue order; if that ever breaks, continue right after
        // this payload so that the arena does not stay blocked.
        PDM_LOG_ERROR("message", "forgot to free", LogVar("slot", slot));
        arena.Resync(entry.data, entry.size);
        return;
    }
}

void ProcessDataManager::FreeMallocPayload(const MessageEntry& entry)
{
    if (entry.data == nullptr)
    {
        PDM_LOG_ERROR("message", "invalid free");
        return;
    }
    std::free(const_cast<void*>(entry.data));
}

void ProcessDataManager::FreePendingBuffers(uint32_t slot, bool alsoMidi)
{
    if (slot >= kSlots)
        return;
    QueueBlock& queues = *mQueues;
    MessageEntry entry;
    while (queues.mMessageInputQueue[slot].Pop(entry))
        FreeMallocPayload(entry);
    while (queues.mBuffersToFree[slot].Pop(entry))
        FreeMallocPayload(entry);
    queues.mParamInputQueue[slot].Clear();
    queues.mCrossSlotQueue[slot].Clear();
    if (alsoMidi)
    {
        queues.mKeyboardMidi[slot].Clear();
        queues.mHeldBackMidi[slot].Clear();
    }
    while (queues.mMessageOutputQueue[slot].mRing.Pop(entry))
        ReleaseOutputPayload(slot, entry);
    queues.mParamOutputQueue[slot].Clear();
}

void ProcessDataManager::OnSlotProcessorInstalled(uint32_t slot)
{
    if (mController == nullptr || slot >= kSlots)
        return;
    mKeyboardBase[slot] = slot < kTimerSlots ? mController->GetReservedParamId(kKeyboardNoteKind, slot) : std::nullopt;
    if (slot == 0)
        mKeyboardBaseSlot0 = mKeyboardBase[0];
    const uint32_t instrumentId = mController->GetInstrumentIdOfSlot(slot);
    if (slot == 0)
    {
        // Slot 0: the local ids are the global ones.
        mAllSoundsOffId = InstrumentParamDescArray::GetParamIdFromName(instrumentId, "VST3_CtrlAllSoundsOff");
        mAllNotesOffId = InstrumentParamDescArray::GetParamIdFromName(instrumentId, "VST3_CtrlAllNotesOff");
        mPolyPressureLookedUp = false;
    }
    if (slot >= kTimerSlots)
        return;
    SlotValueCache& cache = mValueCaches[slot];
    const ParameterDescriptors* set = InstrumentParamDescArray::FindInstrumentDescriptors(instrumentId);
    if (set == nullptr)
    {
        cache.Resize(0, 0);
        return;
    }
    const auto& vst = set->GetVstParamDescriptors();
    const auto& internal = set->GetInternalParamDescriptors();
    cache.Resize(vst.size(), internal.size());
    for (size_t i = 0; i < vst.size(); ++i)
        if (vst[i].mDefaultValue.IsFloat())
            cache.Set(static_cast<uint32_t>(i), vst[i].mDefaultValue.GetFloat());
    for (size_t i = 0; i < internal.size(); ++i)
        if (internal[i].mDefaultValue.IsFloat())
            cache.Set(ParamIds::MakeLocalId(static_cast<uint32_t>(i), true), internal[i].mDefaultValue.GetFloat());
}

void ProcessDataManager::SetCachedValue(uint32_t paramId, float value)
{
    const uint32_t slot = ParamIds::GetSlot(paramId);
    if (slot < kTimerSlots)
        mValueCaches[slot].Set(ParamIds::GetLocalId(paramId), value);
}

float ProcessDataManager::GetCachedValue(uint32_t paramId) const
{
    const uint32_t slot = ParamIds::GetSlot(paramId);
    return slot < kTimerSlots ? mValueCaches[slot].Get(ParamIds::GetLocalId(paramId)) : 0.0f;
}

void ProcessDataManager::ResizeFeedbackStreams(uint32_t slot, uint32_t count)
{
    if (slot >= kSlots)
        return;
    auto& streams = mQueues->mFeedbackStreams[slot];
    streams.resize(count);
    for (auto& stream : streams)
        if (!stream)
            stream = std::make_unique<FeedbackStream>();
}

void ProcessDataManager::SetFeedbackSampleRate(float rate)
{
    for (auto& streams : mQueues->mFeedbackStreams)
        for (auto& stream : streams)
            stream->SetSampleRate(rate);
}

FeedbackStream* ProcessDataManager::GetFeedbackStream(uint32_t slot, uint32_t index)
{
    if (slot >= kSlots || index >= mQueues->mFeedbackStreams[slot].size())
        return nullptr;
    return mQueues->mFeedbackStreams[slot][index].get();
}

void ProcessDataManager::SetGlobalOutputChannel(std::optional<uint8_t> channel)
{
    mGlobalOutputChannel.store(channel.has_value() ? (*channel & 0x0F) : -1, std::memory_order_relaxed);
}

void ProcessDataManager::SetSlotOutputRule(uint32_t slot, const SlotOutputRule& rule)
{
    if (slot >= kSlots)
        return;
    mSlotOutputMode[slot].store(rule.mMode, std::memory_order_relaxed);
    mSlotOutputChannel[slot].store(rule.mChannel.has_value() ? (*rule.mChannel & 0x0F) : -1, std::memory_order_relaxed);
}

int32_t ProcessDataManager::GetHeldNoteCount(uint32_t slot) const
{
    return slot < kSlots ? mHeldNotes[slot].mCount.load(std::memory_order_relaxed) : 0;
}

bool ProcessDataManager::IsNoteHeld(uint32_t slot, uint8_t note) const
{
    if (slot >= kSlots || note > 127)
        return false;
    const uint64_t word = mHeldNotes[slot].mWords[note >> 6].load(std::memory_order_relaxed);
    return (word >> (note & 63)) & 1u;
}

bool ProcessDataManager::IsOutputOverflowing(uint32_t slot) const
{
    return slot < kSlots && mOutputOverflow[slot].load(std::memory_order_acquire);
}

uint64_t ProcessDataManager::GetArenaFallbackCount(uint32_t slot) const
{
    return slot < kSlots ? mArenaFallbacks[slot].load(std::memory_order_relaxed) : 0;
}

} // namespace Halvorn::WrapperLib
