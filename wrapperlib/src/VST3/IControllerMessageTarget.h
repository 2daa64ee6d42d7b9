#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Halvorn::WrapperLib
{

class ParamValue;

/**
 * A message popup to show in the editor: its kind (0 "Save", 1 "Delete", 4 "Error", 5 "Warning",
 * any other "Info"), title, message, the texts of its buttons (empty ones stay hidden) and what the
 * first button does before the popup closes (may be empty).
 */
struct MessagePopupRequest
{
    int32_t mKind = 0;
    std::string mTitle;
    std::string mMessage;
    std::vector<std::string> mButtons;
    std::function<void()> mOnFirstButton;
};

/**
 * What the controller's message listener asks of its controller: the work that must run on the
 * message thread (parameter changes posted from other threads, the host state, the sample-rate
 * notice) and the polls of its timers. The controller implements it; every operation is called on
 * the message thread only.
 */
class IControllerMessageTarget
{
public:
    virtual ~IControllerMessageTarget() = default;

    // Posted parameter changes (`origin` decides undo recording and host notification).
    /** Applies `value` to parameter `id` even when it equals the current value. */
    virtual bool ForceParamValue(uint32_t id, const ParamValue& value, int origin) = 0;
    /** Applies `value` to parameter `id`; an unchanged value is skipped. */
    virtual bool SetParamValue(uint32_t id, const ParamValue& value, int origin) = 0;

    // Host state.
    /** Applies the stored host state record as preset data (`setStateFromPresetData(state, true)`). */
    virtual void ApplyStoredHostState() = 0;
    /** The host application's name (empty when unknown). */
    virtual std::string GetHostApplicationName() = 0;
    /** Slot 0's reserved internal parameter "MidiControllerName" (null when it does not exist). */
    virtual const ParamValue* GetMidiControllerNameValue() = 0;
    /** Selects the MIDI controller layout by name. */
    virtual void SetMidiControllerFromName(const std::string& name) = 0;
    /** The text stored under `key` among the stored host state's data values, if any. */
    virtual std::optional<std::string> GetStoredStateDataText(const std::string& key) = 0;
    /** Restores the MIDI configuration from its text form. */
    virtual void RestoreMidiConfigFromText(const std::string& text) = 0;
    /** The name of the default MIDI configuration (empty when none). */
    virtual std::string GetDefaultMidiConfigName() = 0;
    /** Selects the MIDI configuration of that name. */
    virtual void SetCurrentMidiConfigName(const std::string& name) = 0;
    /** Brings the mapping of the MIDI controller up to date for `part`. */
    virtual void UpdateControlledPart(int32_t part) = 0;

    // The unsupported sample-rate notice.
    /** Whether the current sample rate is supported. */
    virtual bool IsSampleRateSupported() = 0;
    /** Lowest and highest supported sample rate in Hz. */
    virtual float GetMinSampleRate() = 0;
    virtual float GetMaxSampleRate() = 0;
    /** Whether the editor's component tree exists. */
    virtual bool HasEditorComponentTree() = 0;
    /** Shows the request in the message popup named `componentName`; false when there is none. */
    virtual bool ShowMessagePopup(const std::string& componentName, const MessagePopupRequest& request) = 0;
    /**
     * In the standalone host: sends the supported range (notifications 17 and 18) through the
     * controller's notifier, then notification 0 through the editor view's notifier.
     */
    virtual void NotifyStandaloneSampleRateRange(int32_t lowestRate, int32_t highestRate) = 0;
    /** Calls the host's restartComponent with `flags` when a component handler is known. */
    virtual void RestartComponent(int32_t flags) = 0;

    // Timer 0: engine swaps.
    /** The number of processor slots. */
    virtual uint32_t GetProcessorSlotCount() = 0;
    /** The slot's swap state: 0 idle, 1 requested, 2 taken, 3 finished. */
    virtual int32_t GetEngineSwapState(uint32_t slot) = 0;
    /** Hands a finished slot's outgoing engine back to the engine cache and returns its state to 0. */
    virtual void RetireSwappedEngine(uint32_t slot) = 0;

    // Timer 1: long press of the hardware validation control.
    /** The browsing long-press action; with `stop` true it stops timer 1 itself. */
    virtual void HandleBrowsingTimeout(bool stop) = 0;

    // Timer 2: keyboard focus for a new editor.
    /** Gives keyboard focus to the main component when it lies elsewhere; true once focus is inside it. */
    virtual bool FocusMainComponent() = 0;

    // Timer 3: long press of the hardware part button.
    /** Raises the "part-button long press handled" flag; false when it was raised already. */
    virtual bool MarkPartButtonLongPressHandled() = 0;
    /** Whether the current preset is a two-part preset. */
    virtual bool IsTwoPartPreset() = 0;
    /** The name of the controller selected by the MIDI output manager. */
    virtual std::string GetSelectedOutputControllerName() = 0;
    /** Opens the hardware manager's split-point screen. */
    virtual void OpenSplitPointScreen() = 0;
    /** Runs the part button's action. */
    virtual void RunPartButtonAction() = 0;

    // Timer 4: preview streams.
    /** Retires finished preview streams; true when nothing is left to retire (the timer stops). */
    virtual bool RetireFinishedPreviewStreams() = 0;
};

} // namespace Halvorn::WrapperLib
