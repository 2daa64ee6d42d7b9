#pragma once

#include "Preset/IPlaylistController.h"
#include "Preset/IPresetBrowserController.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace Halvorn::JuceHalvornLib
{

/**
 * What the host state asks of the preset browser beyond its preset operations: the browser mode
 * (1: liked presets), the stage view, the connected MIDI controller's name and the playlist
 * controller. A browser controller offers it alongside IPresetBrowserController; the controller's
 * state code finds it with a dynamic_cast. Message thread.
 */
class IPresetBrowserStateOperations
{
public:
    virtual ~IPresetBrowserStateOperations() = default;

    /** The browser mode: 1 shows the liked presets. */
    virtual int32_t GetBrowserMode() const = 0;
    /** Sets the browser mode and refreshes the result lists; nothing when it is set already. */
    virtual void SetBrowserMode(int32_t mode, bool notify) = 0;
    /** Whether the stage view is shown. */
    virtual bool IsStageView() const = 0;
    /** Shows or hides the stage view. */
    virtual void SetStageView(bool shown) = 0;
    /** Keeps the connected MIDI controller's name and shows it. */
    virtual void SetMidiControllerName(const std::string& name) = 0;
    /** The playlist controller (never null). */
    virtual IPlaylistController& GetPlaylistController() = 0;
};

/**
 * The browser controller of a build without a preset browser: it keeps the presets root (through
 * its database path, a file it never opens), answers every database question with "nothing
 * there", keeps only the mode and the MIDI controller name it is given, never shows a stage view
 * and has a playlist controller with nothing selected. Installed into the preset manager by the
 * plug-in controller, so that the code that needs a browser controller finds one. Message thread.
 */
class NullPresetBrowserController : public IPresetBrowserController, public IPresetBrowserStateOperations
{
public:
    /** `databasePath`: a file directly inside the presets root (it is not opened). */
    explicit NullPresetBrowserController(std::string databasePath) : mDatabasePath(std::move(databasePath)) {}

    std::string GetDatabaseFilePath() const override { return mDatabasePath; }
    int64_t AddPresetToDatabase(const PresetDataId& /*id*/, const std::string& /*filePath*/,
                                uint64_t /*lastWriteTime*/, bool /*ownTransaction*/) override
    {
        return -1;
    }
    bool PresetExists(const PresetDataId& /*id*/, bool /*withFactoryFlag*/) override { return false; }
    std::string GetPresetFilePathFromDatabase(const PresetDataId& /*id*/, bool /*flag*/) override { return {}; }
    bool PresetNameExists(const std::string& /*name*/) override { return false; }
    bool BankExists(const std::string& /*name*/) override { return false; }
    void UpdateSmartFilledControllers(bool /*reload*/) override {}
    void filterPresetList(bool /*keepSelection*/, bool /*notify*/) override {}
    std::optional<std::string> GetCurrentResultPath() override { return std::nullopt; }
    void SelectPart(int /*part*/) override {}
    void OnNewCurrentPreset(const PresetData& /*preset*/) override {}
    void OnPresetLoadEnded(bool /*partLoad*/) override {}
    void OnPresetLoadResult(int /*resultCode*/) override {}

    int32_t GetBrowserMode() const override { return mBrowserMode; }
    void SetBrowserMode(int32_t mode, bool /*notify*/) override { mBrowserMode = mode; }
    bool IsStageView() const override { return false; }
    void SetStageView(bool /*shown*/) override {}
    void SetMidiControllerName(const std::string& name) override { mMidiControllerName = name; }
    IPlaylistController& GetPlaylistController() override { return mPlaylists; }

    /** The MIDI controller name last given. */
    const std::string& GetMidiControllerName() const { return mMidiControllerName; }

private:
    std::string mDatabasePath;
    int32_t mBrowserMode = 0;
    std::string mMidiControllerName;
    NullPlaylistController mPlaylists;
};

} // namespace Halvorn::JuceHalvornLib
