#pragma once

#include "Preset/IPresetManager.h"
#include "presetmanager/IPresetManagerController.h"
#include "presetmanager/PresetParamWrapperHost.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Halvorn::WrapperLib
{

class AsyncPresetLoader;

/**
 * The plug-in's preset manager: owns the asynchronous loader and the parameter wrapper, keeps the
 * design-mode flags read from the marker files, carries out the two-step load and answers the
 * manager's operations from the plug-in controller's state (through IPresetManagerController).
 *
 * The two-step load: step one writes the values on the calling thread (for an asynchronous request
 * into the part's pending set); step two makes them take effect on the message thread (engine swap,
 * processor-slot lock, binding, current preset, mappings, host and listener notifications). Step
 * two never throws and always leaves the load flags, the processor-slot lock and the load mutex
 * free, so that a failure cannot wedge later loads.
 *
 * Threads: created and destroyed on the controller's thread; Load from any thread (step two
 * always on the message thread); the rest as IPresetManager says.
 */
class PresetManager : public JuceHalvornLib::IPresetManager
{
public:
    /** This instrument's catalogue row. */
    static constexpr int32_t kThisInstrument = 25;
    /** The host's restartComponent flag sent at the end of a load (kParamValuesChanged). */
    static constexpr int32_t kParamValuesChanged = 4;
    /** The mode with which step two completes a slot load. */
    static constexpr int32_t kCompleteSlotLoadMode = 4;
    /** Longest wait, in microseconds, for a slot's engine state to settle. */
    static constexpr int64_t kEngineStateWaitMicroseconds = 99999;

    /**
     * Creates the loader (its worker starts), the wrapper over `wrapperHost` (apply mode 4, no
     * filter; none when `wrapperHost` is null), reads the design-mode markers and sets the current
     * preset's instrument to this one; with a wrapper, that preset's header is stamped with this
     * build's version and completed as a read completes it (the installed read steps). Either
     * pointer may be null. Controller's thread.
     */
    PresetManager(IPresetManagerController* controller, IPresetParamWrapperHost* wrapperHost);
    /** Stops the loader's worker first, then forgets any step two still posted. Controller's thread. */
    ~PresetManager() override;

    // ---- the two-step load (PresetManagerLoad.cpp) ----------------------------------------------

    /**
     * The two-step load: true when loaded, scheduled or dropped (a message-thread request while a
     * load is under way, or a request superseded by a newer one); false when refused (a preset of
     * a newer instrument version), failed, aborted, cancelled or when step two could not be
     * scheduled. Throws CException without a parameter wrapper. Any thread.
     */
    bool Load(JuceHalvornLib::PresetData& preset, const JuceHalvornLib::PresetLoader::PresetToLoadInfo& info) override;

    /**
     * Cancels what waits to be loaded: the loader's queued requests (its current load ends first)
     * and, on the message thread, a second step still queued there. Before a host state is applied.
     */
    void CancelPendingLoad();

    /** Makes waiting Load calls give up (the controller's terminate). Any thread. */
    void AbortLoading() { mAbortLoading = true; }

    /** The loader (owned through the base). */
    AsyncPresetLoader& GetAsyncLoader() const;

    /** Whether a second step is scheduled / running. Any thread. */
    bool IsLoadPending() const { return mLoadPending.load(); }
    bool IsLoadStepRunning() const { return mLoadStepRunning.load(); }

    /** The controller (not owned; may be null). */
    IPresetManagerController* GetController() const { return mController; }

    // ---- design modes (PresetManagerOverrides.cpp) ---------------------------------------------

    bool IsSoundDesignMode() override { return mSoundDesignMode; }
    /** Sets the sound-design mode and rewrites its marker file ("1" or "0"); a write failure is ignored. */
    void SetSoundDesignMode(bool on) override;
    bool IsSoundDesignModeFilePresent() override { return mSoundDesignModeFilePresent; }
    bool IsValidatorMode() override { return mValidatorMode; }
    /** The sound-design marker: program-data folder / "Halvorn" / "sounddesignmode.txt". Any thread. */
    static std::string GetSoundDesignMarkerPath();

    // ---- loading state and parts (PresetManagerOverrides.cpp) -----------------------------------

    /**
     * Stores the preset-loading flag; for part 0 outside a host-state restore also the
     * "PresetLoading" parameter. Loading: snapshot of part 0 for undo; done: one preset-load undo
     * step and OnPresetLoadingFinished on every listener, on the calling thread.
     */
    void SetPresetLoading(bool loading, int part) override;
    /** "PresetMode" of `part` follows whether that part (or the whole preset) is multi. */
    void UpdatePresetModeParam(int part) override;
    /** The interface behaviour; a single host preset told as part 0 counts as part 1; then UpdatePresetModeParam. */
    void SetCurrentPreset(const JuceHalvornLib::PresetData& preset, const std::string& path, int part) override;
    /** Marks the preset modified and tells the listeners; a slot-0 edit of a single host preset makes it multi. */
    void NotifyPartPresetChanged(uint32_t paramId, int part, int child) override;
    /** Refused during a load ("Cannot convert to multi during a preset load"). */
    bool ConvertSingleToMulti() override;
    /** Refused during a load ("Cannot come back to single during a preset load"). */
    bool ConvertMultiToSingle(int slotToRemove) override;
    void ConvertCurrentEditedPresetFromSingleToMulti(bool copyFirstSingle) override;
    void ConvertCurrentEditedPresetFromMultiToSingle() override;
    /** Notes the part, selects it in the browser (parts 1 and 2) and tells the mapping manager. */
    void SetCurrentPart(int part) override;
    /** Remaps macros 0..3 (parts 1 and 2 of a host preset, then part 0); whether any call remapped. */
    bool RemapMacros() override;
    /** Removes `slot` from the current preset when it has a name and a bank. Message thread. */
    void RemoveSlotFromCurrentPreset(int slot);

    /**
     * (display name, value text) of a parameter of `instrumentId` at normalised `value`: the item
     * of a list parameter (the item list of `version`), the shown value of a continuous one; (name,
     * value with six decimals) when the parameter or the controller is missing.
     */
    std::pair<std::string, std::string> GetParamNameAndValueText(int instrumentId, std::string_view name, float value,
                                                                 const Version& version) override;
    std::string GetParamDisplayNameByName(int instrumentId, std::string_view name) override;

    // ---- controller forwards (PresetManager.cpp) ------------------------------------------------

    void SetReservedParamValue(float value) override;
    void SetReservedParamIndex(float index) override;
    void SendTextToHardware(const std::string& text) override;
    void SetMapControllerTab(float tab) override;
    double GetMapControllerTab() override;
    bool IsSettingState() override;
    bool GetControllerFlag() override;
    void SetControllerFlag(bool flag) override;
    bool IsPresetLoading() override;
    bool IsPresetLoadingOrBusy() override;
    bool GetAudioStateFlag() override;
    /** Saves a copy without product ids and reserved texts (children too) through the interface behaviour. */
    bool SavePreset(const JuceHalvornLib::PresetData& preset, int part, bool updateCurrent) override;
    /** The catalogue name of the instrument held (or being loaded) by the controller's slot `part`. */
    std::string GetInstrumentName(int part) override;
    bool GenerateMacro(int index, uint32_t paramId, int value) override;
    bool ReloadMappings(int value, uint32_t paramId, int part) override;
    bool ApplyPresetData(JuceHalvornLib::PresetData& preset) override;
    JuceHalvornLib::PresetData CreatePresetData() override;
    bool IsParameterFileParsed(int instrumentId) override;
    bool HasSysexConvertor() override;
    /** One registered preset per voice of a classic SysEx file, in bank "<bank>_Sysex". Message thread. */
    void ImportSysexFile(const std::filesystem::path& file, std::vector<JuceHalvornLib::PresetData>& presets,
                         const std::string& bankName) override;
    bool GetPartParamValue(const std::string& name, float& value, int part) override;
    void SetPartParamValue(const std::string& name, bool notify, int part, float value) override;
    bool GetPartDataValue(const std::string& name, std::string& value, int part) override;
    void SetPartDataValue(const std::string& name, const std::string& value, bool notify, int part) override;
    void MovePartDataValue(const std::string& name, std::string&& value, bool notify, int part) override;
    bool IsSwitchParamOn() override;
    void ExportNksFiles() override;
    JuceHalvornLib::OutputHWManager* GetOutputHWManager() override;
    void SetActivePresetText(const std::string& text) override;
    void CollectAdditionalFiles(JuceHalvornLib::PresetData& preset, std::vector<JuceHalvornLib::FileToExport>& files,
                                bool flag) override;
    void ResolveAdditionalFiles(JuceHalvornLib::PresetData& preset, std::vector<JuceHalvornLib::FileToImport>& files,
                                bool flag) override;
    void SetPreviewUrl(const std::string& url) override;
    void StopPresetPreview() override;
    IUndoSystem* GetUndoSystem() override;
    JuceHalvornLib::IUndoSystemGetter* GetUndoSystemGetter() override;
    void SnapshotPartPreset(int part) override;
    void RecordPresetLoadUndo() override;
    void ResetUndoBlock() override;

protected:
    /** What a scheduled second step carries: its own copy of the preset and request, and the async flag. */
    struct Step2Closure
    {
        JuceHalvornLib::PresetData mPreset;
        JuceHalvornLib::PresetLoader::PresetToLoadInfo mInfo;
        int32_t mAsync = 0;
        /** The scheduling number; a step whose number is no longer current was superseded. */
        uint64_t mGeneration = 0;
        /** Posted to the message thread: a newer request may have replaced it meanwhile. */
        bool mPosted = false;
    };

    /** The second step (see the source). Never throws. Message thread. */
    bool LoadStep2(const Step2Closure& closure);

    IPresetManagerController* mController;
    std::mutex mLoadMutex;
    std::atomic<bool> mLoadPending { false };
    std::atomic<bool> mLoadStepRunning { false };
    std::atomic<bool> mAbortLoading { false };
    /** Numbers the scheduled second steps; a load on the message thread supersedes a queued one. */
    std::atomic<uint64_t> mStepGeneration { 0 };

private:
    /** Lets a posted second step find out whether its manager still exists. */
    struct LifeToken
    {
        std::mutex mMutex;
        PresetManager* mManager = nullptr;
    };
    class PostedStep2;

    /** Posts the second step to the message thread; false (pending cleared, logged) when it cannot. */
    bool PostStep2(Step2Closure&& closure);
    /** Step two's work between taking the mutex and the notifications. */
    void RunStep2(const Step2Closure& closure, bool& actionsChanged, bool& loadingStarted);
    /** Hands the engines back and takes finished processors out (Load, before step one). */
    void FinishPreviousEngineSwap(uint32_t slot);
    /** Requests the slot's engine state and waits, bounded, for it to settle; sets it back to 0. */
    void WaitForSlotEngineState(uint32_t slot);
    /** Sets an internal parameter of part `part` by role name, when it exists. */
    bool SetInternalParam(const std::string& roleName, int part, float value);
    /** The descriptor named `name` in an instrument's descriptors; null when either is missing. */
    const ParamDescriptor* FindDescriptorByName(int instrumentId, std::string_view name);
    /** Calls OnPresetLoadingFinished on every listener, in set order, on the calling thread. */
    void NotifyPresetLoadingFinished();
    /** Reads the two marker files into the three design-mode flags. */
    void ReadDesignModeFlags();

    std::shared_ptr<LifeToken> mLifeToken;
    bool mSoundDesignModeFilePresent = false;
    bool mSoundDesignMode = false;
    bool mValidatorMode = false;
};

} // namespace Halvorn::WrapperLib
