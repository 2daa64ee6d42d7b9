#pragma once

#include <string>

namespace Halvorn::WrapperLib
{

class IPresetBrowserLoader;
class PresetUndoSnapshot;

/**
 * What a preset load of the undo history asks of the preset manager: a temporary preset file of
 * the data to restore, the flag that marks the load as an undo or redo, the preset browser that
 * loads the file, and marking the current preset modified. Message thread.
 */
class IPresetUndoManager
{
public:
    virtual ~IPresetUndoManager() = default;

    /** Writes the preset data to a temporary preset file (in "tmp" below the presets folder); its path. */
    virtual std::string WriteTemporaryPresetFile(const PresetUndoSnapshot& data) = 0;

    /** Removes the "tmp" folder below the presets folder with everything in it. */
    virtual void RemoveTemporaryPresetFolder() = 0;

    /** Sets or clears the flag telling that the preset being loaded comes from an undo or redo. */
    virtual void SetUndoLoad(bool undoLoad) = 0;

    /** Marks the current preset modified. */
    virtual void MarkCurrentPresetModified() = 0;

    /** The preset browser controller, or null while it has not been created. */
    virtual IPresetBrowserLoader* GetPresetBrowserController() = 0;

    /**
     * Called while an undo or redo loads a preset, after the browser has loaded it: the preset
     * manager's multi-part marker recorded with the load, and the name of the playlist entry that
     * was selected on that side of the load (empty when none was). Lets the preset side select that
     * entry again; nothing by default.
     */
    virtual void RestorePresetLoadContext(bool multiPart, const std::string& playlistEntry)
    {
        (void)multiPart;
        (void)playlistEntry;
    }

protected:
    IPresetUndoManager() = default;
};

} // namespace Halvorn::WrapperLib
