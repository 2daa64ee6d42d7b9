// The controller's side of its message listener: creating it, posting to it, and the answers the
// listener's messages and timers ask of the controller.
#include "BaseController.h"

#include "BaseControllerMessageListener.h"
#include "HalvornProcessor/PlugInsManager.h"
#include "Log.h"
#include "LogMacros.h"
#include "MessageThread.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>

namespace Halvorn::WrapperLib
{

namespace
{
/** Standalone notifications of the supported sample-rate range. */
constexpr uint32_t kStandaloneLowestRate = 17;
constexpr uint32_t kStandaloneHighestRate = 18;
} // namespace

void BaseController::CreateMessageListener()
{
    BaseControllerMessageListener::Retire(std::move(mMessageListener));
    mMessageListener = std::make_unique<BaseControllerMessageListener>(*this);
    // An empty message, which the listener ignores: it only opens the listener's queue. Without a
    // message manager JUCE deletes it unsent.
    mMessageListener->postMessage(new juce::Message());
}

void BaseController::PostControllerMessage(int32_t kind, int32_t argument, float value)
{
    if (mMessageListener == nullptr)
    {
        HLOG_ERROR("internal", "No message listener: controller message dropped", HLOG_VAR(kind));
        return;
    }
    mMessageListener->PostOrHandle(kind, argument, value);
}

void BaseController::PostParamChange(bool force, uint32_t id, ParamValue value, int origin)
{
    if (mMessageListener == nullptr)
    {
        HLOG_ERROR("internal", "No message listener: parameter change dropped", HLOG_VAR(id));
        return;
    }
    mMessageListener->PostParamMessage(force ? BaseControllerMessageListener::eForceParamValue
                                             : BaseControllerMessageListener::eSetParamValue,
                                       origin, id, value);
}

bool ControllerMessageTargetDefaults::ShowMessagePopup(const std::string& componentName,
                                                       const MessagePopupRequest& request)
{
    BaseControllerMessageListener::LogMessagePopup(componentName, request);
    return true;
}

void BaseController::NotifyStandaloneSampleRateRange(int32_t lowestRate, int32_t highestRate)
{
    Notify(kStandaloneLowestRate, &lowestRate, sizeof lowestRate);
    Notify(kStandaloneHighestRate, &highestRate, sizeof highestRate);
    // The editor view's own notifier follows once the editor exists.
}

void BaseController::RestartComponent(int32_t flags)
{
    CallHost(
        [this, flags]
        {
            if (componentHandler != nullptr)
                componentHandler->restartComponent(flags);
        });
}

int32_t BaseController::GetEngineSwapState(uint32_t slot)
{
    return slot < kSlotCount ? mSlotTransitions[slot].mSwapState.load(std::memory_order_acquire)
                             : static_cast<int32_t>(SlotTransitionFields::kIdle);
}

void BaseController::RetireSwappedEngine(uint32_t slot)
{
    if (slot >= kSlotCount)
        return;
    SlotTransitionFields& fields = mSlotTransitions[slot];
    if (fields.mSwapState.load(std::memory_order_acquire) != SlotTransitionFields::kTransitionFinished)
        return;
    if (mPlugInsManager != nullptr && slot < mPlugInsManager->GetSlotCount())
        mPlugInsManager->TakeProcessorFromSlot(slot);
    fields.mSwapState.store(SlotTransitionFields::kIdle, std::memory_order_release);
}

bool BaseController::MarkPartButtonLongPressHandled()
{
    if (mPartButtonLongPressDone)
        return false;
    mPartButtonLongPressDone = true;
    return true;
}

} // namespace Halvorn::WrapperLib
