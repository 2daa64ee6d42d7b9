#pragma once

#include "IControllerMessageTarget.h"

#include <optional>
#include <string>

namespace Halvorn::WrapperLib
{

/**
 * The controller's answers to its message listener for the parts it does not have yet (host state,
 * MIDI configuration, editor, hardware controls, preview streams): each answers as "absent", and a
 * popup request is logged instead of shown. The controller overrides what it has. Message thread.
 */
class ControllerMessageTargetDefaults : public IControllerMessageTarget
{
public:
    void ApplyStoredHostState() override {}
    const ParamValue* GetMidiControllerNameValue() override { return nullptr; }
    void SetMidiControllerFromName(const std::string& /*name*/) override {}
    std::optional<std::string> GetStoredStateDataText(const std::string& /*key*/) override { return std::nullopt; }
    void RestoreMidiConfigFromText(const std::string& /*text*/) override {}
    std::string GetDefaultMidiConfigName() override { return {}; }
    void SetCurrentMidiConfigName(const std::string& /*name*/) override {}
    void UpdateControlledPart(int32_t /*part*/) override {}
    /** Logs the request and counts it as shown. */
    bool ShowMessagePopup(const std::string& componentName, const MessagePopupRequest& request) override;
    void HandleBrowsingTimeout(bool /*stop*/) override {}
    bool FocusMainComponent() override { return true; }
    bool IsTwoPartPreset() override { return false; }
    std::string GetSelectedOutputControllerName() override { return {}; }
    void OpenSplitPointScreen() override {}
    void RunPartButtonAction() override {}
    bool RetireFinishedPreviewStreams() override { return true; }
};

} // namespace Halvorn::WrapperLib
