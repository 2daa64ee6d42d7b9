#pragma once

#include "Preset/PresetData.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Halvorn::JuceHalvornLib
{

/**
 * What the preset code asks of the preset browser controller: the preset database (rows of
 * presets and packs, their file paths), the refresh of the browser's lists, the current result
 * entry, the part selection and the load notifications.
 *
 * The plug-in controller installs the one browser controller into the preset manager
 * (IPresetManager::SetPresetBrowserController), which owns it. Message thread, except where an
 * operation says otherwise.
 */
class IPresetBrowserController
{
public:
    virtual ~IPresetBrowserController() = default;

    /** The database file; its folder is the presets root. */
    virtual std::string GetDatabaseFilePath() const = 0;

    /**
     * Writes or updates the preset's row and its characteristics and returns the row key. A
     * `lastWriteTime` of 0 takes the file's modification time. Any thread.
     */
    virtual int64_t AddPresetToDatabase(const PresetDataId& id, const std::string& filePath, uint64_t lastWriteTime,
                                        bool ownTransaction) = 0;

    /** Whether a visible row of that name and instrument belongs to a pack of the header's bank (and factory flag). */
    virtual bool PresetExists(const PresetDataId& id, bool withFactoryFlag) = 0;

    /** The file path of the row matching the header's name, instrument and pack; empty when none. */
    virtual std::string GetPresetFilePathFromDatabase(const PresetDataId& id, bool flag) = 0;

    /** Whether a row of that name (any bank) has a file path. */
    virtual bool PresetNameExists(const std::string& name) = 0;

    /** Whether a pack of that name exists. */
    virtual bool BankExists(const std::string& name) = 0;

    /** Reloads the items of every filter. */
    virtual void UpdateSmartFilledControllers(bool reload) = 0;

    /** Re-runs the current filtered query so that the result list shows the database as it is. */
    virtual void filterPresetList(bool keepSelection, bool notify) = 0;

    /** The file of the current result entry, when the index is valid and the entry is not flagged. */
    virtual std::optional<std::string> GetCurrentResultPath() = 0;

    /** Selects the part the browser works on. */
    virtual void SelectPart(int part) = 0;

    /** A new current preset was loaded. */
    virtual void OnNewCurrentPreset(const PresetData& preset) = 0;

    /** A load has ended (`partLoad`: into a part, not the whole preset). */
    virtual void OnPresetLoadEnded(bool partLoad) = 0;

    /** Result code of a load run by the loader's worker. */
    virtual void OnPresetLoadResult(int resultCode) = 0;

    // ---- MIDI selection (a browser without playlists ignores it) -------------------------------

    /** A MIDI controller message arrived (the browser shows controller activity). */
    virtual void OnControllerActivity() {}
    /** Bank select (controller 0): selects the playlist of that index (0..127). */
    virtual void SelectPlaylistByIndex(int32_t /*index*/) {}
    /** Bank select low byte (controller 32): selects the song of that index in the current playlist. */
    virtual void SelectSongOfCurrentPlaylistByIndex(int32_t /*index*/) {}
    /** Program change: selects the program of that index in the live playlist. */
    virtual void SelectProgramOfLivePlaylist(int32_t /*index*/) {}
};

} // namespace Halvorn::JuceHalvornLib
