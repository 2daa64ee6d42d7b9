// The controller's start-up: the description files, `initialize` in its 42 steps and the operations
// only it (and a few neighbours) use. The steps of subsystems not built yet go through the
// controller's neighbours (ControllerNeighbours.h), so their place in the order is kept.

#include "BaseController.h"
#include "BaseControllerMessageListener.h"

#include "AccessibilityState.h"
#include "BrowserConfiguration.h"
#include "ControllerPreferenceTarget.h"
#include "ControllerWatchedParams.h"
#include "HalvornProcessor/PlugInsManager.h"
#include "HalvornProcessor/ProcessDataManager.h"
#include "HostDetection.h"
#include "Log.h"
#include "LogMacros.h"
#include "NksInterfaces.h"
#include "ParameterGroups.h"
#include "Params/ContentLoader.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Params/Utf16Text.h"
#include "PathUtils.h"
#include "Resources.h"
#include "RunningControllers.h"
#include "ScopedTimer.h"
#include "SessionRecord.h"
#include "presetmanager/PresetManager.h"

#include <pluginterfaces/vst/ivsthostapplication.h>

#include <exception>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace Halvorn::WrapperLib
{

using namespace Steinberg;

namespace
{
/** The host names of our own wrappers: a repeated initialize is handled again under them. */
bool IsWrapperHostName(const std::string& name)
{
    return name == "VST2 Wrapper" || name == "VST3-AU Wrapper" || name == "Standalone Halvorn";
}

bool Exists(const std::string& path)
{
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

/** The "file not found" report of a required description file. */
void ReportMissingFile(const char* file, int line, const char* nameLabel, const std::string& name,
                       const char* memberLabel, const std::string& member)
{
    CLog::GetInstance()->LogIfEnabled("description", CLog::kError, "Condition failed  => ", "fileStatus", "\n",
                                      "in file : ", SourceFileBaseName(file), ":", line, "\n",
                                      "[XML] File not found, unlock and exit.", "\n", "[LOG] ## ", nameLabel, " = ",
                                      name, "\n", "[LOG] ## ", memberLabel, " = ", member);
}

/** Holds slot 0's processing lock for a scope: a lock left taken would silence the audio thread for good. */
class SlotZeroLock
{
public:
    explicit SlotZeroLock(BaseController& controller) : mController(controller)
    {
        mController.LockSlotProcessing(true, 0);
    }
    ~SlotZeroLock() { mController.LockSlotProcessing(false, 0); }
    SlotZeroLock(const SlotZeroLock&) = delete;
    SlotZeroLock& operator=(const SlotZeroLock&) = delete;

private:
    BaseController& mController;
};

/** The UTF-8 name the host application gives, or empty when the context has none. */
std::string AskHostName(FUnknown* context)
{
    if (context == nullptr)
        return {};
    Vst::IHostApplication* application = nullptr;
    if (context->queryInterface(Vst::IHostApplication::iid, reinterpret_cast<void**>(&application)) != kResultOk ||
        application == nullptr)
        return {};
    std::string name;
    Vst::String128 text {};
    if (application->getName(text) == kResultOk)
        name = Utf16Text::ToUtf8(reinterpret_cast<const char16_t*>(text));
    application->release();
    return name;
}

/**
 * The assertion report of an exception that reached initialize: nothing may leave initialize, so
 * the logic error the logger raises for a category that lets exceptions through is swallowed here.
 */
void ReportInitializeFailure(const char* message, const char* file, int line)
{
    try
    {
        LogDetail::AssertFailed("internal", message, file, line, "");
    }
    catch (...)
    {
    }
}
} // namespace

// ---- description files ---------------------------------------------------------------------------

void BaseController::InitDescriptionFiles(const std::string& executableName)
{
    mExecutableName = executableName;
    ResolveDescriptionFiles(RemoveExtension(executableName));
}

void BaseController::ResolveDescriptionFiles(const std::string& productName)
{
    Resources* resources = Resources::GetInstance();
    const std::string paramName = productName + ".xml";
    if (!resources->FindResource(paramName, mParamXML, true, false))
    {
        mParamXML.clear();
        ReportMissingFile(__FILE__, __LINE__, "filename", paramName, "mParamXML", mParamXML);
    }
    if (!resources->FindResource(productName + "_actions.xml", mParamActionsXML, false, false))
    {
        mParamActionsXML.clear();
        CLog::GetInstance()->LogIfEnabled("description", CLog::kNotice, "There's no parameter actions XML.");
    }
    const std::string folder = mParamXML.empty() ? std::string() : GetParentFolder(mParamXML);
    mMidiControllersConfigPath.clear();
    if (!folder.empty())
    {
        if (Exists(folder + "/controllers/controllers.prefmidi.xml"))
            mMidiControllersConfigPath = folder + "/controllers/controllers.prefmidi.xml";
        else if (Exists(folder + "/controllers/controllers-common.prefmidi.xml"))
            mMidiControllersConfigPath = folder + "/controllers/controllers-common.prefmidi.xml";
    }
    const std::string guiName = productName + "_gui.xml";
    if (!resources->FindResource(guiName, mGUIXML, true, false))
    {
        mGUIXML.clear();
        ReportMissingFile(__FILE__, __LINE__, "filename_gui", guiName, "mGUIXML", mGUIXML);
    }
    // Without a description there is no folder: making "" the resources folder would turn every
    // later lookup towards the file-system root.
    if (folder.empty())
        return;
    CLog::GetInstance()->LogIfEnabled("description", CLog::kNotice, "Set Resources Folder to : ", folder);
    resources->SetResourcesFolder(folder);
    mSlotRecords[0].mPreferences.SetFolder(resources->GetResourcesFolder());
    mShadowSlotRecords[0].mPreferences.SetFolder(resources->GetResourcesFolder());
}

// ---- neighbours ------------------------------------------------------------------------------------

std::unique_ptr<IControllerNeighbours> BaseController::CreateNeighbours()
{
    return std::make_unique<NullControllerNeighbours>();
}

IControllerNeighbours& BaseController::GetNeighbours()
{
    if (mNeighbours == nullptr)
        mNeighbours = CreateNeighbours();
    return *mNeighbours;
}

// ---- initialize ------------------------------------------------------------------------------------

tresult PLUGIN_API BaseController::initialize(FUnknown* context)
{
    try
    {
        // 1. Repeated call in a plain host.
        if (mInitialised.load() && !IsWrapperHostName(mHostName) && !IsAAXWrapperHost())
            return kResultOk;
        CLog* log = CLog::GetInstance();
        // 2.
        log->LogIfEnabled("init", CLog::kDebug, "In : ", SourceFileBaseName(__FILE__), ":", __LINE__, " [",
                          "initialize", "] ");
        // 3. Toolkit bookkeeping; a controller is listed once however often it is initialised.
        OnLifecycleStep("running list");
        if (!RunningControllers::Contains(this))
        {
            if (RunningControllers::GetCount() > 0)
            {
                log->LogIfEnabled("gui", CLog::kError, "JUCE already initialized, ", RunningControllers::GetCount(),
                                  " running.");
            }
            else
            {
                log->LogIfEnabled("gui", CLog::kNotice, "JUCE INITIALIZE GUI");
                RunningControllers::GetToolkitObjects().InstallDefaultLookAndFeel();
            }
            RunningControllers::Append(this);
        }
        // A controller that holds a host context already (a repeated call under a wrapper, or after
        // a failed first call) is refused before anything it runs with is replaced.
        if (hostContext != nullptr)
            return kResultFalse;
        // Tasks of an earlier life of this controller (posted before its terminate) stay skipped.
        OpenTasks();
        // 4.
        OnLifecycleStep("message listener");
        CreateMessageListener();
        // 5. The listener tables were emptied, never closed, by terminate: nothing to reopen.
        OnLifecycleStep("listener tables");
        // 6.
        OnLifecycleStep("midi output manager");
        GetNeighbours().CreateMidiOutputManager();
        // 7.
        OnLifecycleStep("instrument descriptor id");
        mInstrumentDescriptorId = static_cast<int32_t>(kInstrumentId);
        // 8.
        OnLifecycleStep("host context");
        if (SingleComponentEffect::initialize(context) != kResultOk)
            return kResultFalse;
        // 9. On a first call the host name is still empty, so the query is made.
        OnLifecycleStep("nks host");
        if (!IsWrapperHostName(mHostName) && !IsAAXWrapperHost() && context != nullptr)
        {
            // The pointer answered is the host's INKSHost (single inheritance: also its FUnknown).
            void* queried = nullptr;
            nks::INKSHost* nksHost = nullptr;
            if (context->queryInterface(nks::INKSHost::iid, &queried) == kResultOk)
                nksHost = static_cast<nks::INKSHost*>(queried);
            mNksHostNotifier.SetVst3Host(nksHost);
            if (mNksHost != nullptr)
                mNksHost->release();
            mNksHost = nksHost;
        }
        // 10. Beside the product's other writable files: the bundle itself may be read-only.
        OnLifecycleStep("temporary folder");
        const std::string temporaryFolder = Resources::GetInstance()->GetProductDataFolder() + "tmp";
        if (!CreateFolders(temporaryFolder))
            throw std::runtime_error("Cannot create the temporary folder " + temporaryFolder);
        // 11.
        OnLifecycleStep("preset manager");
        InstallPresetFileServicesOnce();
        CreatePresetManager();
        mPresetManager->AddListener(this);
        // 12.
        OnLifecycleStep("preferences");
        if (!mSlotRecords[0].mPreferences.GetFilePath().empty())
            mSlotRecords[0].mPreferences.Load();
        // 13.
        OnLifecycleStep("browser configuration");
        ConfigureBrowser();
        // 14.
        OnLifecycleStep("hardware manager");
        GetNeighbours().CreateHardwareManager();
        // 15.
        OnLifecycleStep("controller names");
        mMidiControllerNames.clear();
        if (!mMidiControllersConfigPath.empty())
            mMidiControllerNames = GetNeighbours().ParseMidiControllerNames(mMidiControllersConfigPath);
        // 16.
        OnLifecycleStep("slot 0 instrument");
        if (mSlotRecords[0].mInstrumentIndex == 0)
            mSlotRecords[0].mInstrumentIndex = kInstrumentId;
        mShadowSlotRecords[0].mInstrumentIndex = mSlotRecords[0].mInstrumentIndex;
        const uint32_t instrument = mSlotRecords[0].mInstrumentIndex;
        // 17.
        OnLifecycleStep("content loader");
        mContentLoader = std::make_unique<ContentLoader>(instrument, true);
        mContentLoader->SetMidiControllerNames(mMidiControllerNames);
        // 18.
        OnLifecycleStep("host name");
        mHostName = AskHostName(context);
        // 19. Read once per process and path; later controllers get the cached result.
        OnLifecycleStep("processor description");
        const PluginHostType hostKind = DetectHostApplication();
        {
            Performance::ScopedTimer timing("Read Parameter XML " + mParamXML, mPerformanceRecorder.get(),
                                            CLog::kNotice);
            mContentLoader->SetHostType(static_cast<int32_t>(hostKind));
            if (mContentLoader->Load(mParamXML, mHostName) == 2)
                return kResultFalse;
        }
        if (const ParameterDescriptors* set = InstrumentParamDescArray::FindInstrumentDescriptors(instrument))
            mResourcesVersion = set->GetInstrumentVersionGenerated();
        // 20. A missing or unreadable default preset is logged; the slots then start from their defaults.
        OnLifecycleStep("default preset");
        InitDefaultPreset();
        // 21. The shadow records an asynchronous load fills get their parameters here too, on this
        // thread, rather than on the loader's thread in the middle of its first load.
        OnLifecycleStep("parameters");
        CreateParameters(GetSlotData(0), mReservedIds[0], instrument);
        CreateParameters(GetSlotData(0, true), mReservedIds[1], instrument);
        // 22.
        OnLifecycleStep("mapping");
        if (mPresetManager != nullptr)
        {
            if (!GetNeighbours().InitMappingManager(instrument))
                return kResultFalse;
            GetNeighbours().InitMappingSlot(0);
        }
        // 23.
        OnLifecycleStep("units");
        BuildUnits();
        // 24.
        OnLifecycleStep("parameter actions");
        CreateAndAddAllParamActions(mSlotRecords[0], Resources::GetInstance()->GetProductName());
        // 25.
        OnLifecycleStep("processing");
        if (!InitProcessing())
            return kResultFalse;
        // 26. The engine is bound to the parameters first; a named default preset is then loaded
        // as the user would load it (the manager binds again as part of that load).
        OnLifecycleStep("initial state");
        {
            SlotZeroLock lock(*this);
            mPresetLoading = true;
            BindAllSlotsToEngines(0);
            mPresetLoading = false;
        }
        if (!mDefaultPresetData.id.name.empty() && !mDefaultPresetData.id.packName.empty())
            mInitialState = ApplyDefaultPreset();
        // 27.
        OnLifecycleStep("preference values");
        {
            SlotZeroLock lock(*this);
            ControllerPreferenceTarget preferences(*this);
            ApplyPreferenceParamValues(0, preferences);
        }
        // 28.
        OnLifecycleStep("watched parameters");
        RegisterWatchedParams();
        // 29.
        OnLifecycleStep("panic");
        if (const auto panic = InstrumentParamDescArray::GetParamIdFromName(instrument, "Panic"))
            mPanicParamId = static_cast<int32_t>(*panic);
        // 30.
        OnLifecycleStep("host kind");
        mHostKind = static_cast<int32_t>(hostKind);
        mHostFamily = GetHostFamily(hostKind);
        // 31.
        OnLifecycleStep("midi configuration");
        ConfigureMidi();
        // The audio side reads the learned assignments from their snapshot.
        mMidiAssignmentSnapshot.Rebuild();
        // 32.
        OnLifecycleStep("soft connect");
        if (GetNeighbours().HasHardwareManager())
            GetNeighbours().SendSoftConnect(true);
        // 33. The hardware filter display starts on its first item.
        OnLifecycleStep("filter display");
        if (const auto display = mReservedIds[0].GetThird(ReservedParamIdTables::kHardwareFilterDisplay, 0))
            ForceParamValue(*display, ParamValue(0.0f), kOriginInternal);
        // 34.
        OnLifecycleStep("initialised");
        mInitialised.store(true);
        mShuttingDown.exchange(false);
        // 35.
        OnLifecycleStep("preset listeners");
        mPresetManager->NotifyListeners(JuceHalvornLib::IPresetManager::kPresetInfoChanged);
        // 36.
        OnLifecycleStep("controlled part");
        mStartupFlag = true;
        GetNeighbours().UpdateControlledPart(0);
        mStartupFlag = false;
        // 37.
        OnLifecycleStep("slot active");
        for (uint32_t slot = 1; slot <= kSlotCount; ++slot)
            SetSlotActive(slot, mSlotRecords[slot - 1].mInstrumentIndex);
        // 38.
        OnLifecycleStep("session record");
        mSessionRecord =
            SessionRecord::Build(std::string(kStandaloneApplicationName), SessionRecord::GetProductVersion(),
                                 mHostName, SessionRecord::GetHostText(hostKind, GetHostFullPath()),
                                 mMidiControllerName);
        // 39. The process-data manager has no switches for these yet: they are kept for it.
        OnLifecycleStep("processing options");
        mEndOfBlockOutput = hostKind != PluginHostType::kDigitalPerformer;
        mLiveHostFlag = mHostKind >= 1 && mHostKind <= 4 && !IsWrapperHostName(mHostName) && !IsAAXWrapperHost();
        // 40.
        OnLifecycleStep("accessibility");
        InitAccessibility();
        // 41.
        OnLifecycleStep("install statistics");
        GetNeighbours().SendInstallStatistics();
        // 42.
        log->LogIfEnabled("init", CLog::kDebug, "Out : ", SourceFileBaseName(__FILE__), ":", __LINE__, " [",
                          "initialize", "] ");
        return kResultOk;
    }
    catch (const std::exception& e)
    {
        ReportInitializeFailure(e.what(), __FILE__, __LINE__);
    }
    catch (...)
    {
        ReportInitializeFailure("false", __FILE__, __LINE__);
    }
    return kResultFalse;
}

// ---- steps of initialize ---------------------------------------------------------------------------

void BaseController::ConfigureBrowser()
{
    mBrowserConfigured = false;
    const BrowserConfiguration configuration = BrowserConfiguration::Read(mGUIXML, kInstrumentId);
    if (!configuration.mGuiXmlRead)
    {
        CLog::GetInstance()->LogIfEnabled("init", CLog::kError, "GUI XML file not found for database initialization ",
                                          mGUIXML);
        return;
    }
    const std::string databasePath = GetPresetsRootPath() + "/" + "db.db3";
    // Whether the database existed before the browser controller may create it.
    const bool databaseExists = Exists(databasePath);
    (void)databaseExists; // the browser controller has no such flag yet
    CreatePresetBrowserController(databasePath, configuration.mInstrumentNames, false);
    if (mPresetManager != nullptr && !mPresetManager->HasPresetBrowserController())
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    mBrowserConfigured = true;
}

std::string BaseController::ChooseMidiControllerName(const std::vector<std::string>& names,
                                                     const std::string& preference, const std::string& outputCurrent)
{
    if (names.empty())
    {
        if (preference == "Generic 9 Knobs" || preference == "Generic 9 Knobs + 9 Faders" ||
            preference == "Generic MIDI Controller")
            return preference;
        return "Generic MIDI Controller";
    }
    if (names.size() == 1)
        return names.front();
    return preference.empty() ? names.front() : outputCurrent;
}

void BaseController::ConfigureMidi()
{
    IControllerNeighbours& neighbours = GetNeighbours();
    neighbours.LoadStoredMidiConfigs();
    mMidiControllerName.clear();
    if (mMidiControllersConfigPath.empty())
        return;
    neighbours.LoadControllerLayouts(mMidiControllersConfigPath);
    if (const auto controllerParam = mReservedIds[0].GetThird(ReservedParamIdTables::kMidiController, 0))
    {
        std::string preference;
        mSlotRecords[0].mPreferences.GetGuiString("MIDI Controller", preference);
        const std::string name =
            ChooseMidiControllerName(mMidiControllerNames, preference, neighbours.GetCurrentMidiControllerName());
        const ItemList* items = GetParamDescriptor(*controllerParam).mItemList;
        const size_t count = items != nullptr ? items->Size() : 0;
        for (size_t i = 0; i < count; ++i)
        {
            if (items->mTexts[i] != name)
                continue;
            const float value = count > 1 ? static_cast<float>(i) / static_cast<float>(count - 1) : 0.0f;
            ForceParamValue(*controllerParam, ParamValue(value), kOriginInternal);
            neighbours.SelectMidiControllerConfig(name);
            mMidiControllerName = name;
            break;
        }
    }
    if (neighbours.HasHardwareManager())
    {
        if (mPresetManager != nullptr && !mPresetManager->HasPresetBrowserController())
            throw std::runtime_error("The preset Browser Controller hasn't been created yet");
        neighbours.ShowCurrentPresetOnHardware();
    }
}

void BaseController::RegisterWatchedParams()
{
    if (mWatchedParams == nullptr)
        mWatchedParams = std::make_unique<ControllerWatchedParams>(
            [this](uint32_t id, const ParamValue& value, int origin) { OnWatchedParamChanged(id, value, origin); });
    mWatchedParams->Register(*mParamListenerTables, ControllerWatchedParams::CollectIds(mReservedIds[0]),
                             [this](uint32_t id) { return FindParam(id) != nullptr; });
}

void BaseController::OnWatchedParamChanged(uint32_t id, const ParamValue& value, int origin)
{
    // The editor's reactions join with the editor; the audio side's multi-core switch is cached now.
    if (static_cast<int32_t>(id) == mMultiCoreParamId)
        RefreshMultiCore();

    // MIDI learn: the global takeover mode follows "MIDITakeOverMode".
    OnMidiSettingChanged(id, value);

    // NKS: a keyboard-note change lights the key on the NKS host's keyboard.
    SendNksKeyState(id, value);

    // The hardware controller's port release and the preset preview.
    OnPortParamChanged(id, value, origin);
}

void BaseController::InitAccessibility()
{
    const auto parameter = mReservedIds[0].GetThird(ReservedParamIdTables::kEnableAccessibility, 0);
    if (!parameter)
        return;
    if (const std::optional<bool> stored = AccessibilityState::Read(mAccessibilityStatePath))
    {
        AccessibilityState::SetOn(*stored);
        ForceParamValue(*parameter, ParamValue(*stored ? 1.0f : 0.0f), kOriginInternal);
        return;
    }
    WriteAccessibilityState(GetParamValue(*parameter) > 0.5f);
}

void BaseController::WriteAccessibilityState(bool on)
{
    if (!AccessibilityState::Write(mAccessibilityStatePath, on))
        HLOG_ERROR("internal", "Cannot write the accessibility state", HLOG_VAR(mAccessibilityStatePath));
}

void BaseController::SetSlotActive(uint32_t slot, uint32_t instrumentId)
{
    if (slot < 1 || slot > kSlotCount)
        return;
    const std::optional<uint32_t> first = mReservedIds[0].GetFirst(ReservedParamIdTables::kSlotActive1, 0);
    if (!first)
        return;
    const int active = instrumentId != 0 ? 1 : 0;
    CLog::GetInstance()->LogIfEnabled("audio_engine", CLog::kNotice, "[Controller] set param SlotActive to ", active,
                                      " on slot ", slot);
    ForceParamValue(*first + slot - 1, ParamValue(static_cast<float>(active)), kOriginInternal);
}

bool BaseController::BindAllSlotsToEngines(uint32_t slot, const std::function<void(bool)>& extra)
{
    if (mPlugInsManager == nullptr)
        return true;
    // No polyphony limiter takes an instrument configuration yet: that step waits for it.
    const bool apply = !mApplyingState.load();
    const uint32_t engineSlots = static_cast<uint32_t>(std::min<size_t>(mPlugInsManager->GetSlotCount(), kSlotCount));
    const auto bind = [&](uint32_t s)
    {
        const uint32_t instrumentId = GetSlotInstrumentIdForAudio(s);
        if (s >= engineSlots || instrumentId == 0)
            return true;
        ProcessorSlot& record = mPlugInsManager->GetPrimarySlot(s);
        if (!record.HasInstance())
            return true;
        const bool bound = mPlugInsManager->BindVst3AndEngineParameters(record, apply, { instrumentId, s }, extra);
        if (bound && mProcessDataManager)
            mProcessDataManager->OnSlotProcessorInstalled(s);
        return bound;
    };
    if (slot == 1 || slot == 2)
        return bind(slot);
    bool result = true;
    for (uint32_t s = 0; s < kSlotCount; ++s)
        result = bind(s) && result;
    return result;
}

void BaseController::BuildUnits()
{
    ClearUnitsAndProgramLists();
    const uint32_t instrument = mSlotRecords[0].mInstrumentIndex;
    const ParameterDescriptors* set = InstrumentParamDescArray::FindInstrumentDescriptors(instrument);
    if (set == nullptr)
        return;
    const std::optional<uint32_t> programChange =
        mReservedIds[0].GetSecond(ReservedParamIdTables::kVstProgramChange0, 0);
    const std::vector<ParamGroup> groups =
        BuildParameterGroups(*set, static_cast<uint32_t>(parameters.getParameterCount()));
    BuildParameterUnits(*this, parameters, programChange ? static_cast<int32_t>(*programChange) : -1, groups);
}

} // namespace Halvorn::WrapperLib
