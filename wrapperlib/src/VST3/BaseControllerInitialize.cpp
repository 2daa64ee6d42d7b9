// The provisional start-up and shut-down of the controller: the description files, the host's
// identity, the processor description, slot 0's parameters, the units, the processing side and the
// engine binding. The steps that need the preset manager, the mapping manager, the MIDI
// configuration and the editor join as those parts are built.

#include "BaseController.h"
#include "BaseControllerMessageListener.h"

#include "ControllerPreferenceTarget.h"
#include "HostDetection.h"
#include "Log.h"
#include "LogMacros.h"
#include "ParameterGroups.h"
#include "Params/ContentLoader.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Params/Utf16Text.h"
#include "PathUtils.h"
#include "Resources.h"

#include <pluginterfaces/vst/ivsthostapplication.h>

#include <exception>
#include <filesystem>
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
} // namespace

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

tresult PLUGIN_API BaseController::initialize(FUnknown* context)
{
    try
    {
        if (mInitialised.load() && !IsWrapperHostName(mHostName) && !IsAAXWrapperHost())
            return kResultOk;
        CLog* log = CLog::GetInstance();
        log->LogIfEnabled("init", CLog::kDebug, "In : ", SourceFileBaseName(__FILE__), ":", __LINE__, " [",
                          "initialize", "] ");
        CreateMessageListener();
        InstallPresetFileServicesOnce();
        mInstrumentDescriptorId = static_cast<int32_t>(kInstrumentId);
        // The kit refuses a second host context (a repeated call under a wrapper).
        if (SingleComponentEffect::initialize(context) != kResultOk)
            return kResultFalse;
        // After the folders, before the preferences and the parameters it reads and loads.
        CreatePresetManager();

        if (!mSlotRecords[0].mPreferences.GetFilePath().empty())
            mSlotRecords[0].mPreferences.Load();

        if (mSlotRecords[0].mInstrumentIndex == 0)
            mSlotRecords[0].mInstrumentIndex = kInstrumentId;
        mShadowSlotRecords[0].mInstrumentIndex = mSlotRecords[0].mInstrumentIndex;

        mHostName.clear();
        if (context != nullptr)
        {
            Vst::IHostApplication* application = nullptr;
            if (context->queryInterface(Vst::IHostApplication::iid, reinterpret_cast<void**>(&application)) ==
                    kResultOk &&
                application != nullptr)
            {
                Vst::String128 name {};
                if (application->getName(name) == kResultOk)
                    mHostName = Utf16Text::ToUtf8(reinterpret_cast<const char16_t*>(name));
                application->release();
            }
        }
        const PluginHostType hostKind = DetectHostApplication();

        const uint32_t instrument = mSlotRecords[0].mInstrumentIndex;
        {
            ContentLoader loader(instrument, true);
            loader.SetHostType(static_cast<int32_t>(hostKind));
            if (loader.Load(mParamXML, mHostName) == 2)
                return kResultFalse;
        }
        if (const ParameterDescriptors* set = InstrumentParamDescArray::FindInstrumentDescriptors(instrument))
            mResourcesVersion = set->GetInstrumentVersionGenerated();

        // A missing or unreadable default preset is logged; the slots then start from their defaults.
        InitDefaultPreset();

        CreateParameters(GetSlotData(0), mReservedIds[0], instrument);
        // The shadow records an asynchronous load fills get their parameters here, on this thread,
        // rather than on the loader's thread in the middle of its first load.
        CreateParameters(GetSlotData(0, true), mReservedIds[1], instrument);
        BuildUnits();
        CreateAndAddAllParamActions(mSlotRecords[0], Resources::GetInstance()->GetProductName());

        if (!InitProcessing())
            return kResultFalse;
        {
            // Released however the binding ends: a lock left taken would silence the audio thread for good.
            struct SlotZeroLock
            {
                BaseController& mController;
                explicit SlotZeroLock(BaseController& controller) : mController(controller)
                {
                    mController.LockSlotProcessing(true, 0);
                }
                ~SlotZeroLock() { mController.LockSlotProcessing(false, 0); }
            } lock(*this);
            mPresetLoading = true;
            BindSlotEngines();
            mPresetLoading = false;
            ControllerPreferenceTarget preferences(*this);
            ApplyPreferenceParamValues(0, preferences);
        }
        // The default sound, loaded as the user would load it; without one the defaults stay.
        ApplyDefaultPreset();

        if (const auto panic = InstrumentParamDescArray::GetParamIdFromName(instrument, "Panic"))
            mPanicParamId = static_cast<int32_t>(*panic);
        mHostFamily = GetHostFamily(hostKind);

        mInitialised.store(true);
        mShuttingDown.exchange(false);
        for (uint32_t slot = 0; slot < kSlotCount; ++slot)
        {
            const std::optional<uint32_t> active = mReservedIds[0].GetFirst(ReservedParamIdTables::kSlotActive1, 0);
            if (!active)
                break;
            const bool occupied = mSlotRecords[slot].mInstrumentIndex != 0;
            log->LogIfEnabled("audio_engine", CLog::kNotice, "[Controller] set param SlotActive to ",
                              occupied ? 1 : 0, " on slot ", slot + 1);
            ForceParamValue(*active + slot, ParamValue(occupied ? 1.0f : 0.0f), kOriginInternal);
        }
        log->LogIfEnabled("init", CLog::kDebug, "Out : ", SourceFileBaseName(__FILE__), ":", __LINE__, " [",
                          "initialize", "] ");
        return kResultOk;
    }
    catch (const std::exception& e)
    {
        HLOG_ERROR("internal", std::string("assert fail ") + e.what());
    }
    catch (...)
    {
        HLOG_ERROR("internal", "assert fail false");
    }
    return kResultFalse;
}

tresult PLUGIN_API BaseController::terminate()
{
    mShuttingDown.exchange(true);
    // No load may run while the controller is taken down: waiting loads give up, the loader's
    // worker ends and the manager goes before the processing side and the parameters.
    ReleasePresetManager();
    // Nothing queued for the listener may reach the controller while it is taken down; initialize
    // makes a new one.
    if (mMessageListener != nullptr)
        BaseControllerMessageListener::Retire(std::move(mMessageListener));
    // Read before the processing side goes, which clears it to keep the audio thread out.
    const bool initialised = mInitialised.load();
    TerminateProcessing();
    // Changes posted to the message thread run under this lock: none may run while the parameters
    // it would touch are taken down (those still queued find the shutting-down flag and do nothing).
    std::lock_guard aliveLock(mAliveToken->first);
    // Only a controller that loaded its preferences writes them back: a failed initialize would
    // otherwise replace the user's file with an empty one.
    if (initialised)
    {
        try
        {
            ControllerPreferenceTarget preferences(*this);
            for (uint32_t slot = 0; slot < kSlotCount; ++slot)
                StorePreferenceParamValues(slot, std::nullopt, preferences);
        }
        catch (const std::exception& e)
        {
            HLOG_ERROR("internal", std::string("could not terminate with exception : ") + e.what());
        }
    }
    for (ControllerSlotRecord& record : mSlotRecords)
    {
        while (!record.mParamActions.empty())
            record.mParamActions.pop_back();
        while (!record.mLinkedParams.empty())
            record.mLinkedParams.pop_back();
        while (!record.mPresetParametersLocks.empty())
            record.mPresetParametersLocks.pop_back();
        record.mSamplesManager.reset();
    }
    mDefaultPresetData = JuceHalvornLib::PresetData();
    mInitialised.store(false);
    ClearUnitsAndProgramLists();
    for (uint32_t slot = kSlotCount; slot-- > 0;)
    {
        CreateParameters(GetSlotData(slot, false), mReservedIds[0], 0);
        CreateParameters(GetSlotData(slot, true), mReservedIds[1], 0);
    }
    return SingleComponentEffect::terminate();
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
