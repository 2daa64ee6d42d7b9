#include "BaseControllerMessageListener.h"

#include "CException.h"
#include "Log.h"
#include "LogMacros.h"
#include "MessageThread.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <array>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <utility>

namespace Halvorn::WrapperLib
{

namespace
{
constexpr const char* kMidiConfigStateKey = "__STATE__RESERVED__MIDICONFIG";
constexpr const char* kMessagePopupName = "MessagePopup";
constexpr int32_t kErrorPopupKind = 4;
constexpr int kTimerCount = 5;
constexpr std::array<int, kTimerCount> kTimerPeriodsMs = { 10, 1000, 50, 1000, 50 };

struct LegacyControllerName
{
    const char* mSaved;
    const char* mCurrent;
};

constexpr std::array<LegacyControllerName, 12> kLegacyControllerNames = { {
    { "Tastra 3", "Tastra mk3" },
    { "Tastra 25", "Tastra" },
    { "Tastra 49", "Tastra" },
    { "Tastra 61", "Tastra" },
    { "Tastra 88", "Tastra" },
    { "Tastra mk3", "Tastra mk3" },
    { "Petrel mkII", "Petrel mkII" },
    { "petrel MKII", "Petrel mkII" },
    { "Tastra mkII 88", "Tastra mkII" },
    { "petrel", "Petrel" },
    { "Petrel", "Petrel" },
    { "petrel 3", "Petrel 3" },
} };

/** Runs `work`; whatever it throws is logged with `what` and goes no further. */
template <typename Work>
void Contain(const char* what, int32_t id, Work&& work)
{
    try
    {
        work();
    }
    catch (const std::exception& e)
    {
        HLOG_ERROR("internal", "Exception in the controller's message listener", HLOG_VAR(what), HLOG_VAR(id),
                   HLOG_VAR(e.what()));
    }
    catch (...)
    {
        HLOG_ERROR("internal", "Unknown exception in the controller's message listener", HLOG_VAR(what),
                   HLOG_VAR(id));
    }
}

int32_t TruncatedRate(float rate)
{
    if (!std::isfinite(rate))
        return 0;
    return static_cast<int32_t>(std::trunc(rate));
}
} // namespace

BaseControllerMessageListener::BaseControllerMessageListener(IControllerMessageTarget& target) : mTarget(&target)
{
}

BaseControllerMessageListener::~BaseControllerMessageListener()
{
    Detach();
}

void BaseControllerMessageListener::handleMessage(const juce::Message& message)
{
    const auto* posted = dynamic_cast<const PostMessageToMessageQueue*>(&message);
    if (posted == nullptr)
        return;
    Contain("message", posted->mKind, [&] { Perform(*posted); });
}

void BaseControllerMessageListener::timerCallback(int timerId)
{
    Contain("timer", timerId, [&] { PerformTimer(timerId); });
}

void BaseControllerMessageListener::Perform(const PostMessageToMessageQueue& message)
{
    std::lock_guard lock(mGate);
    if (mTarget == nullptr)
        return;
    switch (message.mKind)
    {
    case eForceParamValue:
        mTarget->ForceParamValue(message.mParamId, message.mValue, message.mArgument);
        break;
    case eSetParamValue:
        mTarget->SetParamValue(message.mParamId, message.mValue, message.mArgument);
        break;
    case eApplyHostState:
        ApplyHostState();
        break;
    case eNotifySamplerateUnsupported:
        NotifySamplerateUnsupported(*mTarget);
        break;
    default:
        break;
    }
}

void BaseControllerMessageListener::PerformTimer(int timerId)
{
    std::lock_guard lock(mGate);
    if (mTarget == nullptr)
        return;
    switch (timerId)
    {
    case kEngineSwapTimer:
        CompleteEngineSwaps();
        break;
    case kBrowsingTimer:
        mTarget->HandleBrowsingTimeout(true);
        break;
    case kFocusTimer:
        if (mTarget->FocusMainComponent())
            stopTimer(kFocusTimer);
        break;
    case kPartButtonTimer:
        HandlePartButtonLongPress();
        break;
    case kPreviewStreamTimer:
        if (mTarget->RetireFinishedPreviewStreams())
            stopTimer(kPreviewStreamTimer);
        break;
    default:
        break;
    }
}

void BaseControllerMessageListener::ApplyHostState()
{
    mTarget->ApplyStoredHostState();
    const bool standalone = mTarget->GetHostApplicationName() == kStandaloneHostName;
    if (!standalone)
    {
        if (const ParamValue* value = mTarget->GetMidiControllerNameValue())
        {
            const std::string savedName = ReadZeroTerminatedText(*value);
            CLog::GetInstance()->LogIfEnabled("state", CLog::kNotice, "Midi controller saved in state ", savedName);
            mTarget->SetMidiControllerFromName(MapLegacyControllerName(savedName));
        }
        else
        {
            HLOG_WARNING("state", "No MidiControllerName parameter: the saved MIDI controller is not restored");
        }
    }
    if (const std::optional<std::string> midiConfig = mTarget->GetStoredStateDataText(kMidiConfigStateKey))
    {
        mTarget->RestoreMidiConfigFromText(*midiConfig);
    }
    else if (!standalone)
    {
        const std::string defaultConfig = mTarget->GetDefaultMidiConfigName();
        if (!defaultConfig.empty())
            mTarget->SetCurrentMidiConfigName(defaultConfig);
    }
    mTarget->UpdateControlledPart(0);
}

void BaseControllerMessageListener::CompleteEngineSwaps()
{
    bool pending = false;
    const uint32_t slotCount = mTarget->GetProcessorSlotCount();
    for (uint32_t slot = 0; slot < slotCount; ++slot)
    {
        const int32_t swapState = mTarget->GetEngineSwapState(slot);
        if (swapState == 3)
            mTarget->RetireSwappedEngine(slot);
        else if (swapState != 0)
            pending = true;
    }
    if (!pending)
        stopTimer(kEngineSwapTimer);
}

void BaseControllerMessageListener::HandlePartButtonLongPress()
{
    if (!mTarget->MarkPartButtonLongPressHandled())
        return;
    if (mTarget->IsTwoPartPreset() && mTarget->GetSelectedOutputControllerName() == "Tastra Essential mk3")
        mTarget->OpenSplitPointScreen();
    else
        mTarget->RunPartButtonAction();
}

void BaseControllerMessageListener::PostOrHandle(int32_t kind, int32_t argument, float value)
{
    if (MessageThread::HasMessageManager() && !MessageThread::IsMessageThread())
    {
        // JUCE owns the message from here; it is deleted unread if the loop is shutting down.
        postMessage(new PostMessageToMessageQueue(kind, argument, PostMessageToMessageQueue::kNoParamId,
                                                  ParamValue(value)));
        return;
    }
    const PostMessageToMessageQueue message(kind, argument, PostMessageToMessageQueue::kNoParamId, ParamValue(value));
    handleMessage(message);
}

bool BaseControllerMessageListener::PostParamMessage(int32_t kind, int32_t argument, uint32_t paramId,
                                                     ParamValue& value)
{
    if (!MessageThread::HasMessageManager())
    {
        HLOG_ERROR("internal", "No message manager: parameter change dropped", HLOG_VAR(paramId));
        return false;
    }
    postMessage(new PostMessageToMessageQueue(kind, argument, paramId, std::move(value)));
    return true;
}

void BaseControllerMessageListener::StartListenerTimer(int timerId)
{
    const int period = GetTimerPeriodMs(timerId);
    if (period > 0)
        startTimer(timerId, period);
}

int BaseControllerMessageListener::GetTimerPeriodMs(int timerId)
{
    return timerId >= 0 && timerId < kTimerCount ? kTimerPeriodsMs[static_cast<size_t>(timerId)] : 0;
}

void BaseControllerMessageListener::Detach()
{
    std::lock_guard lock(mGate);
    mTarget = nullptr;
    for (int timerId = 0; timerId < kTimerCount; ++timerId)
        stopTimer(timerId);
}

void BaseControllerMessageListener::Retire(std::unique_ptr<BaseControllerMessageListener> listener)
{
    if (!listener)
        return;
    listener->Detach();
    if (!MessageThread::HasMessageManager() || MessageThread::IsMessageThread())
        return;
    std::shared_ptr<BaseControllerMessageListener> owned(std::move(listener));
    // Deleted when the task runs, or with JUCE's queue when the loop shuts down first.
    MessageThread::Post([owned]() mutable { owned.reset(); });
}

std::string BaseControllerMessageListener::MapLegacyControllerName(const std::string& savedName)
{
    for (const LegacyControllerName& entry : kLegacyControllerNames)
    {
        if (savedName == entry.mSaved)
            return entry.mCurrent;
    }
    return savedName;
}

std::string BaseControllerMessageListener::ReadZeroTerminatedText(const ParamValue& value)
{
    const auto* data = reinterpret_cast<const char*>(value.GetData());
    const size_t size = value.GetSize();
    if (data == nullptr)
        return {};
    const void* terminator = std::memchr(data, '\0', size);
    return std::string(data, terminator != nullptr ? static_cast<const char*>(terminator) - data : size);
}

std::string BaseControllerMessageListener::SampleRateMessage(float lowestRate, float highestRate)
{
    return "This sample rate is not supported. Please select a sample rate between " +
           std::to_string(TruncatedRate(lowestRate)) + " Hz and " + std::to_string(TruncatedRate(highestRate)) +
           " Hz.";
}

void BaseControllerMessageListener::NotifySamplerateUnsupported(IControllerMessageTarget& target)
{
    if (target.IsSampleRateSupported())
        return;
    if (target.HasEditorComponentTree())
    {
        const int32_t lowest = TruncatedRate(target.GetMinSampleRate());
        const int32_t highest = TruncatedRate(target.GetMaxSampleRate());
        MessagePopupRequest request;
        request.mKind = kErrorPopupKind;
        request.mTitle = "Unsupported Sample Rate";
        request.mMessage = SampleRateMessage(target.GetMinSampleRate(), target.GetMaxSampleRate());
        request.mButtons = { "Ok" };
        request.mOnFirstButton = [&target, lowest, highest]
        {
            if (target.GetHostApplicationName() == kStandaloneHostName)
                target.NotifyStandaloneSampleRateRange(lowest, highest);
        };
        if (!target.ShowMessagePopup(kMessagePopupName, request))
            HALVORN_THROW(std::string("Mandatory component ") + kMessagePopupName + " not found");
    }
    target.RestartComponent(Steinberg::Vst::kLatencyChanged);
}

void BaseControllerMessageListener::LogMessagePopup(const std::string& componentName,
                                                    const MessagePopupRequest& request)
{
    std::string buttons;
    for (const std::string& button : request.mButtons)
    {
        if (button.empty())
            continue;
        buttons += buttons.empty() ? button : ", " + button;
    }
    CLog::GetInstance()->LogIfEnabled("gui", CLog::kNotice, "Popup ", componentName, " (kind ", request.mKind,
                                      "): ", request.mTitle, " - ", request.mMessage, " [", buttons, "]");
}

} // namespace Halvorn::WrapperLib
