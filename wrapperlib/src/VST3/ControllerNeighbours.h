#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace Halvorn::WrapperLib
{

class IMidiOutputPort;
class RavidBaseView;

/**
 * What the controller's start-up and shut-down ask of the subsystems that are not built yet: the
 * MIDI output manager and the MIDI configurations and controller layouts, the hardware manager,
 * the mapping manager, the editor view, and the usage, session and installer statistics. Every
 * operation has a do-nothing answer here, so the controller runs its steps in their full order
 * now and each subsystem takes its steps over by implementing this interface.
 *
 * Threads: message thread (the controller's initialize and terminate).
 */
class IControllerNeighbours
{
public:
    virtual ~IControllerNeighbours() = default;

    // ---- MIDI output manager ------------------------------------------------------------------

    /** Creates the MIDI output manager for the controller, replacing a previous one. */
    virtual void CreateMidiOutputManager() {}
    /** The MIDI controller names of a controllers configuration file's folder. */
    virtual std::vector<std::string> ParseMidiControllerNames(const std::string& /*configPath*/) { return {}; }
    /** The name of the controller layout the MIDI output manager has selected. */
    virtual std::string GetCurrentMidiControllerName() { return {}; }
    /** Whether the selected controller is the small third-generation keyboard (it gets a closing display). */
    virtual bool IsSmallThirdGenerationKeyboard() { return false; }
    /** Drops the controller layouts and stops listening to parameters (when it holds its port). */
    virtual void ReleaseMidiOutput() {}
    /** Whether a MIDI output manager exists. */
    virtual bool HasMidiOutputManager() { return false; }
    /** The output port the MIDI output manager holds for the current controller, or null. */
    virtual IMidiOutputPort* GetMidiOutputPort() { return nullptr; }
    /** Opens the named output port for the current controller; whether it is open. */
    virtual bool OpenMidiOutputPort(const std::string& /*portName*/) { return false; }
    /** The name of the manager's output port. */
    virtual std::string GetMidiOutputPortName() { return {}; }
    /** What the manager's port factory says when `portName` is in use (see GetMidiPortInUseMessage). */
    virtual std::string GetMidiPortInUseMessage(const std::string& /*portName*/) { return {}; }
    /** Whether the current controller description asks for a notice when its port cannot be opened. */
    virtual bool CurrentControllerAsksForPortNotice() { return false; }

    // ---- MIDI configurations and controller layouts -------------------------------------------

    /** Loads the stored MIDI configurations of the MIDI-learn state and raises its ready flag. */
    virtual void LoadStoredMidiConfigs() {}
    /** Loads the controller layouts of the configuration file, the user's file and the output side's copy. */
    virtual void LoadControllerLayouts(const std::string& /*configPath*/) {}
    /** Lets the MIDI-learn state select the configuration of a controller. */
    virtual void SelectMidiControllerConfig(const std::string& /*controllerName*/) {}

    // ---- MIDI learn feedback to the hardware controller -----------------------------------------

    /**
     * A learned controller moved a parameter: when the current hardware controller shows values
     * on its display, the slots' tooltips are hidden and the keyboard shows the parameter.
     */
    virtual void ShowMidiControlOnHardware(uint32_t /*paramId*/, int32_t /*controller*/, float /*value*/,
                                           bool /*knobMode*/, bool /*applied*/)
    {
    }
    /** The output side refreshes its controller assignments: all of them (-1) or one controller number's. */
    virtual void RefreshMidiOutputAssignments(int32_t /*controller*/) {}
    /** The output side sends the current values of its controller's assignments to the hardware. */
    virtual void SendCurrentMidiValues() {}

    // ---- hardware manager ---------------------------------------------------------------------

    /** Creates the hardware manager, replacing a previous one. */
    virtual void CreateHardwareManager() {}
    /** Whether a hardware manager exists. */
    virtual bool HasHardwareManager() { return false; }
    /** Sends a text to the keyboard's display through the "Hardware Display" parameter. */
    virtual void SendHardwareDisplayText(const std::string& /*text*/) {}
    /** Sends the soft-connect state to the keyboard. */
    virtual void SendSoftConnect(bool /*on*/) {}
    /** Shows the browser's current preset on the keyboard. */
    virtual void ShowCurrentPresetOnHardware() {}

    // ---- mapping manager ----------------------------------------------------------------------

    /** Initialises the mapping manager for the instrument; false when it cannot. */
    virtual bool InitMappingManager(uint32_t /*instrumentId*/) { return true; }
    /** Initialises a slot's mappings and makes its working record the reference one. */
    virtual void InitMappingSlot(uint32_t /*slot*/) {}
    /** Marks the mapping manager ready and lets it take the part it controls. */
    virtual void UpdateControlledPart(int32_t /*part*/) {}
    /** Clears the slots' mapping state, stops listening and forgets the preset manager. */
    virtual void StopMappingManager() {}

    // ---- editor view --------------------------------------------------------------------------

    /** Releases the controller's own reference to the editor view. */
    virtual void ReleaseEditorView(RavidBaseView* /*view*/) {}

    // ---- statistics ---------------------------------------------------------------------------

    /** Writes the preset usage statistics. */
    virtual void WritePresetUsageStatistics() {}
    /** Writes the session statistics with the session record. */
    virtual void WriteSessionStatistics(const nlohmann::json& /*sessionRecord*/) {}
    /** Sends the installer statistics. */
    virtual void SendInstallStatistics() {}
};

/** The neighbours as they stand in this build: every step does nothing. */
class NullControllerNeighbours final : public IControllerNeighbours
{
};

} // namespace Halvorn::WrapperLib
