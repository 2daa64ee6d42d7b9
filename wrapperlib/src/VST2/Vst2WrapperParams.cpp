// The VST2 effect around a VST3 class: parameters, their texts, and the controller's edits.
#include "Vst2Wrapper.h"

#include "Log.h"
#include "LogMacros.h"
#include "Params/Utf16Text.h"
#include "Vst2Constants.h"
#include "Vst2ParamRules.h"

#include <chrono>
#include <mutex>

namespace Halvorn::WrapperLib::Vst2
{

using namespace Steinberg;

namespace
{
/** How often the feeder hands the audio thread's changes to the controller. */
constexpr std::chrono::milliseconds kFeedInterval { 5 };
} // namespace

void Wrapper::ReadParameters()
{
    mSlotCount = mController != nullptr ? std::max<int32>(mController->getParameterCount(), 0) : 0;
    mSlots = std::make_unique<ParamSlot[]>(static_cast<size_t>(mSlotCount));
    mExported.clear();
    for (int32_t i = 0; i < mSlotCount; ++i)
    {
        Vst::ParameterInfo& info = mSlots[static_cast<size_t>(i)].mInfo;
        if (mController->getParameterInfo(i, info) != kResultOk)
        {
            // Kept as a slot nobody reaches: the indices of the others must not move.
            info.id = Vst::kNoParamId;
            continue;
        }
        mSlotOfId.emplace(info.id, i);
        if (IsExportedParameter(info))
        {
            mIndexOfId.emplace(info.id, static_cast<int32_t>(mExported.size()));
            mExported.push_back(i);
        }
    }
    mEffect.numParams = static_cast<int32_t>(mExported.size());
    // Room for every parameter once per block, plus the controllers that MIDI may move.
    mInputChanges.Reserve(mSlotCount + kMidiChannels * kControllerCount, 16);
    mEvents.Reserve(2048);
}

Wrapper::ParamSlot* Wrapper::ExportedSlot(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= mExported.size())
        return nullptr;
    return &mSlots[static_cast<size_t>(mExported[static_cast<size_t>(index)])];
}

int32_t Wrapper::IndexOfId(Vst::ParamID id) const
{
    const auto found = mIndexOfId.find(id);
    return found != mIndexOfId.end() ? found->second : -1;
}

bool Wrapper::IsAudioThread() const
{
    return mAudioThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

float Wrapper::GetParameter(int32_t index)
{
    ParamSlot* slot = ExportedSlot(index);
    if (slot == nullptr)
        return 0.0f;
    // A value the audio thread set is the current one until the controller has heard it.
    if (slot->mAwaitingController.load(std::memory_order_acquire))
        return static_cast<float>(slot->mPendingValue.load(std::memory_order_relaxed));
    return static_cast<float>(mController->getParamNormalized(slot->mInfo.id));
}

void Wrapper::SetParameter(int32_t index, float value)
{
    ParamSlot* slot = ExportedSlot(index);
    if (slot == nullptr || !(value >= 0.0f && value <= 1.0f))
        return;
    QueueForProcess(*slot, value);
    if (IsAudioThread())
    {
        // The controller may allocate and lock: the feeder thread hands it the value.
        slot->mAwaitingController.store(true, std::memory_order_release);
        PushToController(slot->mInfo.id, value);
        return;
    }
    mController->setParamNormalized(slot->mInfo.id, value);
}

void Wrapper::QueueForProcess(ParamSlot& slot, double value)
{
    slot.mPendingValue.store(value, std::memory_order_relaxed);
    slot.mPendingForProcess.store(true, std::memory_order_release);
    mAnyPendingForProcess.store(true, std::memory_order_release);
}

void Wrapper::DropPendingForProcess()
{
    for (int32_t i = 0; i < mSlotCount; ++i)
        mSlots[static_cast<size_t>(i)].mPendingForProcess.store(false, std::memory_order_release);
}

bool Wrapper::StringToParameter(int32_t index, const char* text)
{
    ParamSlot* slot = ExportedSlot(index);
    if (slot == nullptr || text == nullptr)
        return false;
    std::u16string utf16 = Utf16Text::FromUtf8(text);
    Vst::ParamValue value = 0.0;
    if (mController->getParamValueByString(slot->mInfo.id, reinterpret_cast<Vst::TChar*>(utf16.data()), value) !=
        kResultOk)
        return false;
    SetParameter(index, static_cast<float>(value));
    return true;
}

std::string Wrapper::ParameterLabel(int32_t index)
{
    ParamSlot* slot = ExportedSlot(index);
    if (slot == nullptr)
        return {};
    Vst::ParameterInfo info {};
    // The controller's current unit text: it may change with the restart flags.
    if (mController->getParameterInfo(mExported[static_cast<size_t>(index)], info) != kResultOk)
        return {};
    // The host is only asked when its answer can matter.
    const bool rule = mNotifier != nullptr &&
                      SemiLabelRuleApplies(true, mNotifier->GetVst3Host() != nullptr, EffectHasEditor(),
                                           EffectHasEditor() ? HostCanDo(kVendorCallbacksCanDo) : 0);
    return MakeParameterLabel(ToUtf8(info.units), rule);
}

intptr_t Wrapper::DispatchParameterText(int32_t opcode, int32_t index, char* text)
{
    ParamSlot* slot = ExportedSlot(index);
    if (slot == nullptr || text == nullptr)
        return 0;
    switch (opcode)
    {
    case effGetParamLabel:
        CopyToHostBuffer(ParameterLabel(index), text, kLabelCharacters + 1);
        return 1;
    case effGetParamName:
        CopyToHostBuffer(ToUtf8(slot->mInfo.title), text, kParamTextBytes);
        return 1;
    case effGetParamDisplay:
    {
        Vst::String128 display {};
        const Vst::ParamValue value = GetParameter(index);
        if (mController->getParamStringByValue(slot->mInfo.id, value, display) != kResultOk)
            display[0] = 0;
        CopyToHostBuffer(ToUtf8(display), text, kParamTextBytes);
        return 1;
    }
    default:
        return 0;
    }
}

void Wrapper::PushToController(Vst::ParamID id, double value)
{
    // A full ring loses the change; the feeder reports it (the audio thread cannot log).
    if (!mFeed->Push({ id, value }))
        mFeedDropped.fetch_add(1, std::memory_order_relaxed);
}

void Wrapper::StartFeeder()
{
    mFeederStop.store(false);
    mFeeder = std::thread(
        [this]
        {
            while (!mFeederStop.load())
            {
                FeedController();
                std::this_thread::sleep_for(kFeedInterval);
            }
        });
}

void Wrapper::StopFeeder()
{
    if (!mFeeder.joinable())
        return;
    mFeederStop.store(true);
    mFeeder.join();
    FeedController();
}

void Wrapper::FeedController()
{
    if (mFeed == nullptr || mController == nullptr)
        return;
    // The ring has one consumer at a time: the feeder, or a host thread that needs the controller
    // up to date (the host's threads may lock; the audio thread, the producer, never does).
    std::lock_guard lock(mFeedConsumerMutex);
    if (const uint32_t dropped = mFeedDropped.exchange(0, std::memory_order_relaxed); dropped != 0)
        HLOG_ERROR("vst2", "changes from the audio thread were lost: the controller's ring was full",
                   HLOG_VAR(dropped));
    ControllerChange change {};
    while (mFeed->Pop(change))
    {
        mController->setParamNormalized(change.mId, change.mValue);
        if (const auto found = mSlotOfId.find(change.mId); found != mSlotOfId.end())
            mSlots[static_cast<size_t>(found->second)].mAwaitingController.store(false, std::memory_order_release);
    }
}

void Wrapper::OnBeginEdit(Vst::ParamID id)
{
    const int32_t index = IndexOfId(id);
    if (index >= 0)
        CallHost(audioMasterBeginEdit, index, 0, nullptr, 0.0f);
}

void Wrapper::OnPerformEdit(Vst::ParamID id, Vst::ParamValue value)
{
    // The processor hears the controller's edit with the next block, as a VST3 host would do.
    if (const auto found = mSlotOfId.find(id); found != mSlotOfId.end())
        QueueForProcess(mSlots[static_cast<size_t>(found->second)], value);
    const int32_t index = IndexOfId(id);
    if (index >= 0)
        CallHost(audioMasterAutomate, index, 0, nullptr, static_cast<float>(value));
}

void Wrapper::OnEndEdit(Vst::ParamID id)
{
    const int32_t index = IndexOfId(id);
    if (index >= 0)
        CallHost(audioMasterEndEdit, index, 0, nullptr, 0.0f);
}

void Wrapper::OnRestartComponent(int32 flags)
{
    // Names, units and values are read from the controller when the host asks: it only needs to
    // ask again. The list of parameters itself is fixed for a VST2 host.
    if ((flags & Vst::kMidiCCAssignmentChanged) != 0)
        ReadMidiMapping();
    if ((flags & Vst::kLatencyChanged) != 0 && mProcessor != nullptr)
    {
        mEffect.initialDelay = static_cast<int32_t>(mProcessor->getLatencySamples());
        CallHost(kHostOpcodeIoChanged, 0, 0, nullptr, 0.0f);
    }
    if ((flags & (Vst::kParamValuesChanged | Vst::kParamTitlesChanged)) != 0)
        CallHost(kHostOpcodeUpdateDisplay, 0, 0, nullptr, 0.0f);
}

} // namespace Halvorn::WrapperLib::Vst2
