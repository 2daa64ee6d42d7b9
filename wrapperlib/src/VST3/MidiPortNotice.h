#pragma once

#include <functional>
#include <string>

namespace Halvorn::WrapperLib
{

/**
 * The editor's message popup as the controller drives it: a title, a text, buttons with handlers
 * (a handler answers whether the popup may close) and showing it. The editor provides it.
 *
 * Threads: message thread.
 */
class IMessagePopup
{
public:
    virtual ~IMessagePopup() = default;

    virtual void SetTitle(const std::string& title) = 0;
    virtual void SetText(const std::string& text) = 0;
    virtual void AddButton(const std::string& label, std::function<bool()> handler) = 0;
    virtual void Show() = 0;
};

/**
 * The notice shown when the hardware controller's MIDI output port cannot be opened: it tells the
 * user why, and offers to try again once the port has been freed.
 *
 * Threads: message thread.
 */
class MidiPortNotice
{
public:
    static constexpr const char* kTitle = "Information";
    static constexpr const char* kCancel = "Cancel";
    static constexpr const char* kRetry = "Retry";

    /**
     * The notice's text: in the standalone application the port cannot be in use by a DAW, so it
     * names the manager's port; in a plug-in host it is the port factory's in-use message.
     */
    static std::string Text(bool standalone, const std::string& managerPortName, const std::string& inUseMessage);

    /** Fills `popup` (title, text, "Cancel", "Retry") and shows it; "Retry" calls `retry`. */
    static void Show(IMessagePopup& popup, const std::string& text, std::function<void()> retry);
};

} // namespace Halvorn::WrapperLib
