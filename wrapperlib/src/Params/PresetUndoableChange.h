#pragma once

#include "Params/UndoableChange.h"

#include <memory>
#include <string>

namespace Halvorn::WrapperLib
{

class IPresetUndoManager;
class PresetUndoSnapshot;

/**
 * What surrounded a preset load besides the preset data: the preset manager's multi-part marker and
 * the playlist entries selected before and after it. Handed back to the preset manager when the
 * load is undone (the entry before) or redone (the entry after).
 */
struct PresetLoadContext
{
    bool mMultiPart = false;
    std::string mEntryBefore;
    std::string mEntryAfter;
};

/**
 * A preset load in the undo history: the preset data before and after the load. Undo and redo
 * write the data to restore to a temporary preset file and have the preset browser load it, with
 * the preset manager's undo-load flag set meanwhile; the temporary folder is removed afterwards.
 *
 * Its name is the label the controller gives; without one, "Preset Load (Part " + n + ") : " + the
 * part's name for a part load (n >= 1), else "Preset Load : " + the preset's name, both taken from
 * the data after the load. Message thread.
 */
class PresetUndoableChange : public UndoableChange
{
public:
    /**
     * @param manager must outlive the change
     * @param part 0 for the whole preset, N >= 1 for part N
     */
    PresetUndoableChange(IPresetUndoManager& manager, std::shared_ptr<const PresetUndoSnapshot> before,
                         std::shared_ptr<const PresetUndoSnapshot> after, int part, bool markModifiedOnUndo,
                         bool markModifiedOnRedo, const std::string& label = {}, PresetLoadContext context = {});

    /**
     * Loads the data after the load. Throws std::runtime_error "The preset Browser Controller hasn't
     * been created yet" without a browser; the undo-load flag is cleared and the temporary folder
     * removed whatever happens.
     */
    bool Redo() override;
    /** Loads the data before the load; as Redo otherwise. */
    bool Undo() override;

    int GetPart() const { return mPart; }
    const PresetLoadContext& GetLoadContext() const { return mContext; }

private:
    void Load(const PresetUndoSnapshot& data, bool markModified, const std::string& playlistEntry);

    IPresetUndoManager& mManager;
    std::shared_ptr<const PresetUndoSnapshot> mBefore;
    std::shared_ptr<const PresetUndoSnapshot> mAfter;
    int mPart;
    bool mMarkModifiedOnUndo;
    bool mMarkModifiedOnRedo;
    PresetLoadContext mContext;
};

} // namespace Halvorn::WrapperLib
