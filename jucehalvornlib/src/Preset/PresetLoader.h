#pragma once

#include "Preset/PresetData.h"

#include <atomic>
#include <cstdint>
#include <mutex>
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

    /**
     * The first step of a load (values written), called by the manager's Load on whatever thread
     * it runs: 0 values written (go on with step two), 1 failed, 2 skipped (superseded, stopped or
     * cancelled). This base applies the preset with LoadPreset and never skips.
     */
    virtual int LoadStep1(PresetData& preset, const PresetToLoadInfo& request, IPresetParamWrapper* wrapper);

    /** Stops the loader's worker, if it has one. */
    virtual void StopThread() {}

    /** Whether a request is being worked on. Any thread. */
    virtual bool IsBusy() { return false; }

    /** Result codes of InitPresetToLoad. */
    enum InitResult : int
    {
        kInitOk = 0,
        kInitFileMissing = 1,
        kInitReadFailed = 2,
    };

    /**
     * Makes `request` the current request, then reads its file into `preset` with the request's
     * reader options: kInitOk; kInitFileMissing ("Error preset file does not exist at path: ");
     * kInitReadFailed ("Error could not read preset file"). Loading thread.
     */
    int InitPresetToLoad(const PresetToLoadInfo& request, PresetData& preset);

    /**
     * The load step of a read preset: the manager's Load with the current request and, for a
     * synchronous request with its notify flag, the listeners and the browser controller told
     * (the manager's second step tells them for asynchronous requests). Whether it loaded.
     * Loading thread.
     */
    bool LoadCurrentPreset(PresetData& preset);

    /**
     * The base's whole load on the calling thread: InitPresetToLoad, then LoadCurrentPreset when
     * the file was read. The result code of InitPresetToLoad, or 0 / 2 for loaded / not loaded.
     */
    int LoadNow(const PresetToLoadInfo& request);

    /** A copy of the current request (the last one InitPresetToLoad took). Any thread. */
    PresetToLoadInfo GetCurrentRequest() const;
    /** The path of the current request. Any thread. */
    std::string GetCurrentRequestPath() const;
    /** Whether the current request is asynchronous. Any thread. */
    bool IsCurrentRequestAsync() const { return mCurrentAsync.load(); }
    /** Raised while InitPresetToLoad works on a request. Any thread. */
    bool IsInitialising() const { return mInitialising.load(); }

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

private:
    mutable std::mutex mCurrentMutex;
    PresetToLoadInfo mCurrentRequest;
    std::atomic<bool> mCurrentAsync { false };
    std::atomic<bool> mInitialising { false };
};

} // namespace Halvorn::JuceHalvornLib
