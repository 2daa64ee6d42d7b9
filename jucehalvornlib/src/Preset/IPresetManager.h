#pragma once

#include "Preset/FileToImport.h"
#include "Preset/IPresetBrowserController.h"
#include "Preset/IPresetParamWrapper.h"
#include "Preset/PresetData.h"
#include "Preset/PresetLoader.h"
#include "StringUtils.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Halvorn::WrapperLib
{
class IUndoSystem;
}

namespace Halvorn::JuceHalvornLib
{

class IPresetManagerMessageListener;
// Declared by the modules that provide them (GUI builder, undo, hardware output, export).
class IUIBuilder;
class IUndoSystemGetter;
class OutputHWManager;
struct FileToExport;
struct ExportResult; // PresetExport.h

/**
 * The one object through which the plug-in controller, the preset browser, the toolbar, the
 * hardware integration and the editor's widgets reach presets. It keeps the current preset (the
 * record being edited, its file path and a modified flag), owns the preset loader, the parameter
 * wrapper and the preset browser controller, and tells its listeners when the current preset
 * changes.
 *
 * Most virtual operations have an inert default (false, 0, null, nothing); the plug-in's preset
 * manager overrides those that need the plug-in controller.
 *
 * Threads: used from the message thread, the loader's worker and other threads through the
 * controller. Listener notifications reach listeners on the message thread: at once when raised
 * there, posted as a message otherwise; each posted notification carries its own copy of the
 * header, part and child it tells about. Listeners are added and removed on the message thread.
 * The current preset has no lock of its own: its writers (loads, saves, conversions) take turns.
 */
class IPresetManager
{
public:
    /** An object that follows the current preset. It must remove itself before it is destroyed. */
    class IListener
    {
    public:
        virtual ~IListener() = default;

        /** A general preset notification (kind 2). Message thread. */
        virtual void OnPresetNotification() = 0;

        /**
         * The current preset was replaced, a part was loaded into it, or it turned from single to
         * multi-part or back (kind 1). Message thread, or the loading thread for a direct notice.
         */
        virtual void OnCurrentPresetChanged() = 0;

        /** The plug-in's manager has cleared its preset-loading flag. Called on that thread. */
        virtual void OnPresetLoadingFinished() {}

        /** The header or modified state of the current preset or of one part changed (kind 0). Message thread. */
        virtual void OnPresetInfoChanged(const PresetDataId& id, int part, int child)
        {
            (void)id;
            (void)part;
            (void)child;
        }
    };

    /** The kinds of listener notification. */
    enum NotificationKind : int32_t
    {
        kPresetInfoChanged = 0,
        kCurrentPresetChanged = 1,
        kPresetNotification = 2,
    };

    /** One notification with everything a listener is told. */
    struct Notification
    {
        int32_t mKind = kPresetInfoChanged;
        PresetDataId mPresetId;
        int32_t mPart = 0;
        int32_t mChild = -1;
    };

    /** Takes the loader (and makes itself the loader's manager). Needs the toolkit's message manager. */
    explicit IPresetManager(std::unique_ptr<PresetLoader> loader);

    /** Destroys the parameter wrapper, then the loader, then the browser controller; pending notifications are dropped.
     */
    virtual ~IPresetManager();

    IPresetManager(const IPresetManager&) = delete;
    IPresetManager& operator=(const IPresetManager&) = delete;

    // ---- listeners ------------------------------------------------------------------------

    /** Registers a listener (not owned). Message thread. */
    void AddListener(IListener* listener);
    /** Unregisters a listener; a notification being delivered no longer reaches it. Message thread. */
    void RemoveListener(IListener* listener);

    /**
     * Tells every listener, in set order, about `kind` (NotificationKind); kind 0 tells the
     * header, part and child last noted (GetNotifiedPresetInfo) as they are at this call. On the message
     * thread this happens before the call returns; on any other thread it is posted to the message
     * thread (and dropped when there is no message loop). Any thread.
     */
    void NotifyListeners(int kind);

    /** Calls OnCurrentPresetChanged on every listener on the calling thread, without a message. */
    void NotifyPresetChangedDirectly();

    /**
     * Marks the current preset modified and, when there is a listener, tells them that the
     * header of `part` (the current preset's header, child -1) changed. Any thread.
     */
    void NotifyCurrentPresetChanged(int part);

    /**
     * Notes `id`, `part` and `child` as the last header told about and tells the listeners
     * (kind 0) with these values, whatever is noted later. Any thread.
     */
    void NotifyPresetInfoChanged(const PresetDataId& id, int part, int child);

    /** Delivers one notification to the listeners, in set order. Message thread. */
    void DeliverNotification(const Notification& notification);

    // ---- current preset -------------------------------------------------------------------

    /**
     * Puts the header `id` into the current preset. For a host instrument (1, 50 or 60) the
     * header becomes a host header whose first part is the preset's own instrument; a single
     * host preset then gets exactly two part headers.
     */
    void SetCurrentPresetId(const PresetDataId& id, int hostInstrumentId);

    const PresetData& GetCurrentPreset() const { return mCurrentPreset; }
    PresetData& GetCurrentPreset() { return mCurrentPreset; }
    bool IsCurrentPresetModified() const { return mCurrentPresetModified; }
    void SetCurrentPresetModified(bool modified) { mCurrentPresetModified = modified; }
    const std::string& GetCurrentPresetPath() const { return mCurrentPresetPath; }
    int GetCurrentPresetPart() const { return mCurrentPresetPart; }
    int GetCurrentPart() const { return mCurrentPart; }

    /** The header, part and child last noted for a kind-0 notification. Any thread. */
    Notification GetNotifiedPresetInfo() const;

    // ---- owned parts and folders ----------------------------------------------------------

    /** The browser controller; throws std::runtime_error when none is installed yet. */
    IPresetBrowserController& GetPresetBrowserController() const;
    bool HasPresetBrowserController() const { return mPresetBrowserController != nullptr; }
    /** Installs the browser controller, deleting the previous one. Message thread. */
    void SetPresetBrowserController(std::unique_ptr<IPresetBrowserController> controller);

    PresetLoader& GetPresetLoader() const { return *mPresetLoader; }

    /** The installed parameter wrapper, or null. */
    IPresetParamWrapper* GetPresetParamWrapper() const { return mPresetParamWrapper.get(); }
    /** Installs the parameter wrapper, deleting the previous one. */
    void SetPresetParamWrapper(std::unique_ptr<IPresetParamWrapper> wrapper);
    /** Throws CException "You need to define a mPresetParamWrapper to use this function " without a wrapper. */
    void CheckPresetParamWrapper() const;

    /**
     * The presets root: the folder of the browser controller's database file, else the presets
     * root of the installed preset-file services, else the base folder.
     */
    std::string GetPresetsRootFolder() const;

    // ---- preset files ----------------------------------------------------------------------

    /**
     * Whether the file of `id` (presets root / instrument folder / branch / bank / name) exists as
     * anything. False for a name or bank that is not a plain name. Any thread.
     */
    bool PresetFileExists(const PresetDataId& id) const;

    /**
     * The preset of the database row that matches `id`, read with options 3; empty without a
     * browser controller, without a matching row, or when the file cannot be read.
     */
    std::optional<PresetData> ReadPresetFromDatabase(const PresetDataId& id) const;

    /** The presets root given by the plug-in controller ("./" until then). */
    const std::string& GetBaseFolder() const { return mBaseFolder; }
    void SetBaseFolder(const std::string& folder) { mBaseFolder = folder; }

    /** Name under which a bank's image travels with imported presets. */
    const std::string& GetBankImageKey() const { return mBankImageKey; }

    /** The resources folder as it was when the manager was built. */
    const std::string& GetResourcesFolder() const { return mResourcesFolder; }

    /**
     * The preset-changed flag: raised by a load that asked for its listeners to be told (or whose
     * load-time actions changed values); TestAndClearPresetChanged reads and lowers it. Any thread.
     */
    void MarkPresetChanged() { mPresetChanged = true; }
    bool TestAndClearPresetChanged() { return mPresetChanged.exchange(false); }

    // ---- saving and registering (IPresetManagerSaving.cpp, IPresetManagerRegistration.cpp) -------

    /** The answer of CheckSaveFields: ok, or a refusal's title and message. */
    struct SaveCheckResult
    {
        bool ok = true;
        std::string title;
        std::string message;
    };

    /** The answer of SavePresetFileAndUpdatePresetList: the file written (empty on failure). */
    struct SaveFileResult
    {
        std::string path;
        bool ok = false;
    };

    /** The checks of a save request, in order; the first refusal is the answer. Message thread. */
    SaveCheckResult CheckSaveFields(const PresetDataId& id);

    /**
     * Saves the live state of `part` (0: the whole instrument) under the identity, children and
     * grandchildren of `preset`; with `updateCurrent` the saved preset becomes the current one.
     * Whether it was saved. Throws CException without a parameter wrapper. Message thread.
     */
    virtual bool SavePreset(const PresetData& preset, int part, bool updateCurrent);

    /**
     * The common save worker: prepares a copy of `preset` (factory flag from the sound-design
     * mode, the part as a preset of its own, variation, slot summary, versions unless
     * `keepVersions`), writes its file and registers it in the database; refreshes the browser
     * unless a batch is being saved. Message thread.
     */
    SaveFileResult SavePresetFileAndUpdatePresetList(const PresetData& preset, int part, bool keepVersions,
                                                     bool refreshFlag);

    /** The current preset refreshed with the live values of `part`. Throws CException without a wrapper. */
    virtual PresetData GetPartPresetData(int part);
    /** GetPartPresetData(0). */
    virtual PresetData GetCurrentPresetData() { return GetPartPresetData(0); }

    /** Temporary files of the current preset, of one part, and of a part of a stored file (see WritePresetDataFile). */
    virtual bool WriteCurrentPresetFile(std::string& path);
    virtual bool WriteCurrentPartPresetFile(std::string& path, int part);
    virtual bool WritePartOfPresetFile(std::string& path, int part, const std::string& source, int mode);

    /**
     * Writes and registers a batch of presets (an import) under a bank and names that do not
     * collide with the database; `keepVersions` keeps their stored instrument versions. Always
     * false (callers do not use the result). Message thread.
     */
    bool AddPresetsToDataBase(std::vector<PresetData>& presets, bool keepVersions);

    // ---- import and export of preset archives (PresetImport.cpp, PresetExport.cpp) ------------

    /**
     * Reads the exported archive `file` into `presets` (appended; not yet saved: callers register
     * them with AddPresetsToDataBase when this returns true); ResolveAdditionalFiles may move each
     * preset's files, which land only below the presets root or GetSamplesFolder. See the free Import.
     */
    bool Import(const std::filesystem::path& file, std::vector<PresetData>& presets, std::vector<PresetDataId>& refused);

    /**
     * Writes `presets` into the archive `file`, the preset being edited with its live values, each
     * with the files CollectAdditionalFiles names. See the free Export. Message thread.
     */
    ExportResult Export(const std::filesystem::path& file, std::vector<PresetData>&& presets);

    /** The folder where imported additional files (samples) may be written besides the presets root; empty: none. */
    virtual std::string GetSamplesFolder() { return {}; }

    // ---- single and multi-part forms (the plug-in's manager provides them) ------------------

    /** A parameter of `part` (single `child`) changed: marks the preset modified and tells the listeners. */
    virtual void NotifyPartPresetChanged(uint32_t paramId, int part, int child);
    virtual bool ConvertSingleToMulti() { return false; }
    virtual bool ConvertMultiToSingle(int slotToRemove)
    {
        (void)slotToRemove;
        return false;
    }
    virtual void ConvertCurrentEditedPresetFromSingleToMulti(bool copyFirstSingle) { (void)copyFirstSingle; }
    virtual void ConvertCurrentEditedPresetFromMultiToSingle() {}

    /** Set while a batch of presets is saved, so that each save skips the browser refresh. */
    bool IsSaveBatchActive() const { return mSaveBatchActive; }
    void SetSaveBatchActive(bool active) { mSaveBatchActive = active; }

    // ---- virtual operations ----------------------------------------------------------------

    virtual IUIBuilder* GetUIBuilder() { return nullptr; }
    /** Whether a preset of this header may be saved over: not a factory preset, or sound-design mode. */
    virtual bool CanSavePreset(const PresetDataId& id);
    virtual void UpdatePurchasablePacks() {}
    virtual bool IsSoundDesignMode() { return false; }
    virtual void SetSoundDesignMode(bool on) { (void)on; }
    virtual bool IsSoundDesignModeFilePresent() { return false; }
    virtual bool IsValidatorMode() { return false; }
    virtual void SetReservedParamValue(float value) { (void)value; }
    virtual void SetReservedParamIndex(float index) { (void)index; }
    virtual void SendTextToHardware(const std::string& text) { (void)text; }
    virtual void SetMapControllerTab(float tab) { (void)tab; }
    virtual double GetMapControllerTab() { return 0.0; }
    virtual bool IsSettingState() { return false; }
    virtual bool GetControllerFlag() { return false; }
    virtual bool IsPresetLoading() { return false; }
    virtual bool IsPresetLoadingOrBusy() { return false; }
    virtual void SetControllerFlag(bool flag) { (void)flag; }
    virtual void SetPresetLoading(bool loading, int part)
    {
        (void)loading;
        (void)part;
    }
    virtual bool GetEditFlag() { return mEditFlag; }
    virtual void SetEditFlag(bool flag) { mEditFlag = flag; }
    virtual void UpdatePresetModeParam(int part) { (void)part; }
    virtual bool GetAudioStateFlag() { return false; }
    /** Hands the request to the loader. */
    virtual void PostLoadRequest(const PresetLoader::PresetToLoadInfo& request);

    /**
     * Applies `preset` to part `info.mSlot` through the parameter wrapper (throws CException
     * without one) and, when that worked, makes it the current preset. Loading thread.
     */
    virtual bool Load(PresetData& preset, const PresetLoader::PresetToLoadInfo& info);

    /**
     * Writes `preset` as a temporary preset file, presets root / "tmp" / bank / name, for another
     * component, and gives its path in `path`. False, `path` unchanged, for a bank or name that is
     * not a plain name (it could lead outside the folder). Removed with RemoveTemporaryPresetFolder.
     */
    virtual bool WritePresetDataFile(std::string& path, const PresetData& preset);

    /**
     * Makes `preset` the current preset (or, for a part of a multi-part preset, merges it into
     * part `part` of the current one), notes its path (building it from the presets root when
     * empty), stamps the instrument versions when a parameter wrapper is installed and tells the
     * listeners (kind 1).
     */
    virtual void SetCurrentPreset(const PresetData& preset, const std::string& path, int part);
    virtual void SetCurrentPresetFavorite(bool favorite);
    virtual void ClearCurrentPresetComment();
    /** The catalogue name (with edition) of this instrument. */
    virtual std::string GetInstrumentName(int part);
    virtual void SetCurrentPart(int part) { mCurrentPart = part; }
    virtual bool GenerateMacro(int index, uint32_t paramId, int value);
    virtual bool ReloadMappings(int value, uint32_t paramId, int part);
    virtual bool RemapMacros() { return false; }
    virtual bool ApplyPresetData(PresetData& preset);
    virtual PresetData CreatePresetData() { return PresetData(); }
    virtual bool IsParameterFileParsed(int instrumentId);
    virtual void ImportSysexFile(const std::filesystem::path& file, std::vector<PresetData>& presets,
                                 const std::string& bankName);
    virtual bool HasSysexConvertor() { return false; }
    virtual bool GetPartParamValue(const std::string& name, float& value, int part);
    virtual void SetPartParamValue(const std::string& name, bool notify, int part, float value);
    virtual bool GetPartDataValue(const std::string& name, std::string& value, int part);
    virtual void SetPartDataValue(const std::string& name, const std::string& value, bool notify, int part);
    virtual void MovePartDataValue(const std::string& name, std::string&& value, bool notify, int part);
    virtual bool IsSwitchParamOn() { return false; }
    virtual void ExportNksFiles() {}
    virtual OutputHWManager* GetOutputHWManager() { return nullptr; }
    virtual void SetActivePresetText(const std::string& text) { (void)text; }
    /** A usage event for the statistics ("Preset", "CC MSB" ...); there are no statistics to keep yet. */
    virtual void RecordUsageEvent(const std::string& category, const std::string& event)
    {
        (void)category;
        (void)event;
    }
    /** Called by the export for each preset. */
    virtual void CollectAdditionalFiles(PresetData& preset, std::vector<FileToExport>& files, bool flag);
    /** Called by the import for each preset. */
    virtual void ResolveAdditionalFiles(PresetData& preset, std::vector<FileToImport>& files, bool flag);
    /** The wrapper's display name of the id; empty without a wrapper. */
    virtual std::string GetParamDisplayName(uint32_t paramId);
    /** The wrapper's name of the id; empty without a wrapper. */
    virtual std::string GetParamName(uint32_t paramId);
    /** The wrapper's ids of part `slot` in the current set; throws without a wrapper. */
    virtual std::vector<uint32_t> GetParamIds(int slot);
    /** (name, the normalised value with six decimals). */
    virtual std::pair<std::string, std::string> GetParamNameAndValueText(int instrumentId, std::string_view name,
                                                                         float normalised, const Version& version);
    virtual std::string GetParamDisplayNameByName(int instrumentId, std::string_view name);
    /** Switches the wrapper to its MIDI-assignable mode (which stays) and returns GetParamIds(slot). */
    virtual std::vector<uint32_t> GetMidiAssignableParamIds(int slot);
    virtual void SetPreviewUrl(const std::string& url) { (void)url; }
    virtual void StopPresetPreview() {}
    virtual WrapperLib::IUndoSystem* GetUndoSystem() { return nullptr; }
    virtual IUndoSystemGetter* GetUndoSystemGetter() { return nullptr; }
    virtual void SnapshotPartPreset(int part) { (void)part; }
    virtual void RecordPresetLoadUndo() {}
    virtual void ResetUndoBlock() {}

protected:
    /**
     * Calls `tell` for every listener, in set order, on the calling thread; a listener removed
     * meanwhile (by another one being told) is skipped.
     */
    void ForEachListener(const std::function<void(IListener*)>& tell);

    /** Copies `preset` into part `part` of the current multi-part preset (step of SetCurrentPreset). */
    void MergePartIntoCurrentPreset(const PresetData& preset, int part);
    /** Stamps the wrapper's instrument versions into the current preset's headers. */
    void StampInstrumentVersions();

    /**
     * Writes `preset` below the "tmp" folder of the presets root: tmp / name, or tmp / bank / name
     * with `inBankFolder`; the path goes into `path` when the names are plain.
     */
    bool WriteTemporaryPresetFile(std::string& path, const PresetData& preset, bool inBankFolder);

    std::string mBankImageKey = "__Bank_Image";
    std::set<IListener*> mListeners;
    /** Guards mListeners and the noted header, part and child, which other threads may touch. */
    mutable std::mutex mListenersMutex;
    std::unique_ptr<IPresetManagerMessageListener> mMessageListener;
    std::string mBaseFolder = "./";
    std::unique_ptr<IPresetBrowserController> mPresetBrowserController;
    std::unique_ptr<PresetLoader> mPresetLoader;
    PresetData mCurrentPreset;
    bool mCurrentPresetModified = false;
    std::string mCurrentPresetPath;
    int32_t mCurrentPresetPart = 0;
    int32_t mCurrentPart = 0;
    std::unique_ptr<IPresetParamWrapper> mPresetParamWrapper;
    PresetDataId mNotifiedPresetId;
    int32_t mNotifiedPart = 0;
    int32_t mNotifiedChild = -1;
    bool mEditFlag = false;
    std::string mResourcesFolder;
    bool mSaveBatchActive = false;
    std::atomic<bool> mPresetChanged { false };
};

} // namespace Halvorn::JuceHalvornLib
