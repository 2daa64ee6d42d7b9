#include "ControllerUndoBridge.h"

#include "Params/IPresetUndoManager.h"
#include "Params/ParameterUndoableChange.h"
#include "Params/PresetUndoSnapshot.h"
#include "Params/PresetUndoableChange.h"

namespace Halvorn::WrapperLib
{

ControllerUndoBridge::ControllerUndoBridge(IHost& host, IAsyncCaller& asyncCaller, UndoSystem::Clock clock)
    : mHost(host), mUndoSystem(asyncCaller, std::move(clock))
{
}

void ControllerUndoBridge::AddUndoSystemListener(IUndoSystem::Listener* listener)
{
    if (listener != nullptr)
        mUndoSystem.AddListener(listener);
}

void ControllerUndoBridge::RemoveUndoSystemListener(IUndoSystem::Listener* listener)
{
    mUndoSystem.RemoveListener(listener);
}

void ControllerUndoBridge::SetUndoActive(bool active, bool clearWhenInactive)
{
    mUndoActive = active;
    if (!active && clearWhenInactive)
        mUndoSystem.Clear();
}

bool ControllerUndoBridge::RecordParameterChange(IUndoParamController& controller, uint32_t id,
                                                 const ParamValue& before, const ParamValue& after)
{
    if (!mUndoActive)
        return false;
    mUndoSystem.AddParameterChange(std::make_unique<ParameterUndoableChange>(controller, id, before, after));
    return true;
}

void ControllerUndoBridge::SnapshotPartPreset(int32_t part)
{
    if (mSnapshotPending || mUndoSystem.IsApplying() || mHost.IsApplyingHostState() || !mHost.IsInitialised() ||
        !mUndoActive)
        return;
    // Without a preset manager there is no preset to copy and nothing could restore it.
    if (mHost.GetPresetUndoManager() == nullptr)
        return;
    mSavedRecordingEnabled = mUndoSystem.IsEnabled();
    // The parameter changes of the load are not recorded one by one.
    mUndoSystem.SetEnabled(false);
    mSnapshotPart = part;
    mHost.UpdateCurrentPresetData();
    mBeforeLoad = mHost.CopyCurrentPresetData();
    mModifiedBeforeLoad = mHost.IsCurrentPresetModified();
    mMultiPartMarker = mHost.IsMultiPartMarkerSet();
    mSnapshotPending = true;
    mEntryBeforeLoad = mHost.GetSelectedPlaylistEntryName();
}

void ControllerUndoBridge::RecordPresetLoadUndo()
{
    if (!mUndoActive)
    {
        // Undo was switched off during the load: the bracket ends unrecorded.
        DropPendingSnapshot();
        return;
    }
    if (mHost.IsApplyingHostState() || !mHost.IsInitialised())
    {
        DropPendingSnapshot();
        mUndoSystem.Clear();
        return;
    }
    if (!mSnapshotPending || mUndoSystem.IsApplying())
        return;
    IPresetUndoManager* manager = mHost.GetPresetUndoManager();
    if (manager == nullptr)
    {
        DropPendingSnapshot();
        return;
    }
    std::shared_ptr<const PresetUndoSnapshot> afterLoad = mHost.CopyCurrentPresetData();
    PresetLoadContext context;
    context.mMultiPart = mMultiPartMarker;
    context.mEntryBefore = mEntryBeforeLoad;
    context.mEntryAfter = mHost.GetSelectedPlaylistEntryName();
    const bool modifiedAfterLoad = mHost.IsCurrentPresetModified();
    mUndoSystem.SetEnabled(mSavedRecordingEnabled);
    auto change = std::make_unique<PresetUndoableChange>(*manager, mBeforeLoad, std::move(afterLoad), mSnapshotPart,
                                                         mModifiedBeforeLoad, modifiedAfterLoad, std::string(),
                                                         std::move(context));
    ClearSnapshot();
    mUndoSystem.AddParameterChange(std::move(change));
}

void ControllerUndoBridge::DropPendingSnapshot()
{
    if (!mSnapshotPending)
        return;
    mUndoSystem.SetEnabled(mSavedRecordingEnabled);
    ClearSnapshot();
}

void ControllerUndoBridge::ClearSnapshot()
{
    mSnapshotPending = false;
    mSnapshotPart = 0;
    mBeforeLoad.reset();
    mEntryBeforeLoad.clear();
}

} // namespace Halvorn::WrapperLib
