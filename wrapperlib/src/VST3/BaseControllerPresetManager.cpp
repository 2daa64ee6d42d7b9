// The controller and its preset manager: creation and release, the controller's part of the two
// load steps, and the preset-file commands of scripted hosts.
#include "BaseController.h"

#include "ControllerPresetManagerLink.h"
#include "DefaultPresetLocator.h"
#include "HalvornProcessor/PlugInsManager.h"
#include "Log.h"
#include "LogMacros.h"
#include "MessageThread.h"
#include "Params/ParamIds.h"
#include "Preset/PresetFiles.h"
#include "Resources.h"
#include "presetmanager/AsyncPresetLoader.h"
#include "presetmanager/PresetManager.h"

#include <chrono>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>

namespace Halvorn::WrapperLib
{

namespace
{
/** How long a command handed to the message thread may take before its caller gives up. */
constexpr auto kCommandWaitLimit = std::chrono::seconds(10);


/**
 * Runs `body` on the controller on the message thread: at once when called there (or when there
 * is no message manager), otherwise posted, with the caller waiting (bounded) for its answer. The
 * posted body runs only while the controller lives. False (logged) when it could not run in time.
 */
bool RunOnMessageThreadAndWait(BaseController& controller, const char* what,
                               std::function<bool(BaseController&)> body)
{
    const auto guarded = [what](BaseController& target, const std::function<bool(BaseController&)>& work)
    {
        try
        {
            return work(target);
        }
        catch (const std::exception& error)
        {
            HLOG_ERROR("preset", std::string(what) + " failed: " + error.what());
        }
        catch (...)
        {
            HLOG_ERROR("preset", std::string(what) + " failed");
        }
        return false;
    };
    if (!MessageThread::HasMessageManager() || MessageThread::IsMessageThread())
        return guarded(controller, body);

    // A task that has not started when the wait ends never runs: it may write into this frame.
    bool result = false;
    const bool ran = MessageThread::RunOnMessageThreadAndWait(
        controller.WhileAlive([&result, &body, &guarded](BaseController& target) { result = guarded(target, body); }),
        kCommandWaitLimit);
    if (!ran)
    {
        HLOG_ERROR("preset", std::string(what) + ": the message thread did not run it in time");
        return false;
    }
    return result;
}
} // namespace

// ---- creation and release --------------------------------------------------------------------

void BaseController::CreatePresetManager()
{
    ReleasePresetManager();
    mPresetManager = std::make_unique<PresetManager>(&GetPresetManagerController(), this);
    mPresetManager->SetBaseFolder(GetPresetsRootPath());
}

void BaseController::ReleasePresetManager()
{
    if (mPresetManager == nullptr)
        return;
    mPresetManager->AbortLoading();
    mPresetManager->GetPresetLoader().StopThread();
    // A second step still posted to the message thread finds the manager gone and does nothing;
    // one running there ends before the manager goes.
    mPresetManager.reset();
    mShadowLoadedIds.clear();
    mPresetStepOne.store(false);
}

IPresetManagerController& BaseController::GetPresetManagerController()
{
    if (mPresetManagerLink == nullptr)
        mPresetManagerLink = std::make_unique<ControllerPresetManagerLink>(*this);
    return *mPresetManagerLink;
}

bool BaseController::HasPresetManager() const
{
    return mPresetManager != nullptr;
}

int32_t BaseController::GetPresetLoaderMode() const
{
    // Only the loader's own thread sees the shadow records, and only while its request is asynchronous.
    if (mPresetManager == nullptr || !IsPresetLoaderThread())
        return 0;
    return mPresetManager->GetPresetLoader().IsCurrentRequestAsync() ? 1 : 0;
}

bool BaseController::IsPresetLoadInProgress() const
{
    if (mPresetLoading.load())
        return true;
    return mPresetManager != nullptr && (mPresetManager->IsLoadPending() || mPresetManager->IsLoadStepRunning());
}

bool BaseController::UsesEngineSwaps() const
{
    // This instrument keeps one engine per slot: swaps only happen when a slot asks for them.
    if (mPlugInsManager == nullptr || mPlugInsManager->GetSlotCount() == 0)
        return false;
    for (const SlotTransitionFields& fields : mSlotTransitions)
        if (fields.mSwapOnLoad.load(std::memory_order_acquire))
            return true;
    return false;
}

// ---- the controller's part of a load -----------------------------------------------------------

void BaseController::SetSlotInstrument(uint32_t slot, int32_t instrumentId)
{
    if (slot >= kSlotCount || instrumentId < 0)
        return;
    const bool shadow = UsesShadowRecords();
    CreateParameters(GetSlotData(slot, shadow), GetReservedParamIdTables(shadow), static_cast<uint32_t>(instrumentId));
}

void BaseController::SyncPendingSlot(uint32_t slot)
{
    if (slot >= kSlotCount)
        return;
    const uint32_t last = slot == 0 ? static_cast<uint32_t>(kSlotCount) : slot + 1;
    for (uint32_t s = slot; s < last; ++s)
    {
        const uint32_t instrument = mShadowSlotRecords[s].mInstrumentIndex;
        if (instrument != mSlotRecords[s].mInstrumentIndex || (instrument != 0 && mSlotRecords[s].mInternalParameters.empty()))
            CreateParameters(GetSlotData(s, false), mReservedIds[0], instrument);
    }
    // Only what the load wrote: values the user changed since are not in the shadow records.
    std::vector<uint32_t> written;
    written.swap(mShadowLoadedIds);
    for (const uint32_t id : written)
    {
        const uint32_t idSlot = ParamIds::GetSlot(id);
        if (idSlot >= kSlotCount || (slot != 0 && idSlot != slot))
            continue;
        const BaseParameter* source = GetParamById(id, GetSlotData(idSlot, true));
        if (source == nullptr)
            continue;
        ApplyStoredParamValue(GetSlotData(idSlot, false), GetParamDescriptor(id), kOriginPresetLock, id,
                              ParamValue(source->GetValue()));
    }
}

void BaseController::OnSlotPresetLoaded(uint32_t slot, bool /*async*/)
{
    // The MPE cache follows slot 0's MPE parameters, which a whole-instrument load may have changed.
    if (slot != 0)
        return;
    for (const uint32_t index : { ReservedParamIdTables::kMpeEnabled, ReservedParamIdTables::kMpeGlobalChannel,
                                  ReservedParamIdTables::kMpeNoteChannelsNb, ReservedParamIdTables::kMpeSlideCC })
        if (const std::optional<uint32_t> id = mReservedIds[0].GetFirst(index, 0))
            UpdateMpeSettings(*id);
}

bool BaseController::RunLoadTimeActions(uint32_t /*slot*/)
{
    // The actions this instrument's files declare react to value changes as they are told; none of
    // them has load-time work (no sample folders to reload), so a load changes nothing here.
    return false;
}

bool BaseController::BindSlotParameters(uint32_t slot)
{
    if (slot == 0)
        return BindSlotEngines();
    return BindSlotEngine(slot);
}

void BaseController::CompleteSlotLoad(uint32_t slot, int32_t mode)
{
    if (slot >= kSlotCount)
        return;
    const uint32_t last = slot == 0 ? static_cast<uint32_t>(kSlotCount) : slot + 1;
    for (uint32_t s = slot; s < last; ++s)
        SetPresetLoading(s, mode);
    ActivateSlot(slot, false, false);
}

std::optional<uint32_t> BaseController::FindInternalParamId(const std::string& roleName, int32_t part) const
{
    if (part < 0 || static_cast<uint32_t>(part) >= kSlotCount)
        return std::nullopt;
    const ReservedParamIdTables& ids = mReservedIds[UsesShadowRecords() ? 1 : 0];
    const uint32_t slot = static_cast<uint32_t>(part);
    if (const std::optional<uint32_t> index = ReservedParamIdTables::FindNameIndex(1, roleName))
        return ids.GetFirst(*index, slot);
    if (const std::optional<uint32_t> index = ReservedParamIdTables::FindNameIndex(2, roleName))
        return ids.GetSecond(*index, slot);
    if (const std::optional<uint32_t> index = ReservedParamIdTables::FindNameIndex(3, roleName))
        return ids.GetThird(*index, slot);
    return std::nullopt;
}

// ---- preset-file commands ----------------------------------------------------------------------

bool BaseController::LoadPresetFileNow(const std::string& path)
{
    return RunOnMessageThreadAndWait(
        *this, "Loading a preset file",
        [path](BaseController& controller)
        {
            if (controller.mPresetManager == nullptr)
            {
                HLOG_ERROR("preset", "No preset manager: the preset file is not loaded", HLOG_VAR(path));
                return false;
            }
            JuceHalvornLib::PresetLoader::PresetToLoadInfo request;
            request.mPath = path;
            request.mSlot = 0;
            request.mInstrumentId = static_cast<int32_t>(kInstrumentId);
            request.mAsync = 0;
            const int result = controller.mPresetManager->GetPresetLoader().LoadNow(request);
            if (result != 0)
                HLOG_ERROR("preset", "The preset file was not loaded", HLOG_VAR(path), HLOG_VAR(result));
            return result == 0;
        });
}

bool BaseController::SavePresetFileNow(const std::string& path)
{
    return RunOnMessageThreadAndWait(
        *this, "Saving a preset file",
        [path](BaseController& controller)
        {
            PresetManager* manager = controller.mPresetManager.get();
            if (manager == nullptr || manager->GetPresetParamWrapper() == nullptr)
            {
                HLOG_ERROR("preset", "No preset manager: the preset file is not written", HLOG_VAR(path));
                return false;
            }
            manager->GetPresetParamWrapper()->SetPresetSaveMode();
            JuceHalvornLib::PresetData preset = manager->GetCurrentPresetData();
            // Named after the file and banked after its folder, as the browser shows a file.
            const std::filesystem::path file = std::filesystem::absolute(std::filesystem::path(path));
            preset.id.name = file.stem().string();
            preset.id.packName = file.parent_path().filename().string();
            preset.id.instrumentId = static_cast<int32_t>(kInstrumentId);
            if (!JuceHalvornLib::WritePresetFile(file, preset))
            {
                HLOG_ERROR("preset", "The preset file could not be written", HLOG_VAR(path));
                return false;
            }
            return true;
        });
}

bool BaseController::ApplyDefaultPreset()
{
    DefaultPresetLocator::Folders folders;
    folders.mPresetsRoot = GetPresetsRootPath();
    folders.mDataFolder = Resources::GetInstance()->GetProductDataFolder();
    const DefaultPresetLocator locator(std::move(folders));
    const std::string found = locator.FindPresetPath();
    const std::string path = found.empty() ? std::string() : locator.ResolvePresetPath(found);
    if (path.empty())
    {
        CLog::GetInstance()->LogIfEnabled("preset", CLog::kNotice, "No default preset: the parameters keep their defaults.");
        return false;
    }
    return LoadPresetFileNow(path);
}

Steinberg::tresult PLUGIN_API BaseController::savePresetFile(const char* path)
{
    if (path == nullptr || *path == 0)
        return Steinberg::kInvalidArgument;
    return SavePresetFileNow(path) ? Steinberg::kResultOk : Steinberg::kResultFalse;
}

Steinberg::tresult PLUGIN_API BaseController::loadPresetFile(const char* path)
{
    if (path == nullptr || *path == 0)
        return Steinberg::kInvalidArgument;
    return LoadPresetFileNow(path) ? Steinberg::kResultOk : Steinberg::kResultFalse;
}

Steinberg::tresult PLUGIN_API BaseController::queryInterface(const Steinberg::TUID iid, void** obj)
{
    if (obj != nullptr && Steinberg::FUnknownPrivate::iidEqual(iid, IPresetFileCommands::iid))
    {
        addRef();
        *obj = static_cast<IPresetFileCommands*>(this);
        return Steinberg::kResultOk;
    }
    return SingleComponentEffect::queryInterface(iid, obj);
}

} // namespace Halvorn::WrapperLib
