// The controller's side of NKS hosts: their requests, the key states of the on-screen keyboard and
// the key-colour refresh after an editor creation. The vendor messages themselves are the notifier's.
#include "BaseController.h"

#include "MessageThread.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <memory>

namespace Halvorn::WrapperLib
{

/**
 * Runs one key-colour refresh of its controller, once, after the delay it was started with. Bound
 * to the controller that owns it, so it never outlives it. Message thread.
 */
class BaseController::NKSColorUpdaterTimer : public juce::Timer
{
public:
    explicit NKSColorUpdaterTimer(BaseController& controller) : mController(controller) {}

    void timerCallback() override
    {
        stopTimer();
        mController.SendNKSKeyColours(-1);
    }

private:
    BaseController& mController;
};

void BaseController::NksColourTimerDeleter::operator()(NKSColorUpdaterTimer* timer) const
{
    // A toolkit timer stopped on another thread may still be in its callback on the message
    // thread: it goes there, unless the message thread cannot take it in time.
    auto owned = std::make_shared<std::unique_ptr<NKSColorUpdaterTimer>>(timer);
    MessageThread::RunOnMessageThreadAndWait([owned] { owned->reset(); }, std::chrono::seconds(10));
    owned->reset();
}

namespace
{
/** The delay of the key-colour refresh after an editor creation. */
constexpr int kNksColourRefreshDelayMs = 500;
/** The keyboard-note parameters: one per MIDI note from "KeyboardNote1" on. */
constexpr uint32_t kKeyboardNoteCount = 128;
} // namespace

Steinberg::int32 PLUGIN_API BaseController::vendorRequest(Steinberg::int32 index, Steinberg::int64 size, void* data)
{
    return mNksHostNotifier.HandleVendorRequest(index, size, data);
}

bool BaseController::IsNksHost()
{
    return mNksHostNotifier.IsNksHost();
}

void BaseController::SendNKSKeyColours(int32_t /*paramId*/)
{
    // The key colours follow from the editor's keyboard parameters; the editor side composes them.
}

bool BaseController::StartNksColourRefresh()
{
    if (!IsNksHost())
        return false;
    // The previous refresh goes with its timer: two editor creations in a row refresh once.
    mNksColourTimer.reset(new NKSColorUpdaterTimer(*this));
    mNksColourTimer->startTimer(kNksColourRefreshDelayMs);
    return true;
}

bool BaseController::IsNksColourRefreshPending() const
{
    return mNksColourTimer != nullptr && mNksColourTimer->isTimerRunning();
}

bool BaseController::SendNksKeyState(uint32_t id, const ParamValue& value)
{
    const std::optional<uint32_t> first = mReservedIds[0].GetFirst(ReservedParamIdTables::kKeyboardNote1, 0);
    if (!first || id < *first || id - *first >= kKeyboardNoteCount)
        return false;
    const auto key = static_cast<uint8_t>(id - *first);
    // A data value is logged by GetFloat and counts as 0 (key up).
    mNksHostNotifier.NotifyKeyState(key, value.GetFloat() > 0.0f ? 1 : 0);
    return true;
}

} // namespace Halvorn::WrapperLib
