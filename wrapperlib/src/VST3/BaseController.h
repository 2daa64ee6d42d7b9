#pragma once

#include "BaseControllerInitFirst.h"
#include "IBaseController.h"
#include "IPresetFileCommands.h"
#include "IStandaloneHostListener.h"
#include "IUndoSystemGetter.h"
#include "Midi/IMidiAssignmentManager.h"
#include "Preset/IPresetManager.h"
#include "Preset/ISysexConvertor.h"
#include "ControllerBridgeBase.h"
#include "ControllerSlotRecord.h"
#include "ControllerUndoBridge.h"
#include "ControllerMessageTargetDefaults.h"
#include "MpeFormulas.h"
#include "NksHostNotifier.h"
#include "Preset/PresetData.h"
#include "presetmanager/PresetParamWrapperHost.h"
#include "HalvornProcessor/IBridgeController.h"
#include "HalvornProcessor/IParametersModifier.h"
#include "HalvornProcessor/PlugInsMixerServices.h"
#include "Params/IUndoParamController.h"
#include "Params/InstrumentParamDescProxy.h"
#include "ReservedParamIdTables.h"
#include "ControllerLoggerRegistration.h"
#include "PerformanceRecorder.h"
#include "SingleComponentEffect.h"
#include "StandaloneHostNotifier.h"
#include "AudioTransitionMachine.h"
#include "ControllerNeighbours.h"
#include "HostAutomationInbox.h"
#include "Params/ParamValue.h"
#include "MidiAssignmentSnapshot.h"
#include "Midi/MidiRPN.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <map>
#include <nlohmann/json.hpp>
#include <memory>
#include <optional>
#include <queue>
#include <set>
#include <string>
#include <vector>

namespace Halvorn::WrapperLib
{

class BaseControllerMessageListener;
class ContentLoader;
class ControllerWatchedParams;
class ControllerParamActions;
class ControllerPresetManagerLink;
class IPresetManagerController;
class ControllerPreferenceTarget;
class IAsyncCaller;
class ParamInterface;
class ParamListenerRegistry;
class IPolyLimiter;
class PlugInsManager;
class PlugInsMixer;
class PresetManager;
class ProcessDataManager;
class RavidBaseView;
class UndoSystem;

/**
 * The object a host creates for an instrument: audio processor and edit controller at once
 * (through SingleComponentEffect, which also gives every entry point the same queryInterface
 * answers and the kit's reference counting), plus the state our controllers share.
 *
 * Construction ties it to the process-wide counts: the live-controller count of its first base
 * (GUI support), the logger's user count (the first user reads "log.conf") and, for the first
 * controller of the process, the "Boot first message" timing posted to the message thread.
 * `terminate` must have closed the editor view before the last release destroys the object.
 *
 * Threads: the host's main thread, except what the VST3 rules give to the audio thread.
 */
class BaseController : public BaseControllerInitFirst,
                       public SingleComponentEffect,
                       public IBaseController,
                       public JuceHalvornLib::IMidiAssignmentManager,
                       public JuceHalvornLib::StandaloneHostNotifier,
                       public JuceHalvornLib::IStandaloneHostListener,
                       public JuceHalvornLib::IPresetManager::IListener,
                       public JuceHalvornLib::IUndoSystemGetter,
                       public ControllerBridgeBase,
                       public IParametersModifier,
                       public IMixerController,
                       public IUndoParamController,
                       public ControllerMessageTargetDefaults,
                       public ControllerUndoBridge::IHost,
                       public IPresetParamWrapperHost,
                       public IPresetFileCommands
{
    friend class ControllerPreferenceTarget;
    friend class ControllerPresetManagerLink;

public:
    /** The number of processor slots of a controller. */
    static constexpr size_t kSlotCount = 3;

    /** Builds an empty controller (see the class comment). Host's main thread. */
    BaseController();

    /**
     * Takes note of the executable's name (the file that holds this code, without folders and
     * without a leading "lib"), from which the description files are found. Called once by the
     * constructor. Host's main thread.
     */
    void InitDescriptionFiles(const std::string& executableName) override;

    /** The name InitDescriptionFiles was given. Host's main thread. */
    const std::string& GetExecutableName() const { return mExecutableName; }

    /** The controller's named timings ("Boot first message" among them). Any thread. */
    PerformanceRecorder& GetPerformanceRecorder() { return *mPerformanceRecorder; }

    /** Where the accessibility state is kept. Host's main thread. */
    const std::string& GetAccessibilityStatePath() const { return mAccessibilityStatePath; }

    /** Answers whether process() ran since the last call, and clears it. Any thread. */
    bool TestAndClearProcessCalled() override { return mProcessCalled.exchange(false); }

    /** Undo recording switch (on from construction). Host's main thread. */
    void SetUndoActive(bool active) override { SetUndoActive(active, false); }
    /** The same; switching off with `clearWhenInactive` also empties the history. Host's main thread. */
    void SetUndoActive(bool active, bool clearWhenInactive) { mUndoBridge->SetUndoActive(active, clearWhenInactive); }
    bool IsUndoActive() const override { return mUndoBridge->IsUndoActive(); }

    /** Whether the editor of `slot` is shown (false for a slot out of range). Any thread. */
    bool IsSlotEditorShown(uint32_t slot) const { return slot < kSlotCount && mSlotEditorShown[slot].load() != 0; }

    /** The executable name derived from a file path: last component, without a leading "lib". */
    static std::string ExecutableNameFromPath(const std::string& path);

    // ---- The preset manager (BaseControllerPresetManager.cpp) --------------------------------

    /** The preset manager; null before initialize and after terminate. Message thread. */
    PresetManager* GetPresetManager() const { return mPresetManager.get(); }
    /** The controller as the preset manager and its loader see it. Any thread. */
    IPresetManagerController& GetPresetManagerController();
    /**
     * Creates the preset manager (its loader's worker starts), replacing a previous one, with the
     * presets root as its base folder. Initialize calls it. Message thread.
     */
    void CreatePresetManager();
    /**
     * Makes waiting loads give up, stops the loader's worker, lets a second step already handed to
     * the message thread end (bounded, when called elsewhere) and releases the manager. Terminate
     * calls it before the parameters go. Message thread.
     */
    void ReleasePresetManager();

    /**
     * Loads a preset file into the whole instrument through the preset manager's loader, as a
     * synchronous request on the message thread (handed there and waited for, bounded, when called
     * elsewhere). False (logged) without a manager or when the file was not loaded. Any thread.
     */
    bool LoadPresetFileNow(const std::string& path);
    /**
     * Writes the current sound (the manager's current preset with the live values) to `path`,
     * named after the file and banked after its folder, on the message thread as LoadPresetFileNow
     * does. False (logged) when it was not written. Any thread.
     */
    bool SavePresetFileNow(const std::string& path);
    /**
     * Loads the default preset file (the one InitDefaultPreset reads) through the manager as a
     * synchronous request; false (logged, never fatal) when there is none or it was not loaded.
     * Initialize calls it. Host's main thread.
     */
    bool ApplyDefaultPreset();

    /** Prepares a slot for an instrument (the records the calling thread's lookups use). Loading thread. */
    void SetSlotInstrument(uint32_t slot, int32_t instrumentId);
    /**
     * After an asynchronous load: what the loader wrote into the shadow records of the slot (slot
     * 0: all three) becomes live in the main records, rebuilt first when the instrument changed.
     * Message thread, while the preset manager holds its load lock.
     */
    void SyncPendingSlot(uint32_t slot);
    /** The controller's side of the end of a slot load: caches derived from values refreshed. Message thread. */
    void OnSlotPresetLoaded(uint32_t slot, bool async);
    /** The slot's load-time parameter actions; whether they changed anything. Message thread. */
    bool RunLoadTimeActions(uint32_t slot);
    /** Binds the engine of the slot (slot 0: every slot) to its parameters, values pushed. Message thread. */
    bool BindSlotParameters(uint32_t slot);
    /**
     * Tells the listeners of the loaded slot (slot 0: all three) the values the load changed, with
     * `mode` as origin, then marks it active and ends the preset-loading state. Message thread.
     */
    void CompleteSlotLoad(uint32_t slot, int32_t mode);
    /** The id of an internal parameter by its reserved role name of a part, in the records of the calling thread. */
    std::optional<uint32_t> FindInternalParamId(const std::string& roleName, int32_t part) const;
    /** Whether the controller swaps engines on preset loads (a pool with engines that asks for swaps). */
    bool UsesEngineSwaps() const;

    // IPresetFileCommands (see there). Any thread.
    Steinberg::tresult PLUGIN_API savePresetFile(const char* path) override;
    Steinberg::tresult PLUGIN_API loadPresetFile(const char* path) override;

    // FUnknown: the preset-file commands, then what every entry point answers.
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return SingleComponentEffect::addRef(); }
    /**
     * Before the last reference goes, while the whole object (its most derived part included) is
     * intact: posted tasks are closed and, for a host that skipped terminate, the processing side
     * (the data manager's timer, the mixer's threads) is stopped, so that none of them runs during
     * the destructors. Any thread the host releases from.
     */
    Steinberg::uint32 PLUGIN_API release() override;

#include "BaseControllerParamMembers.h"

    // ==== A ==== (MIDI configuration base, SysEx converter access, remaining bases)
    /** The parameter descriptors of the instrument-descriptor id; null before initialisation. Any thread. */
    const ParameterDescriptors* GetInstrumentDescriptors() const override;
    /** True until initialisation has tried the stored initial state, then whether that worked. */
    bool GetInitialStateFlag() const override { return mInitialState; }

    /** The MIDI-learn state (this object's MidiConfigManager base). Message thread. */
    JuceHalvornLib::MidiConfigManager& GetMidiConfigManager() { return *this; }
    /** MIDI learn as the editor sees it; the learn-mode answers follow the reserved parameters. */
    bool IsMidiAftertouch(int32_t cc) override { return cc == 128; }
    bool IsMidiPitchBend(int32_t cc) override { return cc == 129; }
    bool CheckMidiDimensions(int32_t channels, int32_t controllersPerChannel) override;
    /** Whether "MIDI Assign" is at least 0.5 (false without the parameter). */
    bool IsMidiLearnOn() override;
    /** Sets "MIDI Assign" to 1.0 or 0.0 (origin 2) when the parameter exists. */
    void SetMidiLearnOn(bool on) override;
    /** MIDICCAssignmentParamChanged. */
    int32_t GetParamIdSelectedForAssignment() override { return MIDICCAssignmentParamChanged(); }
    /** Stores the id in "CurrentParamIdSelectedForMidiCCAssignment" (origin 2), then tells the listeners. */
    void SelectParamForAssignment(int32_t paramId, bool fallback) override;
    /** The id of "MIDI Assign", or -1. */
    int32_t GetMidiLearnParamId() override;
    /** The id of "ParamIdMidiAssignmentChanged", or -1. */
    int32_t GetMidiAssignmentChangedParamId() override;
    /** The descriptor's name of the id (empty when unknown). */
    std::string GetParamName(int32_t paramId) override;

    /** A message of a hosting standalone application; none is acted upon yet. Message thread. */
    void OnStandaloneHostMessage(int32_t type, const void* data) override;

    /**
     * Preset-manager notifications: a preset change refreshes the hardware Save indicator, a
     * change of the current preset's header or modified state marks the hardware preset modified;
     * a general notification and the end of a load need nothing. Message thread.
     */
    void OnPresetNotification() override {}
    void OnCurrentPresetChanged() override { RefreshHardwareSaveLed(); }
    void OnPresetLoadingFinished() override {}
    void OnPresetInfoChanged(const JuceHalvornLib::PresetDataId&, int, int) override { MarkHardwarePresetModified(); }

    /** Followers of the undo history (GetUndoSystem answers the history itself). Message thread. */
    void AddUndoListener(IUndoSystem::Listener* listener) override;
    void RemoveUndoListener(IUndoSystem::Listener* listener) override;

    /** The SysEx voice converter; a controller without one answers null. Message thread. */
    virtual JuceHalvornLib::ISysexConvertor* GetSysexConvertor() { return nullptr; }

    /**
     * Answers ok. Unless only asked whether it can, the open editor view would show its about
     * panel; without a view nothing is shown. Host's main thread.
     */
    Steinberg::tresult PLUGIN_API openAboutBox(Steinberg::TBool onlyCheck) override;
    // ==== end A ====


    // ---- Message listener, undo bridge host, part tables, default preset, actions -----------

    /**
     * Creates the message listener for this controller (a previous one is retired) and posts it
     * one empty message (initialize's step 4). Host's main thread.
     */
    void CreateMessageListener();
    /** The message listener; null before initialize. Message thread. */
    BaseControllerMessageListener* GetMessageListener() const { return mMessageListener.get(); }
    /**
     * A message without parameter for the listener (kind, argument, float): posted off the message
     * thread, handled at once on it or when no message manager exists. Dropped (logged) before
     * initialize has created the listener. Any thread but the audio thread.
     */
    virtual void PostControllerMessage(int32_t kind, int32_t argument, float value);

    // IControllerMessageTarget: what the listener asks of the controller (message thread); the
    // parts not built yet answer through ControllerMessageTargetDefaults.
    std::string GetHostApplicationName() override { return mHostName; }
    bool IsSampleRateSupported() override { return mSampleRateSupported; }
    float GetMinSampleRate() override { return mMinSampleRate; }
    float GetMaxSampleRate() override { return mMaxSampleRate; }
    bool HasEditorComponentTree() override { return mPlugView != nullptr; }
    void NotifyStandaloneSampleRateRange(int32_t lowestRate, int32_t highestRate) override;
    /** restartComponent through the host-call policy; nothing without a component handler. */
    void RestartComponent(int32_t flags) override;
    uint32_t GetProcessorSlotCount() override { return kSlotCount; }
    int32_t GetEngineSwapState(uint32_t slot) override;
    /** Hands the finished slot's outgoing engine to the engine cache and returns its swap state to 0. */
    void RetireSwappedEngine(uint32_t slot) override;
    bool MarkPartButtonLongPressHandled() override;

    // ControllerUndoBridge::IHost: no preset manager exists yet, so there is no preset to bracket.
    bool IsApplyingHostState() const override { return mApplyingState; }
    bool IsInitialised() const override { return mInitialised.load(std::memory_order_acquire); }
    IPresetUndoManager* GetPresetUndoManager() override { return nullptr; }
    void UpdateCurrentPresetData() override {}
    std::shared_ptr<const PresetUndoSnapshot> CopyCurrentPresetData() override { return nullptr; }
    bool IsMultiPartMarkerSet() const override { return false; }
    bool IsCurrentPresetModified() const override { return false; }
    std::string GetSelectedPlaylistEntryName() const override { return {}; }

    /**
     * With `swap` true, exchanges every reserved-id table of `part` between the main and the shadow
     * copies (what the preset loader built in the shadow records becomes live). Message thread.
     */
    virtual void SwapPartParamTables(int part, bool swap);
    /** Whether `id` is an active VST3 controller entry of its part, in the copy the calling thread reads. */
    bool IsIdInPartPairGroups(uint32_t id);

    /**
     * Finds and reads the default preset into the default-preset record: the user default file,
     * else the featured list's first match, else the factory bank's first file (see
     * DefaultPresetLocator). False (logged) when none was read. Message thread.
     */
    bool InitDefaultPreset();
    /** The record of the default preset (empty until InitDefaultPreset read one). Message thread. */
    const JuceHalvornLib::PresetData& GetDefaultPresetData() const { return mDefaultPresetData; }
    /**
     * The presets root (JuceHalvornLib::GetPresetsRootPath: a "preset" folder beside the resources
     * when it exists, else created below the user's data folder); empty (logged) when it cannot be
     * created. Message thread.
     */
    virtual std::string GetPresetsRootPath() const;
    /**
     * Installs this module's preset-file services for the process unless some are installed
     * already (initialize calls it). Any thread.
     */
    static void InstallPresetFileServicesOnce();

    /**
     * Builds the parameter actions of a slot record from its actions file (slot 0: the product's
     * actions file; slots 1 and 2: the file named after their instrument). Throws what the build
     * throws, after logging it. Message thread.
     */
    void CreateAndAddAllParamActions(ControllerSlotRecord& slot, const std::string& instrumentName);
    /** The product's actions file ("<product>_actions.xml"); empty when it has none. */
    const std::string& GetParamActionsXml() const { return mParamActionsXML; }

    /** The cached MPE settings. Message thread. */
    const MpeSettings& GetMpeSettings() const { return mMpeSettings; }
    /** Refreshes the MPE cache when `id` is one of slot 0's MPE parameters. Message thread. */
    void UpdateMpeSettings(uint32_t id);

#include "BaseControllerStateMembers.h"

#include "BaseControllerMidiMembers.h"

#include "BaseControllerNksMembers.h"

#include "BaseControllerPortMembers.h"

#include "BaseControllerAudioMembers.h"

public:
    OBJ_METHODS(BaseController, SingleComponentEffect)

protected:

    /** Logs, checks that the editor view is gone, leaves the process-wide counts. Host's main thread. */
    ~BaseController() override;

    // ---- Start-up and shut-down (BaseControllerInitialize.cpp, BaseControllerTerminate.cpp) ----

    /**
     * Makes the neighbours that initialize and terminate call for the subsystems not built yet;
     * the base makes the do-nothing ones. Called by initialize once. Host's main thread.
     */
    virtual std::unique_ptr<IControllerNeighbours> CreateNeighbours();
    /** Called as each step of initialize and terminate begins, with the step's name (nothing here). */
    virtual void OnLifecycleStep(const char* /*step*/) {}
    /** The controller's reaction to a change of a watched reserved parameter. Message thread. */
    virtual void OnWatchedParamChanged(uint32_t id, const ParamValue& value, int origin);
    /** The neighbours, made on first use. Message thread. */
    IControllerNeighbours& GetNeighbours();
    /** The browser configuration of initialize (step 13): GUI XML "database" element, then the browser. */
    void ConfigureBrowser();
    /** The MIDI configuration of initialize (step 31). */
    void ConfigureMidi();
    /** The accessibility step of initialize (step 40). */
    void InitAccessibility();
    /** Registers as listener of the watched reserved parameters of slot 0 (step 28). */
    void RegisterWatchedParams();
    /** The MIDI controller chosen for the session from the listed names, the preference and the output side. */
    static std::string ChooseMidiControllerName(const std::vector<std::string>& names, const std::string& preference,
                                                const std::string& outputCurrent);

    std::unique_ptr<IControllerNeighbours> mNeighbours;
    std::unique_ptr<ControllerWatchedParams> mWatchedParams;
    std::unique_ptr<ContentLoader> mContentLoader;
    /** The MIDI controller names of the controllers configuration folder (step 15). */
    std::vector<std::string> mMidiControllerNames;
    /** The MIDI controller chosen in step 31 (the session record's "controller"). */
    std::string mMidiControllerName;
    /** The host kind detected by initialize (PluginHostType). */
    int32_t mHostKind = 0;
    nlohmann::json mSessionRecord;
    bool mEndOfBlockOutput = true;
    bool mLiveHostFlag = false;
    bool mBrowserConfigured = false;
    /** The NKS host interface the host context answered (a reference held), or null. */
    Steinberg::FUnknown* mNksHost = nullptr;

    std::unique_ptr<PerformanceRecorder> mPerformanceRecorder;
    /** Retired first by the destructor, so that nothing posted to it later reaches the controller. */
    std::unique_ptr<BaseControllerMessageListener> mMessageListener;
    /** The builders of the parameter actions (table, walker, loader). */
    std::unique_ptr<ControllerParamActions> mParamActions;
    /** The default preset as InitDefaultPreset read it. */
    JuceHalvornLib::PresetData mDefaultPresetData;
    std::unique_ptr<ParamListenerRegistry> mParamListenerTables;
    bool mBrowseLongPressDone = false;
    bool mPartButtonLongPressDone = false;
    std::string mParamXML;
    std::string mParamActionsXML;
    std::string mMidiControllersConfigPath;
    std::string mGUIXML;
    std::string mAccessibilityStatePath;
    std::atomic<bool> mApplyingState { false }; // read by the audio thread
    int32_t mParamIdAutomation = -1;
    int32_t mLastAutomatedParamId = -1;
    int32_t mEditedParamId = -1;
    RavidBaseView* mPlugView = nullptr;
    int32_t mNextControllerRegistration = 13;
    // MIDI input settings.
    bool mParamChangeHandlerFlag = false;
    MpeSettings mMpeSettings;
    /** The selected item of slot 0's "MIDI Channel" parameter. */
    int32_t mMidiChannelItem = 0;
    int32_t mInputChannelFilter = 0; // 0: all channels
    std::array<std::atomic<uint8_t>, kSlotCount> mSlotEditorShown {};
    std::string mHostName;
    int32_t mHostFamily = 0;
    int32_t mInstrumentDescriptorId = 0;
    std::queue<std::string> mMissingFiles;
    int32_t mPanicParamId = -1;
    int32_t mStartupValue = 0;
    std::map<int32_t, int32_t> mParamIdMap;
    std::string mStartupText;
    std::unique_ptr<PlugInsManager> mPlugInsManager;
    std::unique_ptr<ProcessDataManager> mProcessDataManager;
    std::unique_ptr<PlugInsMixer> mPlugInsMixer;
    bool mInitialState = true;
    /** Raised while a preset loads (the loader's thread reads it). */
    std::atomic<bool> mPresetLoading { false };
    /** Raised while a load writes its values (step one). */
    std::atomic<bool> mPresetStepOne { false };
    bool mTransitionBusy = false;
    std::atomic<bool> mProcessCalled { false };
    std::atomic<bool> mSampleRateSupported { true };
    int32_t mAudioSideValue = 1;
    float mMinSampleRate = 44100.0f;
    float mMaxSampleRate = 384000.0f;
    std::array<std::vector<float>, 2> mInputCopies;
    std::array<float*, 2> mInputChannels {};

    // ---- Parameters and the value flow: hooks and state --------------------------------------

    /**
     * The preset manager's load mode of its current asynchronous load (1: into the shadow records).
     * 0 while there is no preset manager. Any thread.
     */
    virtual int32_t GetPresetLoaderMode() const;
    /** Whether a preset manager exists. */
    virtual bool HasPresetManager() const;
    /** The preset-loading flag, or a second step of the preset manager scheduled or running. */
    virtual bool IsPresetLoadInProgress() const;
    /** Tells the preset manager that the preset of `slot` was modified by `id`. Message thread. */
    virtual void OnPresetModified(uint32_t /*id*/, uint32_t /*slot*/) {}
    /**
     * Where every call back to the host (beginEdit, performEdit, endEdit, restartComponent) goes:
     * the project's message-thread policy decides on which thread it runs.
     */
    virtual void CallHost(std::function<void()> call);
    /** Carries a change to the message thread (kind 0: force, 1: set). Any thread. */
    virtual void PostParamChange(bool force, uint32_t id, ParamValue value, int origin);
    /** Whether the calling thread must post changes: a message manager exists and this is not its thread. */
    virtual bool MustPostToMessageThread() const;
    /** Hands a value to the processor of its slot (the process-data manager's queue). Message thread. */
    virtual void PushParamToProcessor(uint32_t id, const ParamValue& value);
    /** Program changes the engine sends under Pro Tools: HandleProgramChange with the input filter. Message thread. */
    virtual void HandleProgramChangeValue(uint32_t id, const ParamValue& value);
    /**
     * The MIDI branches of setParamNormalized, after its common checks: controller-number tags
     * (answered here), program changes (answered when handled) and, for the other tags, the reset
     * of the controller-number parameters learned for the tag. Empty: the host branch goes on.
     * Off the message thread the MIDI work is posted there. Any thread the host calls from.
     */
    virtual std::optional<Steinberg::tresult> HandleMidiParamNormalized(uint32_t tag, double value);
    std::optional<uint32_t> GetBridgeReservedParamId(uint32_t kind, uint32_t slot) const override;
    /** The parameter a host-changed mapping parameter drives (the mapping manager's answer; none yet). */
    virtual std::optional<uint32_t> FindMappingTarget(uint32_t /*mappingId*/) { return std::nullopt; }
    /** Hands preference-file values of a parameter to the preferences file. Message thread. */
    virtual void StorePreferenceValue(uint32_t slot, uint32_t id);
    /** The host-visible parameter of a slot-0 container index (the container holds VstParams only). */
    static VstParam* ContainerParam(Steinberg::Vst::ParameterContainer* container, uint32_t index);

    /** The body of SetParamValue / ForceParamValue on the message thread. */
    bool SetParamValueNow(uint32_t id, ParamValue value, int origin, bool force);
    /** The value flow's step 13: host and processor delivery. */
    void DeliverToHostOrProcessor(int origin, uint32_t id, const ParamValue& value, const ParamDescriptor& descriptor,
                                  uint32_t slot);
    /** The value flow's step 11: a "MIDI Channel" change releases every note. */
    void ReleaseNotesAfterMidiChannelChange();
    /** The descriptor of a qualified name for the name queries; null when the name names nothing. */
    const ParamDescriptor* FindNamedDescriptor(const std::string& name, uint32_t instrumentId);
    /** Resolves the product's XML files from the product name (the executable without extension). */
    void ResolveDescriptionFiles(const std::string& productName);
    /** Builds units and program lists from the parameter groups. Host's main thread. */
    void BuildUnits();

    std::array<ControllerSlotRecord, kSlotCount> mSlotRecords;
    std::array<ControllerSlotRecord, kSlotCount> mShadowSlotRecords;
    Steinberg::Vst::ParameterContainer mShadowParameters;
    std::array<ReservedParamIdTables, 2> mReservedIds;
    InstrumentParamDescProxy mParamDescriptors { static_cast<uint32_t>(kSlotCount), kInstrumentId };
    std::unique_ptr<IAsyncCaller> mUndoAsyncCaller;
    /** The undo history, its switch and the preset-load bracket. */
    std::unique_ptr<ControllerUndoBridge> mUndoBridge;
    std::set<uint32_t> mUndoSkipOnce;
    /** Ids whose value came from a preset, the preferences or a state (the loaded-value marker). */
    std::set<uint32_t> mLoadedValueIds;
    std::map<std::string, float> mCurrentPresetParamValues;
    std::map<std::string, std::vector<uint8_t>> mCurrentPresetDataValues;
    std::atomic<bool> mShuttingDown { false };
    bool mStartupFlag = false;
    std::string mResourcesVersion;
    /** Host changes made off the message thread, coalesced until its drain applies them. */
    HostAutomationInbox mAutomationInbox;
    /**
     * Raised as terminate and the destructor begin (and as terminate ends): tasks wrapped before
     * then find another number and do nothing, so none runs on a controller taken apart or made
     * anew by a later initialize.
     */
    std::atomic<uint64_t> mLifecycleGeneration { 0 };
    /** Raised by CancelPendingTasks, lowered by OpenTasks: tasks wrapped meanwhile do nothing either. */
    std::atomic<bool> mTasksClosed { false };
    /** Posted tasks run only while the controller lives (the destructor clears it under the lock). */
    using AliveToken = std::shared_ptr<std::pair<std::recursive_mutex, BaseController*>>;
    AliveToken mAliveToken;
    /**
     * Ends the lifecycle for posted tasks: waits for a task running now, then makes every task
     * wrapped before skip its work. Terminate and the destructor call it. Any thread.
     */
    void CancelPendingTasks();
    /** Begins a new lifecycle for posted tasks (initialize): those of the last one stay skipped. Any thread. */
    void OpenTasks();
    /** TerminateProcessing for an instance whose host skipped terminate; nothing when it ran. Any thread. */
    void StopProcessingSideForRelease();
    /** Applies the host changes waiting in the inbox (one posted drain per burst). Message thread. */
    void DrainHostAutomation();
    /** Makes sure a drain of the inbox is posted, when a writer found none scheduled. Any thread. */
    void ScheduleAutomationDrain();
    /**
     * Ids an asynchronous load wrote into the shadow records, made live by SyncPendingSlot. Written
     * by the loading thread in step one, read in step two: the preset manager's load lock orders them.
     */
    std::vector<uint32_t> mShadowLoadedIds;
    /** Before the manager: its loader's worker uses the link until the manager is gone. */
    std::unique_ptr<ControllerPresetManagerLink> mPresetManagerLink;
    std::unique_ptr<PresetManager> mPresetManager;

public:
    /**
     * Wraps `work` into a task that runs it only while this controller lives and is in the same
     * lifecycle (no terminate began since, no initialize began again), holding the alive token's
     * lock: the form of every task handed to the message thread or to a delayed call. Any thread.
     */
    std::function<void()> WhileAlive(std::function<void(BaseController&)> work) const
    {
        return [token = mAliveToken, generation = mLifecycleGeneration.load(), work = std::move(work)]
        {
            std::lock_guard lock(token->first);
            BaseController* controller = token->second;
            if (controller != nullptr && controller->mLifecycleGeneration.load() == generation &&
                !controller->mTasksClosed.load())
                work(*controller);
        };
    }

private:
    std::string mExecutableName;
    // Last, so that a failure later in the constructor still leaves the logger's count.
    std::optional<ControllerLoggerRegistration> mLoggerRegistration;
};

} // namespace Halvorn::WrapperLib
