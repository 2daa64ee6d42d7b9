#pragma once

#include <cstdint>
#include <string>

namespace Halvorn::JuceHalvornLib
{

/**
 * The preset browser's playlist controller, as the host state reaches it: which playlist and entry
 * are selected (saved with the project) and how a saved selection is selected again.
 *
 * Owned by the preset browser controller. Message thread.
 */
class IPlaylistController
{
public:
    virtual ~IPlaylistController() = default;

    /** The name of the current playlist (empty when none). */
    virtual std::string GetCurrentPlaylistName() const = 0;
    /** The uuid of the selected playlist entry; empty when no entry is selected. */
    virtual std::string GetSelectedEntryUuid() const = 0;
    /** Whether the database holds a playlist of that name. */
    virtual bool PlaylistExists(const std::string& name) = 0;
    /** Makes the named playlist the current one and loads its songs and entries. */
    virtual void SetCurrentPlaylist(const std::string& name) = 0;
    /** Selects the first entry of the current playlist with that uuid; false when none has it. */
    virtual bool SelectPresetByUuid(const std::string& uuid) = 0;
    /** Selects a preset of a song of the current playlist by indices; false when out of range. */
    virtual bool SelectSongPreset(int32_t song, int32_t preset, bool notify) = 0;
};

/**
 * The playlist controller of a build without playlists: nothing is selected, no playlist exists,
 * nothing can be selected. Message thread.
 */
class NullPlaylistController : public IPlaylistController
{
public:
    std::string GetCurrentPlaylistName() const override { return {}; }
    std::string GetSelectedEntryUuid() const override { return {}; }
    bool PlaylistExists(const std::string& /*name*/) override { return false; }
    void SetCurrentPlaylist(const std::string& /*name*/) override {}
    bool SelectPresetByUuid(const std::string& /*uuid*/) override { return false; }
    bool SelectSongPreset(int32_t /*song*/, int32_t /*preset*/, bool /*notify*/) override { return false; }
};

} // namespace Halvorn::JuceHalvornLib
