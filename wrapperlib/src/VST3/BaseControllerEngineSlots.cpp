// The controller's engine slots: slot locks, engine swap requests, engine output streams, engine
// values forwarded to the parameters, the deferred editor tasks.
#include "BaseController.h"

#include "BaseControllerMessageListener.h"
#include "CException.h"
#include "HalvornProcessor/PlugInsManager.h"
#include "HalvornProcessor/ProcessDataManager.h"
#include "HalvornProcessor/ValueScaling.h"
#include "Log.h"
#include "LogMacros.h"
#include "MessageThread.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace Halvorn::WrapperLib
{

namespace
{
constexpr auto kSwapWaitLimit = std::chrono::microseconds(499999);
/** Origin of values that come back from the engine. */
constexpr int kOriginEngine = 3;

uint32_t ActiveSlotCount(PlugInsManager* manager)
{
    return manager == nullptr ? 0u : static_cast<uint32_t>(std::min<size_t>(manager->GetSlotCount(), 3));
}
} // namespace

SlotTransitionFields& BaseController::GetSlotTransition(uint32_t slot, int32_t part)
{
    auto& set = part == 1 ? mShadowSlotTransitions : mSlotTransitions;
    return set[std::min<size_t>(slot, kSlotCount - 1)];
}

void BaseController::RefreshMultiCore()
{
    if (mMultiCoreParamId < 0)
        return;
    const std::optional<ParamValue> value = GetAudioParamValue(static_cast<uint32_t>(mMultiCoreParamId));
    if (!value)
        return;
    if (!value->IsFloat())
    {
        HLOG_ERROR("internal", "GetFloat called on a ParamValue containing data.");
        mMultiCore.store(false, std::memory_order_release);
        return;
    }
    mMultiCore.store(value->GetFloat() > 0.5f, std::memory_order_release);
}

void BaseController::LockSlotProcessing(bool lock, uint32_t slot)
{
    if (!lock && slot == 0)
        RefreshMultiCore();
    if (mPlugInsMixer == nullptr || mPlugInsManager == nullptr)
        return;
    const uint32_t count = ActiveSlotCount(mPlugInsManager.get());
    if (slot >= count)
        return;
    const uint32_t last = slot == 0 ? count : slot + 1;
    for (uint32_t i = slot; i < last; ++i)
    {
        MixerSlotFlag& flag = mPlugInsManager->GetPrimaryFlag(i);
        if (lock)
            flag.TakeForWriter();
        else
            flag.ReleaseFromWriter();
    }
}

bool BaseController::IsAudioRunning() const
{
    if (mAudioActive.load(std::memory_order_acquire) && mAudioProcessing.load(std::memory_order_acquire))
        return true;
    // Hosts that never call setProcessing still run blocks: count a block within the last 0.5 s.
    const int64_t last = mLastBlockNs.load(std::memory_order_acquire);
    if (last == 0 || !mAudioActive.load(std::memory_order_acquire))
        return false;
    const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    return now - last < 500'000'000;
}

void BaseController::SwapNow(uint32_t slot, int32_t tag)
{
    if (mPlugInsManager != nullptr && slot < ActiveSlotCount(mPlugInsManager.get()))
    {
        using std::swap;
        swap(mPlugInsManager->GetPrimarySlot(slot), mPlugInsManager->GetTransitionSlot(slot));
        mPlugInsManager->GetPrimaryFlag(slot).AnnounceWriter();
        swap(mPlugInsManager->GetPrimarySlot(slot), mPlugInsManager->GetPreloadedSlot(slot));
    }
    SlotTransitionFields& fields = mSlotTransitions[slot];
    fields.mPreviousTag = fields.mCurrentTag;
    fields.mCurrentTag = tag;
}

void BaseController::RequestEngineSwap(uint32_t slot, int32_t tag, int32_t part)
{
    if (slot >= kSlotCount || !GetSlotTransition(slot, part).mSwapOnLoad.load(std::memory_order_acquire))
        return;
    // Without a running audio thread nobody would take the request: swap here.
    if (!IsAudioRunning())
    {
        SwapNow(slot, tag);
        return;
    }
    OnEngineSwapRequested(slot);
    SlotTransitionFields& fields = mSlotTransitions[slot];
    fields.mRequestedTag = tag;
    fields.mSwapState.store(SlotTransitionFields::kSwapRequested, std::memory_order_release);
    std::array<bool, kSlotCount> requested {};
    requested[slot] = true;
    StartSwapTimer();
    WaitForSwapsAndCollect(requested);
}

void BaseController::RequestEngineSwaps(const std::array<int32_t, kSlotCount>& tags, int32_t part)
{
    std::array<bool, kSlotCount> requested {};
    bool any = false;
    for (uint32_t slot = 0; slot < kSlotCount; ++slot)
    {
        requested[slot] = GetSlotTransition(slot, part).mSwapOnLoad.load(std::memory_order_acquire);
        any = any || requested[slot];
    }
    if (!any)
        return;
    if (!IsAudioRunning())
    {
        for (uint32_t slot = 0; slot < kSlotCount; ++slot)
            if (requested[slot])
                SwapNow(slot, tags[slot]);
        return;
    }
    for (uint32_t slot = 0; slot < kSlotCount; ++slot)
        if (requested[slot])
            OnEngineSwapRequested(slot);
    for (uint32_t slot = 0; slot < kSlotCount; ++slot)
        if (requested[slot])
        {
            mSlotTransitions[slot].mRequestedTag = tags[slot];
            mSlotTransitions[slot].mSwapState.store(SlotTransitionFields::kSwapRequested, std::memory_order_release);
        }
    StartSwapTimer();
    WaitForSwapsAndCollect(requested);
}

void BaseController::WaitForSwapsAndCollect(const std::array<bool, kSlotCount>& requested)
{
    const auto pending = [&]
    {
        for (uint32_t slot = 0; slot < kSlotCount; ++slot)
            if (requested[slot] &&
                mSlotTransitions[slot].mSwapState.load(std::memory_order_acquire) == SlotTransitionFields::kSwapRequested)
                return true;
        return false;
    };
    const auto start = std::chrono::steady_clock::now();
    while (pending() && std::chrono::steady_clock::now() - start < kSwapWaitLimit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (pending())
        HLOG_ERROR("internal", "Timeout before end of engine swap");

    // Collect the engines whose transition finished; the rest stays for the listener's timer.
    const uint32_t count = ActiveSlotCount(mPlugInsManager.get());
    bool pendingSwaps = false;
    for (uint32_t slot = 0; slot < count; ++slot)
    {
        SlotTransitionFields& fields = mSlotTransitions[slot];
        if (fields.mSwapState.load(std::memory_order_acquire) == SlotTransitionFields::kTransitionFinished)
        {
            mPlugInsManager->TakeProcessorFromSlot(slot);
            fields.mSwapState.store(SlotTransitionFields::kIdle, std::memory_order_release);
        }
        else if (fields.mSwapState.load(std::memory_order_acquire) != SlotTransitionFields::kIdle)
        {
            pendingSwaps = true;
        }
    }
    if (!pendingSwaps && mMessageListener != nullptr)
        mMessageListener->stopTimer(BaseControllerMessageListener::kEngineSwapTimer);
}

void BaseController::StartSwapTimer()
{
    // The timer collects what the audio thread finishes after the wait gave up.
    if (mMessageListener != nullptr)
        mMessageListener->StartListenerTimer(BaseControllerMessageListener::kEngineSwapTimer);
}

void BaseController::ReturnEnginesToCache()
{
    const uint32_t count = ActiveSlotCount(mPlugInsManager.get());
    for (uint32_t slot = 0; slot < count; ++slot)
    {
        ProcessorSlot& incoming = mPlugInsManager->GetPreloadedSlot(slot);
        if (incoming.HasInstance())
            mPlugInsManager->AddToCacheOrDestroy(incoming);
    }
}

void BaseController::SetupEngineOutputStreams(uint32_t instrumentId, uint32_t slot)
{
    const ParameterDescriptors* set = InstrumentParamDescArray::FindInstrumentDescriptors(instrumentId);
    if (set == nullptr || mProcessDataManager == nullptr || slot >= kSlotCount)
        return;
    // The range is the slot's own parameters (in the records this thread's lookups use): a slot
    // whose parameters were never created, or that holds another instrument, has none to bind.
    const ControllerSlotData data = GetSlotData(slot);
    const ControllerSlotRecord& record = *data.mSlot;
    const bool holdsInstrument = record.mInstrumentIndex == instrumentId;
    std::set<int32_t> streams;
    for (const uint32_t paramId : set->GetStreamParamIds())
    {
        const ParamDescriptor& descriptor = set->GetDescriptor(paramId);
        if (!streams.insert(descriptor.mStreamId).second)
            HALVORN_THROW("Multiple streams define the same id for their \"stream\" attribute.");
        const bool internal = ParamIds::IsInternal(paramId);
        const uint32_t index = ParamIds::GetIndex(paramId);
        size_t range = 0;
        if (holdsInstrument)
            range = internal    ? record.mInternalParameters.size()
                    : slot == 0 ? static_cast<size_t>(std::max(data.mVstParameters->getParameterCount(), 0))
                                : record.mVstParameters.size();
        if (index >= range)
        {
            HLOG_ERROR("parameters", "Can't send engine value to controller: param " + std::to_string(paramId) +
                                         " doesn't exist in slot " + std::to_string(slot));
            return;
        }
        const uint32_t id = (index + slot * ParamIds::kSlotStride) | (internal ? ParamIds::kInternalBit : 0u);
        if (descriptor.mStreamId < 0)
            continue;
        FeedbackStream* stream = mProcessDataManager->GetFeedbackStream(slot, static_cast<uint32_t>(descriptor.mStreamId));
        if (stream == nullptr)
            continue;
        const void* address = stream;
        WriteStreamParamValue(id, ParamValue(&address, sizeof address));
    }
}

void BaseController::ReleaseEngineOutputStreams(uint32_t instrumentId, uint32_t slot)
{
    const ParameterDescriptors* set = InstrumentParamDescArray::FindInstrumentDescriptors(instrumentId);
    if (set == nullptr)
        return;
    const uint64_t zero = 0;
    for (const uint32_t paramId : set->GetStreamParamIds())
    {
        const uint32_t index = ParamIds::GetIndex(paramId);
        if (index >= set->GetInternalParamDescriptors().size())
            continue;
        const uint32_t id = (index + slot * ParamIds::kSlotStride) | ParamIds::kInternalBit;
        WriteStreamParamValue(id, ParamValue(&zero, sizeof zero));
    }
}

void BaseController::WriteStreamParamValue(uint32_t id, const ParamValue& value)
{
    // The flag that lets a stream value through must be up on the thread that applies it, so an
    // off-thread binding posts the whole write, not only the value.
    if (MustPostToMessageThread())
    {
        MessageThread::Post(
            WhileAlive([id, value](BaseController& controller) { controller.WriteStreamParamValue(id, value); }));
        return;
    }
    struct BindingScope
    {
        int& mDepth;
        explicit BindingScope(int& depth) : mDepth(depth) { ++mDepth; }
        ~BindingScope() { --mDepth; }
    } scope(mBindingStreams);
    // The only path that may put a buffer address into a parameter.
    ForceAudioParamValue(id, value, kOriginEngine);
}

void BaseController::ForwardEngineValues()
{
    // The note-activity notice raised by the audio thread (at most once per block).
    if (mMidiEventPending.exchange(false, std::memory_order_acq_rel) && mMidiEventParamId >= 0)
        ForceAudioParamValue(static_cast<uint32_t>(mMidiEventParamId), ParamValue(1.0f), 5);
    if (mPresetLoading || mPlugInsManager == nullptr)
        return;
    const std::vector<ReadBackItem>& lists = mPlugInsManager->SwapReadBackLists();
    for (uint32_t slot = 0; slot < kSlotCount && slot < lists.size(); ++slot)
    {
        const uint32_t instrumentId = GetSlotInstrumentIdForAudio(slot);
        if (instrumentId == 0)
            continue;
        const ParameterDescriptors* set = InstrumentParamDescArray::FindInstrumentDescriptors(instrumentId);
        if (set == nullptr)
            continue;
        for (const ReadBackEntry& entry : lists[slot].saved)
        {
            if (entry.paramIndex < 0)
                continue;
            const uint32_t local = static_cast<uint32_t>(entry.paramIndex);
            const uint32_t id = ParamIds::MakeGlobalId(slot, local);
            if (!entry.value.IsFloat())
            {
                ForceAudioParamValue(id, entry.value, kOriginEngine);
                continue;
            }
            const float scaled = ScaleIProcessorValueToParam(set->GetDescriptor(local),
                                                             static_cast<uint32_t>(entry.stepCount),
                                                             entry.value.GetFloat());
            const std::optional<ParamValue> current = GetAudioParamValue(id);
            if (!current || !current->IsFloat() || current->GetFloat() != scaled)
                ForceAudioParamValue(id, ParamValue(scaled), kOriginEngine);
        }
        if (!IsSlotEditorShown(slot))
            continue;
        for (const ReadBackEntry& entry : lists[slot].other)
            if (entry.paramIndex >= 0)
                ForwardInternalEngineValue(slot, static_cast<uint32_t>(entry.paramIndex), entry.value,
                                           static_cast<uint32_t>(entry.stepCount));
    }
}

void BaseController::ForwardInternalEngineValue(uint32_t slot, uint32_t index, const ParamValue& value, uint32_t steps)
{
    // `index` is the parameter's local id (bit 31 for an internal one).
    const uint32_t id = ParamIds::MakeGlobalId(slot, index);
    if (!value.IsFloat())
    {
        ForceAudioParamValue(id, value, kOriginEngine);
        return;
    }
    const ParameterDescriptors* set = InstrumentParamDescArray::FindInstrumentDescriptors(GetSlotInstrumentIdForAudio(slot));
    if (set == nullptr)
        return;
    const float scaled = ScaleIProcessorValueToParam(set->GetDescriptor(index), steps, value.GetFloat());
    const std::optional<ParamValue> current = GetAudioParamValue(id);
    if (current && current->IsFloat() && current->GetFloat() == scaled)
        return;
    ForceAudioParamValue(id, ParamValue(scaled), kOriginEngine);
}

void BaseController::DisplayMissingFilePopup()
{
    // The preset browser controller shows the popup; until it exists the task fails inside the runner.
    QueueEditorTask([] { throw std::runtime_error("The preset Browser Controller hasn't been created yet"); });
}

void BaseController::QueueEditorTask(std::function<void()> task)
{
    std::lock_guard lock(mEditorTasksMutex);
    mEditorTasks.push_back(std::move(task));
}

void BaseController::RunEditorTasks()
{
    for (;;)
    {
        std::function<void()> task;
        {
            std::lock_guard lock(mEditorTasksMutex);
            if (mEditorTasks.empty())
                return;
            task = std::move(mEditorTasks.front());
            mEditorTasks.pop_front();
        }
        try
        {
            if (task)
                task();
        }
        catch (const std::exception& error)
        {
            HLOG_ERROR("internal", std::string("Editor task failed: ") + error.what());
        }
        catch (...)
        {
            HLOG_ERROR("internal", "Editor task failed");
        }
    }
}

IPolyLimiter* BaseController::GetPolyLimiter(uint32_t slot)
{
    // The "poly_limiter" action files the limiter into the main record of the slot it names.
    return slot < kSlotCount ? mSlotRecords[slot].mPolyLimiter.get() : nullptr;
}

} // namespace Halvorn::WrapperLib
