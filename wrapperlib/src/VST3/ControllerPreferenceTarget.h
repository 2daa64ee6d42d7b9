#pragma once

#include "PreferenceParamValues.h"

namespace Halvorn::WrapperLib
{

class BaseController;
class PlugInHandler;

/**
 * The controller as the preference-value services see it: slot records and their preferences, the
 * main-record lookups, the loaded-value application, and slot 0's engine for the values applied
 * before the controller is marked initialised. A short-lived view made where the services run.
 * Message thread.
 */
class ControllerPreferenceTarget : public IPreferenceParamTarget
{
public:
    /** `controller` must outlive the view. */
    explicit ControllerPreferenceTarget(BaseController& controller) : mController(controller) {}

    uint32_t GetSlotCount() const override;
    uint32_t GetSlotInstrumentId(uint32_t slot) const override;
    Preferences* GetSlotPreferences(uint32_t slot) override;
    BaseParameter* FindParameter(uint32_t id) override;
    float GetParamValue(uint32_t id) override;
    void ApplyLoadedValue(BaseParameter& parameter, ParamValue&& value, int origin) override;
    bool IsInitialized() const override;
    /** Scaled to the engine's steps; a value with no engine step is not sent (logged by the scaling). */
    void SendFloatToEngine(const ParamDescriptor& descriptor, float value) override;
    void SendDataToEngine(uint32_t id, const uint8_t* bytes, size_t size) override;
    void UpdateMpeSettings(uint32_t id) override;
    int32_t GetMidiChannelParamId() const override;
    void SetMidiChannelItem(int32_t item) override;

private:
    /** Slot 0's engine handler, or null while there is none. */
    PlugInHandler* SlotZeroHandler() const;

    BaseController& mController;
};

} // namespace Halvorn::WrapperLib
