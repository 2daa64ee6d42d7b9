#pragma once

#include "Params/IUndoSystem.h"
#include "Params/ParamValue.h"
#include "Params/UndoSystem.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Halvorn::WrapperLib
{

class IAsyncCaller;
class IPresetUndoManager;
class IUndoParamController;
class PresetUndoSnapshot;

/**
 * The plug-in controller's side of the undo history: it owns the undo system, answers the three
 * undo-system-getter operations (add a listener, remove it, the undo system), holds the switch
 * that turns undo on and off, records parameter changes through the undo system's recording rule,
 * and brackets a preset load so that the load becomes one undoable step ("Preset Load : " + name)
 * instead of one step per parameter it changes.
 *
 * The bracket: SnapshotPartPreset when a load starts saves the recording state, turns recording
 * off and copies the current preset; RecordPresetLoadUndo when it ends copies the loaded preset,
 * turns recording back to what it was and records one PresetUndoableChange. A load that is part
 * of restoring a host state, or that comes before the controller is initialised, leaves an empty
 * history instead. A bracket that cannot be completed (undo switched off meanwhile, no preset
 * manager) is dropped with the recording state restored, so that recording never stays off.
 *
 * Message thread; the preset manager serialises the bracket. No lock.
 */
class ControllerUndoBridge
{
public:
    /** What the bridge asks of the controller and its preset manager. Message thread. */
    class IHost
    {
    public:
        virtual ~IHost() = default;
        /** Whether the controller is applying a host state now. */
        virtual bool IsApplyingHostState() const = 0;
        /** Whether the controller's initialisation has completed. */
        virtual bool IsInitialised() const = 0;
        /** The preset manager's undo services, or null while there is no preset manager. */
        virtual IPresetUndoManager* GetPresetUndoManager() = 0;
        /** Brings the preset manager's current preset data up to date with the parameter values. */
        virtual void UpdateCurrentPresetData() = 0;
        /** A copy of the current preset data: values, data values, identity, part list and child lists. */
        virtual std::shared_ptr<const PresetUndoSnapshot> CopyCurrentPresetData() = 0;
        /** The preset manager's multi-part marker. */
        virtual bool IsMultiPartMarkerSet() const = 0;
        /** Whether the current preset is marked modified. */
        virtual bool IsCurrentPresetModified() const = 0;
        /**
         * The name of the entry selected in the preset browser's playlist; empty when none is
         * selected or the selected entry's leading flag is set.
         */
        virtual std::string GetSelectedPlaylistEntryName() const = 0;

    protected:
        IHost() = default;
    };

    /**
     * @param host must outlive the bridge
     * @param asyncCaller posts the continuation of an interrupted undo walk; must outlive the bridge
     * @param clock the undo system's steady clock (the real one when empty)
     */
    ControllerUndoBridge(IHost& host, IAsyncCaller& asyncCaller, UndoSystem::Clock clock = {});

    ControllerUndoBridge(const ControllerUndoBridge&) = delete;
    ControllerUndoBridge& operator=(const ControllerUndoBridge&) = delete;

    /** Adds an undo-system listener; a listener already present is not added twice. */
    void AddUndoSystemListener(IUndoSystem::Listener* listener);
    /** Removes an undo-system listener; an absent one is ignored. */
    void RemoveUndoSystemListener(IUndoSystem::Listener* listener);
    /** The undo system the controller owns. */
    UndoSystem& GetUndoSystem() { return mUndoSystem; }
    const UndoSystem& GetUndoSystem() const { return mUndoSystem; }

    /**
     * Switches undo recording of the controller on or off (on from construction). Switching it off
     * with `clearWhenInactive` also empties the history.
     */
    void SetUndoActive(bool active, bool clearWhenInactive);
    bool IsUndoActive() const { return mUndoActive; }

    /**
     * Records a value change of parameter `id` under the undo system's recording rule; nothing
     * while undo is off. Its name comes from the controller's parameter (see ParameterUndoableChange).
     * @param controller must outlive the history
     * @return whether the change was handed to the undo system (it may still drop it)
     */
    bool RecordParameterChange(IUndoParamController& controller, uint32_t id, const ParamValue& before,
                               const ParamValue& after);

    /** The controller's begin-edit of a parameter whose undo flags allow it: the gesture opens. */
    void BeginParameterEdit(uint32_t id) { mUndoSystem.OnEditBegin(id); }
    /** The controller's end-edit of a parameter, once the edit passed its filters. */
    void EndParameterEdit(uint32_t id) { mUndoSystem.EndParameterEdit(id); }

    /**
     * A preset load of `part` (0: the whole preset, 1 or 2: a part) begins: see the class comment.
     * Nothing when a snapshot is pending, the undo system is applying, a host state is being
     * applied, the controller is not initialised, undo is off or there is no preset manager.
     */
    void SnapshotPartPreset(int32_t part);

    /** The preset load has ended: records it as one change (see the class comment). */
    void RecordPresetLoadUndo();

    /** Whether a snapshot waits for its RecordPresetLoadUndo. */
    bool IsSnapshotPending() const { return mSnapshotPending; }

private:
    /** Ends a pending bracket without recording: recording as it was, the snapshot forgotten. */
    void DropPendingSnapshot();
    void ClearSnapshot();

    IHost& mHost;
    UndoSystem mUndoSystem;
    bool mUndoActive = true;

    // The pending preset-load snapshot.
    bool mSnapshotPending = false;
    bool mSavedRecordingEnabled = true;
    int32_t mSnapshotPart = 0;
    bool mMultiPartMarker = false;
    bool mModifiedBeforeLoad = false;
    std::shared_ptr<const PresetUndoSnapshot> mBeforeLoad;
    std::string mEntryBeforeLoad;
};

} // namespace Halvorn::WrapperLib
