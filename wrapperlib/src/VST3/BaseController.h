#pragma once

#include "BaseControllerInitFirst.h"
#include "ControllerLoggerRegistration.h"
#include "PerformanceRecorder.h"
#include "SingleComponentEffect.h"
#include "StandaloneHostNotifier.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <queue>
#include <string>
#include <vector>

namespace Halvorn::WrapperLib
{

class ParamListenerRegistry;
class PlugInsManager;
class PlugInsMixer;
class ProcessDataManager;
class RavidBaseView;

/**
 * The object a host creates for an instrument: audio processor and edit controller at once
 * (through SingleComponentEffect, which also gives every entry point the same queryInterface
 * answers and the kit's reference counting), plus the state our controllers share.
 *
 * Construction ties it to the process-wide counts: the live-controller count of its first base
 * (GUI support), the logger's user count (the first user reads "log.conf") and, for the first
 * controller of the process, the "Boot first message" timing posted to the message thread.
 * `terminate` must have closed the editor view before the last release destroys the object.
 *
 * Threads: the host's main thread, except what the VST3 rules give to the audio thread.
 */
class BaseController : public BaseControllerInitFirst,
                       public SingleComponentEffect,
                       public JuceHalvornLib::StandaloneHostNotifier
{
public:
    /** The number of processor slots of a controller. */
    static constexpr size_t kSlotCount = 3;

    /** Builds an empty controller (see the class comment). Host's main thread. */
    BaseController();

    /**
     * Takes note of the executable's name (the file that holds this code, without folders and
     * without a leading "lib"), from which the description files are found. Called once by the
     * constructor. Host's main thread.
     */
    virtual void InitDescriptionFiles(const std::string& executableName);

    /** The name InitDescriptionFiles was given. Host's main thread. */
    const std::string& GetExecutableName() const { return mExecutableName; }

    /** The controller's named timings ("Boot first message" among them). Any thread. */
    PerformanceRecorder& GetPerformanceRecorder() { return *mPerformanceRecorder; }

    /** Where the accessibility state is kept. Host's main thread. */
    const std::string& GetAccessibilityStatePath() const { return mAccessibilityStatePath; }

    /** Answers whether process() ran since the last call, and clears it. Any thread. */
    bool TestAndClearProcessCalled() { return mProcessCalled.exchange(false); }

    /** Undo recording switch. Host's main thread. */
    void SetUndoActive(bool active) { mUndoActive = active; }
    bool IsUndoActive() const { return mUndoActive; }

    /** Whether the editor of `slot` is shown (false for a slot out of range). Any thread. */
    bool IsSlotEditorShown(uint32_t slot) const { return slot < kSlotCount && mSlotEditorShown[slot].load() != 0; }

    /** The executable name derived from a file path: last component, without a leading "lib". */
    static std::string ExecutableNameFromPath(const std::string& path);

    OBJ_METHODS(BaseController, SingleComponentEffect)

protected:
    /** Logs, checks that the editor view is gone, leaves the process-wide counts. Host's main thread. */
    ~BaseController() override;

    std::unique_ptr<PerformanceRecorder> mPerformanceRecorder;
    std::unique_ptr<ParamListenerRegistry> mParamListenerTables;
    bool mBrowseLongPressDone = false;
    bool mPartButtonLongPressDone = false;
    std::string mParamXML;
    std::string mParamActionsXML;
    std::string mMidiControllersConfigPath;
    std::string mGUIXML;
    std::string mAccessibilityStatePath;
    bool mApplyingState = false;
    int32_t mParamIdAutomation = -1;
    int32_t mLastAutomatedParamId = -1;
    int32_t mEditedParamId = -1;
    RavidBaseView* mPlugView = nullptr;
    int32_t mNextControllerRegistration = 13;
    // MIDI input settings.
    bool mParamChangeHandlerFlag = false;
    bool mMpeEnabled = false;
    int32_t mMpeZone = 0;
    int32_t mMpeControllerNumber = 74;
    int32_t mMpeMemberChannelCount = 15;
    int32_t mInputChannelFilter = 0; // 0: all channels
    std::array<std::atomic<uint8_t>, kSlotCount> mSlotEditorShown {};
    std::string mHostName;
    int32_t mHostFamily = 0;
    int32_t mInstrumentDescriptorId = 0;
    std::queue<std::string> mMissingFiles;
    bool mUndoActive = true;
    int32_t mPanicParamId = -1;
    int32_t mStartupValue = 0;
    std::map<int32_t, int32_t> mParamIdMap;
    std::string mStartupText;
    std::unique_ptr<PlugInsManager> mPlugInsManager;
    std::unique_ptr<ProcessDataManager> mProcessDataManager;
    std::unique_ptr<PlugInsMixer> mPlugInsMixer;
    bool mInitialState = true;
    bool mPresetLoading = false;
    bool mTransitionBusy = false;
    std::atomic<bool> mProcessCalled { false };
    bool mSampleRateSupported = true;
    int32_t mAudioSideValue = 1;
    float mMinSampleRate = 44100.0f;
    float mMaxSampleRate = 384000.0f;
    std::array<std::vector<float>, 2> mInputCopies;
    std::array<float*, 2> mInputChannels {};

private:
    std::string mExecutableName;
    // Last, so that a failure later in the constructor still leaves the logger's count.
    std::optional<ControllerLoggerRegistration> mLoggerRegistration;
};

} // namespace Halvorn::WrapperLib
