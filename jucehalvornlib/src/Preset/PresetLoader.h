#pragma once

#include "Preset/PresetData.h"

#include <cstdint>
#include <string>

namespace Halvorn::JuceHalvornLib
{

class IPresetManager;
class IPresetParamWrapper;

/**
 * Performs preset loads for a preset manager, which owns it and hands it every load request
 * (IPresetManager::PostLoadRequest). The plug-in's loader runs asynchronous requests on a worker
 * thread of its own; other loaders run them on the caller's thread.
 */
class PresetLoader
{
public:
    /** A load request. */
    struct PresetToLoadInfo
    {
        /** The preset file; identifies the request. */
        std::string mPath;
        /** 0: the whole instrument; 1 or 2: a part of a multi-part preset. */
        uint32_t mSlot = 0;
        int32_t mInstrumentId = 0;
        /** Option bits of the preset-file reader. */
        int32_t mReaderOptions = 3;
        /** After the load, mark the preset changed and notify the preset listeners. */
        uint8_t mNotifyListeners = 0;
        /** 1: asynchronous (values go to the pending set of the part first). */
        int32_t mAsync = 0;
    };

    explicit PresetLoader(IPresetManager* manager = nullptr) : mPresetManager(manager) {}
    virtual ~PresetLoader() = default;

    PresetLoader(const PresetLoader&) = delete;
    PresetLoader& operator=(const PresetLoader&) = delete;

    /** Takes one request. Any thread. */
    virtual void Load(const PresetToLoadInfo& request) = 0;

    /** Stops the loader's worker, if it has one. */
    virtual void StopThread() {}

    /** Whether a request is being worked on. Any thread. */
    virtual bool IsBusy() { return false; }

    /** The manager the loader loads into (not owned). */
    IPresetManager* GetPresetManager() const { return mPresetManager; }
    void SetPresetManager(IPresetManager* manager) { mPresetManager = manager; }

    /**
     * Hands a read preset to the parameter wrapper: selects the state-load mode while the host
     * state is being restored and the preset-load mode otherwise, refuses a preset without name or
     * pack name (logged in "preset" at error) and applies it to part `slot`. Whether it was applied.
     * Loading thread.
     */
    static bool LoadPreset(PresetData& preset, int slot, IPresetParamWrapper& wrapper, bool restoring, bool async);

protected:
    IPresetManager* mPresetManager;
};

} // namespace Halvorn::JuceHalvornLib
