#pragma once

#include "IControllerMessageTarget.h"
#include "Params/ParamValue.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace Halvorn::WrapperLib
{

/**
 * The controller's bridge to the message thread: work that may start on another thread is packed
 * into a PostMessageToMessageQueue and performed by handleMessage on the message thread; five timers
 * poll for deferred work (engine swaps, hardware long presses, editor focus, preview streams).
 *
 * Nothing thrown by the work escapes handleMessage or timerCallback (JUCE's loop would end the host
 * process): it is logged and the loop goes on.
 *
 * The controller owns the listener but must not simply delete it on Linux, where its own thread is
 * not the message thread: Retire cuts the listener off its controller (waiting for work in flight)
 * and deletes it on the message thread.
 *
 * Threads: posting from any thread but the audio thread; handling and timers on the message thread.
 */
class BaseControllerMessageListener : public juce::MessageListener, public juce::MultiTimer
{
public:
    /** Message kinds (3, 5 and 6 are not used). */
    enum MessageKind : int32_t
    {
        eForceParamValue = 0,
        eSetParamValue = 1,
        eApplyHostState = 2,
        eNotifySamplerateUnsupported = 4,
    };

    /** Timer ids. */
    enum TimerId : int
    {
        kEngineSwapTimer = 0,
        kBrowsingTimer = 1,
        kFocusTimer = 2,
        kPartButtonTimer = 3,
        kPreviewStreamTimer = 4,
    };

    /** A unit of work for the message thread, addressed to one listener. */
    class PostMessageToMessageQueue : public juce::Message
    {
    public:
        /** Parameter id of messages that concern no parameter. */
        static constexpr uint32_t kNoParamId = 0xFFFFFFFFu;

        PostMessageToMessageQueue(int32_t kind, int32_t argument, uint32_t paramId, ParamValue value)
            : mKind(kind), mArgument(argument), mParamId(paramId), mValue(std::move(value))
        {
        }

        int32_t mKind;
        /** The origin of a parameter change; a small constant of the poster otherwise. */
        int32_t mArgument;
        uint32_t mParamId;
        ParamValue mValue;
    };

    /** The name of the standalone host application. */
    static constexpr const char* kStandaloneHostName = "Standalone Halvorn";

    /** Serves `target` (not owned; it owns the listener). Host's main thread. */
    explicit BaseControllerMessageListener(IControllerMessageTarget& target);
    ~BaseControllerMessageListener() override;

    /** Performs a PostMessageToMessageQueue; anything else is ignored. Message thread. */
    void handleMessage(const juce::Message& message) override;

    /** Performs the work of timer `timerId` (ids above 4 are ignored). Message thread. */
    void timerCallback(int timerId) override;

    /**
     * Posts a message of `kind` without parameter (a float `value`) when a message manager exists and
     * the caller is not on the message thread; otherwise handles it at once. Any thread but the audio thread.
     */
    void PostOrHandle(int32_t kind, int32_t argument, float value);

    /**
     * Posts a parameter change (kind 0 or 1), moving `value` into the message: the caller's value
     * then holds the float 0. True once queued (false when the message could not be queued, logged).
     * Any thread but the audio thread.
     */
    bool PostParamMessage(int32_t kind, int32_t argument, uint32_t paramId, ParamValue& value);

    /** Starts timer `timerId` with its period (10, 1000, 50, 1000 or 50 ms). Any thread. */
    void StartListenerTimer(int timerId);

    /** The period of timer `timerId` in milliseconds (0 for an unknown id). */
    static int GetTimerPeriodMs(int timerId);

    /**
     * Cuts the listener off its controller: waits for work in flight, stops the timers; later messages
     * and ticks do nothing. Any thread.
     */
    void Detach();

    /**
     * Detaches `listener` and deletes it on the message thread (at once when called there or when no
     * message manager exists; otherwise posted, and deleted with the queue if JUCE shuts down first).
     * Host's main thread.
     */
    static void Retire(std::unique_ptr<BaseControllerMessageListener> listener);

    /** A saved MIDI controller name with legacy names replaced by their current ones. */
    static std::string MapLegacyControllerName(const std::string& savedName);

    /** The text of a data value up to its first zero byte, never beyond its length. */
    static std::string ReadZeroTerminatedText(const ParamValue& value);

    /**
     * Shows the unsupported sample-rate notice when the current rate is unsupported: the popup (when
     * the editor exists; its absence is an error), then restartComponent(kLatencyChanged). Also used
     * by the editor's creation. Message thread.
     */
    static void NotifySamplerateUnsupported(IControllerMessageTarget& target);

    /** The text of the sample-rate notice for the supported range (rates truncated to whole Hz). */
    static std::string SampleRateMessage(float lowestRate, float highestRate);

    /** The stand-in for the editor's popup: logs the request's title, message and buttons. Any thread. */
    static void LogMessagePopup(const std::string& componentName, const MessagePopupRequest& request);

private:
    void Perform(const PostMessageToMessageQueue& message);
    void PerformTimer(int timerId);
    void ApplyHostState();
    void CompleteEngineSwaps();
    void HandlePartButtonLongPress();

    // Held while work runs, so that Detach waits for it; recursive because the work may hand the
    // listener a message of its own on the message thread.
    std::recursive_mutex mGate;
    IControllerMessageTarget* mTarget;
};

} // namespace Halvorn::WrapperLib
