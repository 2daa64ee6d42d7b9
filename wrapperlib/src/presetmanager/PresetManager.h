#pragma once

#include "Preset/IPresetManager.h"
#include "presetmanager/IPresetManagerController.h"
#include "presetmanager/PresetParamWrapperHost.h"

#include <atomic>
#include <mutex>

namespace Halvorn::WrapperLib
{

class AsyncPresetLoader;

/**
 * The plug-in's preset manager: owns the asynchronous loader and the parameter wrapper, keeps the
 * design-mode flags read from the marker files, carries out the two-step load and answers the
 * manager's operations from the plug-in controller's state (through IPresetManagerController).
 *
 * Threads: created and destroyed on the controller's thread; Load from any thread (step two
 * always on the message thread); the rest as IPresetManager says.
 */
class PresetManager : public JuceHalvornLib::IPresetManager
{
public:
    /** Creates the loader (its worker starts), the wrapper (over `wrapperHost`), reads the markers. */
    PresetManager(IPresetManagerController* controller, IPresetParamWrapperHost* wrapperHost);
    ~PresetManager() override;

    /** The two-step load (see the source): true when loaded, scheduled or dropped as superseded. */
    bool Load(JuceHalvornLib::PresetData& preset, const JuceHalvornLib::PresetLoader::PresetToLoadInfo& info) override;

    /** Makes waiting Load calls give up (the controller's terminate). Any thread. */
    void AbortLoading() { mAbortLoading = true; }

    /** The loader (owned through the base). */
    AsyncPresetLoader& GetAsyncLoader() const;

    /** Whether a second step is scheduled / running. Any thread. */
    bool IsLoadPending() const { return mLoadPending.load(); }
    bool IsLoadStepRunning() const { return mLoadStepRunning.load(); }

protected:
    IPresetManagerController* mController;
    std::mutex mLoadMutex;
    std::atomic<bool> mLoadPending { false };
    std::atomic<bool> mLoadStepRunning { false };
    std::atomic<bool> mAbortLoading { false };
};

} // namespace Halvorn::WrapperLib
