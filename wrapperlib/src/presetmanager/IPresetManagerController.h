#pragma once

#include "Params/ParamDescriptor.h"
#include "Params/ParameterDescriptors.h"
#include "Preset/PresetData.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Halvorn::JuceHalvornLib
{
class ISysexConvertor;
class IUndoSystemGetter;
class OutputHWManager;
struct FileToExport;
struct FileToImport;
} // namespace Halvorn::JuceHalvornLib

namespace Halvorn::WrapperLib
{

class IPerformanceManager;
class IUndoSystem;

/**
 * What the plug-in's preset manager and its asynchronous loader ask of the plug-in controller:
 * the engine slots and their swaps, the processor-slot lock, the end of a slot load, the flags of
 * a load, a few internal parameters, and the neighbours the controller owns (mapping manager,
 * hardware output, undo, sample references).
 *
 * The controller implements it with forwards; tests implement it with a recording fake. The
 * operations of subsystems the controller does not have yet keep their inert default here.
 *
 * Threads: the load operations run on the thread of the load step that calls them (step one:
 * the loader's worker or the caller of a synchronous load; step two: the message thread). The
 * flag queries are called from any thread.
 */
class IPresetManagerController
{
public:
    virtual ~IPresetManagerController() = default;

    // ---- load flags ---------------------------------------------------------------------------

    /** Raised while the controller applies a host state (setStateFromPresetData). Any thread. */
    virtual bool IsRestoringHostState() const = 0;
    /** The controller's preset-loading flag. Any thread. */
    virtual bool IsPresetLoadingFlag() const = 0;
    virtual void SetPresetLoadingFlag(bool loading) = 0;
    /** The step-one flag: raised while a load writes its values. Loading thread. */
    virtual void SetStepOneFlag(bool inStepOne) = 0;
    /** The controller's busy flag (an editor part being built, for example). Any thread. */
    virtual bool IsBusy() { return false; }
    /** Marks (or unmarks) the calling thread as the preset loader's worker. */
    virtual void MarkPresetLoaderThread(bool isLoaderThread) = 0;

    // ---- engine slots and swaps ----------------------------------------------------------------

    /** Whether the controller has a processor pool with processors and runs in engine-swap mode. */
    virtual bool UsesEngineSwaps() const { return false; }
    /** The engine-swap state word of a slot: 0 idle, 1 requested, 2 in progress, 3 finished. */
    virtual int32_t GetSlotEngineState(uint32_t /*slot*/) { return 0; }
    virtual void SetSlotEngineState(uint32_t /*slot*/, int32_t /*state*/) {}
    /** Whether any slot carries an engine-swap request flag. */
    virtual bool HasEngineSwapRequests() { return false; }
    /** Takes the finished engine out of a processor slot (swap state 3). */
    virtual void TakeProcessorFromSlot(uint32_t /*slot*/) {}
    /** Stops the engine-swap timer. */
    virtual void StopEngineSwapTimer() {}
    /** Hands the slots' engines back to the engine cache. */
    virtual void ReturnEnginesToCache() {}
    /** Swaps the engine of one part to an instrument (and waits, bounded, for it). Message thread. */
    virtual void SwapSlotEngine(uint32_t /*slot*/, int32_t /*instrumentId*/, bool /*async*/) {}
    /** Swaps the engines of the three slots. Message thread. */
    virtual void SwapEngines(const std::array<int32_t, 3>& /*instrumentIds*/, bool /*async*/) {}
    /** Prepares a slot for an instrument before its values are written. Loading thread. */
    virtual void SetSlotInstrument(uint32_t slot, int32_t instrumentId) = 0;
    /** The instrument a slot holds (`pending`: in the set an asynchronous load fills). */
    virtual uint32_t GetSlotInstrumentId(uint32_t slot, bool pending) = 0;

    // ---- step two ------------------------------------------------------------------------------

    /** Takes (true) or releases (false) the processor-slot lock (slot 0: every slot). Message thread. */
    virtual void LockProcessorSlot(bool lock, uint32_t slot) = 0;
    /** After an asynchronous load: makes the pending set of the slot the current one. Message thread. */
    virtual void SyncPendingSlot(uint32_t slot) = 0;
    /** Resets the mapping manager's macro assignments of every slot (a whole-instrument load). */
    virtual void ResetMacroAssignments() {}
    /** The controller's side of the end of a slot load. Message thread. */
    virtual void OnSlotPresetLoaded(uint32_t slot, bool async) = 0;
    /** Runs the slot's load-time parameter actions (slot 0: all three); whether they changed anything. */
    virtual bool RunLoadTimeActions(uint32_t slot) = 0;
    /** Binds the slot's parameters to its engine. Message thread. */
    virtual bool BindSlotParameters(uint32_t slot) = 0;
    /** Lets the mapping manager load the slot's mappings and macros. Message thread. */
    virtual bool LoadSlotMappings(int32_t /*slot*/, uint32_t /*paramId*/, int32_t /*flag*/) { return true; }
    /** Marks the slot (slot 0: all three) loaded and finishes its load. Message thread. */
    virtual void CompleteSlotLoad(uint32_t slot, int32_t mode) = 0;
    /** Tells the hardware output manager that a load ended (nothing without one). */
    virtual void NotifyHardwareOutput() {}
    /** restartComponent through the host-call policy; false without a component handler. */
    virtual bool RestartComponent(int32_t flags) = 0;
    /** Where named timings report (may be null). */
    virtual IPerformanceManager* GetPerformanceManager() { return nullptr; }

    // ---- parameters ----------------------------------------------------------------------------

    /** The id of an internal parameter by role name ("PresetLoading", "PresetMode", ...) of a part. */
    virtual std::optional<uint32_t> FindInternalParamId(const std::string& roleName, int32_t part) = 0;
    /** The id of a reserved host parameter by role (0..24) of a part. */
    virtual std::optional<uint32_t> FindReservedHostParamId(int32_t /*role*/, int32_t /*part*/) { return std::nullopt; }
    /** The thread-safe setter (origin 2): posted to the message thread from other threads. */
    virtual bool SetParamFloatThreadSafe(uint32_t id, float value) = 0;
    /** A parameter's float value, when it has one. */
    virtual std::optional<float> GetParamFloatValue(uint32_t id) = 0;
    /** A parameter's item count (0 for a continuous parameter or an unknown id). */
    virtual int32_t GetParamItemCount(uint32_t /*id*/) { return 0; }
    /** The descriptor set of an instrument, or null. */
    virtual const ParameterDescriptors* GetInstrumentDescriptors(uint32_t instrumentId) = 0;
    /** The descriptor used for ids that name no slot. */
    virtual const ParamDescriptor& GetDefaultDescriptor() = 0;
    /** Whether the parameter file of an instrument was parsed. */
    virtual bool IsParameterFileParsed(int32_t instrumentId) = 0;
    /**
     * Whether editing the parameter of `descriptor` (a first-part parameter of a single host
     * preset) leaves the preset single instead of turning it into a multi-part preset. The
     * descriptors carry no such mark yet: no parameter is exempt.
     */
    virtual bool KeepsHostPresetSingle(const ParamDescriptor& /*descriptor*/) { return false; }

    // ---- neighbours the controller owns (inert until they exist) --------------------------------

    virtual bool GetControllerFlag() { return false; }
    virtual void SetControllerFlag(bool /*flag*/) {}
    virtual bool GetAudioStateFlag() { return false; }
    virtual bool IsSwitchParamOn() { return false; }
    virtual void SendTextToHardware(const std::string& /*text*/) {}
    virtual JuceHalvornLib::OutputHWManager* GetOutputHWManager() { return nullptr; }
    virtual void SetActivePresetText(const std::string& /*text*/) {}
    virtual void SelectBrowserPart(int32_t /*part*/) {}
    virtual void SetMappingCurrentPart(int32_t /*part*/) {}
    virtual bool GenerateMacro(int32_t /*index*/, uint32_t /*paramId*/, int32_t /*value*/) { return false; }
    virtual bool RemapMacro(int32_t /*part*/, int32_t /*macroIndex*/) { return false; }
    virtual bool ApplyPresetDataAsState(JuceHalvornLib::PresetData& /*preset*/) { return false; }
    virtual JuceHalvornLib::ISysexConvertor* GetSysexConvertor() { return nullptr; }
    virtual void ExportNksFiles() {}
    virtual void SetPreviewUrl(const std::string& /*url*/) {}
    virtual void CollectAdditionalFiles(JuceHalvornLib::PresetData& /*preset*/,
                                        std::vector<JuceHalvornLib::FileToExport>& /*files*/, bool /*flag*/)
    {
    }
    virtual void ResolveAdditionalFiles(JuceHalvornLib::PresetData& /*preset*/,
                                        std::vector<JuceHalvornLib::FileToImport>& /*files*/, bool /*flag*/)
    {
    }
    /** Per-part value stores (part 0..2) and their application to the parameters. */
    virtual std::map<std::string, float>* GetPartFloatStore(int32_t /*part*/) { return nullptr; }
    virtual std::map<std::string, std::string>* GetPartTextStore(int32_t /*part*/) { return nullptr; }
    virtual void ApplyPartValues(int32_t /*part*/) {}

    // ---- undo ----------------------------------------------------------------------------------

    virtual IUndoSystem* GetUndoSystem() { return nullptr; }
    virtual JuceHalvornLib::IUndoSystemGetter* GetUndoSystemGetter() { return nullptr; }
    /** Copies the part's current preset for the preset-load undo step. */
    virtual void SnapshotPartPreset(int32_t /*part*/) {}
    /** Records the preset-load undo step. */
    virtual void RecordPresetLoadUndo() {}
    /** Gives the undo system back its saved setting and clears the undo marks (when undo is active). */
    virtual void ResetUndoBlock() {}
};

} // namespace Halvorn::WrapperLib
