#pragma once

#include "Params/ParamDescriptor.h"
#include "Params/ParameterDescriptors.h"
#include "Preset/IPresetBrowserController.h"
#include "presetmanager/IPresetManagerController.h"

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace Halvorn::WrapperLib::Testing
{

/**
 * A plug-in controller for the preset manager and loader tests: every call the load makes is
 * recorded as a line of text ("LockProcessorSlot(1,0)"...) with the thread it ran on, flags are
 * plain values, internal parameters are a name -> id table with a value store. Hooks let a test
 * act inside a call (throw, block, check a flag). Any thread: the record is guarded.
 */
class FakePresetManagerController : public IPresetManagerController
{
public:
    struct Call
    {
        std::string mText;
        std::thread::id mThread;
    };

    // ---- recording ---------------------------------------------------------------------------

    void Note(const std::string& text)
    {
        std::function<void(const std::string&)> hook;
        {
            std::lock_guard lock(mMutex);
            mCalls.push_back({ text, std::this_thread::get_id() });
            const auto found = mHooks.find(text);
            if (found != mHooks.end())
                hook = found->second;
        }
        if (hook)
            hook(text);
    }

    /** The recorded call texts, in order. */
    std::vector<std::string> Calls() const
    {
        std::lock_guard lock(mMutex);
        std::vector<std::string> texts;
        for (const Call& call : mCalls)
            texts.push_back(call.mText);
        return texts;
    }

    /** The recorded calls whose text begins with one of `prefixes`. */
    std::vector<std::string> CallsStartingWith(const std::vector<std::string>& prefixes) const
    {
        std::vector<std::string> texts;
        for (const std::string& text : Calls())
            for (const std::string& prefix : prefixes)
                if (text.rfind(prefix, 0) == 0)
                {
                    texts.push_back(text);
                    break;
                }
        return texts;
    }

    /** How many times a call with exactly this text was made. */
    size_t Count(const std::string& text) const
    {
        size_t count = 0;
        for (const std::string& call : Calls())
            count += call == text ? 1 : 0;
        return count;
    }

    /** The thread of the first call with this text (default id when none). */
    std::thread::id ThreadOf(const std::string& text) const
    {
        std::lock_guard lock(mMutex);
        for (const Call& call : mCalls)
            if (call.mText == text)
                return call.mThread;
        return {};
    }

    void ClearCalls()
    {
        std::lock_guard lock(mMutex);
        mCalls.clear();
    }

    /** Runs `hook` inside every call whose text is `text` (after it was recorded). */
    void OnCall(const std::string& text, std::function<void(const std::string&)> hook)
    {
        std::lock_guard lock(mMutex);
        mHooks[text] = std::move(hook);
    }

    // ---- load flags ----------------------------------------------------------------------------

    bool IsRestoringHostState() const override { return mRestoring; }
    bool IsPresetLoadingFlag() const override { return mPresetLoading; }
    void SetPresetLoadingFlag(bool loading) override
    {
        mPresetLoading = loading;
        Note(std::string("SetPresetLoadingFlag(") + (loading ? "1" : "0") + ")");
    }
    void SetStepOneFlag(bool inStepOne) override { mStepOne = inStepOne; }
    bool IsBusy() override { return mBusy; }
    void MarkPresetLoaderThread(bool isLoaderThread) override { (void)isLoaderThread; }

    // ---- engine slots --------------------------------------------------------------------------

    bool UsesEngineSwaps() const override { return mUsesEngineSwaps; }
    int32_t GetSlotEngineState(uint32_t slot) override { return slot < 3 ? mEngineStates[slot].load() : 0; }
    void SetSlotEngineState(uint32_t slot, int32_t state) override
    {
        if (slot < 3)
            mEngineStates[slot] = state;
        Note("SetSlotEngineState(" + std::to_string(slot) + "," + std::to_string(state) + ")");
    }
    bool HasEngineSwapRequests() override { return mHasEngineSwapRequests; }
    void TakeProcessorFromSlot(uint32_t slot) override { Note("TakeProcessorFromSlot(" + std::to_string(slot) + ")"); }
    void StopEngineSwapTimer() override { Note("StopEngineSwapTimer"); }
    void ReturnEnginesToCache() override { Note("ReturnEnginesToCache"); }
    void SwapSlotEngine(uint32_t slot, int32_t instrumentId, bool async) override
    {
        Note("SwapSlotEngine(" + std::to_string(slot) + "," + std::to_string(instrumentId) + "," +
             std::to_string(async) + ")");
    }
    void SwapEngines(const std::array<int32_t, 3>& ids, bool async) override
    {
        Note("SwapEngines(" + std::to_string(ids[0]) + "," + std::to_string(ids[1]) + "," + std::to_string(ids[2]) +
             "," + std::to_string(async) + ")");
    }
    void SetSlotInstrument(uint32_t slot, int32_t instrumentId) override
    {
        Note("SetSlotInstrument(" + std::to_string(slot) + "," + std::to_string(instrumentId) + ")");
    }
    uint32_t GetSlotInstrumentId(uint32_t slot, bool pending) override
    {
        return slot < 3 ? (pending ? mPendingInstruments : mInstruments)[slot] : 0;
    }

    // ---- step two ------------------------------------------------------------------------------

    void LockProcessorSlot(bool lock, uint32_t slot) override
    {
        mSlotLocked = lock;
        Note("LockProcessorSlot(" + std::to_string(lock) + "," + std::to_string(slot) + ")");
    }
    void SyncPendingSlot(uint32_t slot) override { Note("SyncPendingSlot(" + std::to_string(slot) + ")"); }
    void ResetMacroAssignments() override { Note("ResetMacroAssignments"); }
    void OnSlotPresetLoaded(uint32_t slot, bool async) override
    {
        Note("OnSlotPresetLoaded(" + std::to_string(slot) + "," + std::to_string(async) + ")");
    }
    bool RunLoadTimeActions(uint32_t slot) override
    {
        Note("RunLoadTimeActions(" + std::to_string(slot) + ")");
        return mActionsChange;
    }
    bool BindSlotParameters(uint32_t slot) override
    {
        Note("BindSlotParameters(" + std::to_string(slot) + ")");
        return true;
    }
    bool LoadSlotMappings(int32_t slot, uint32_t paramId, int32_t flag) override
    {
        Note("LoadSlotMappings(" + std::to_string(slot) + "," + std::to_string(paramId) + "," + std::to_string(flag) +
             ")");
        return true;
    }
    void CompleteSlotLoad(uint32_t slot, int32_t mode) override
    {
        Note("CompleteSlotLoad(" + std::to_string(slot) + "," + std::to_string(mode) + ")");
    }
    void NotifyHardwareOutput() override { Note("NotifyHardwareOutput"); }
    bool RestartComponent(int32_t flags) override
    {
        Note("RestartComponent(" + std::to_string(flags) + ")");
        return true;
    }

    // ---- parameters ----------------------------------------------------------------------------

    std::optional<uint32_t> FindInternalParamId(const std::string& roleName, int32_t part) override
    {
        std::lock_guard lock(mMutex);
        const auto found = mInternalIds.find({ roleName, part });
        if (found == mInternalIds.end())
            return std::nullopt;
        return found->second;
    }
    std::optional<uint32_t> FindReservedHostParamId(int32_t role, int32_t part) override
    {
        std::lock_guard lock(mMutex);
        const auto found = mReservedIds.find({ role, part });
        if (found == mReservedIds.end())
            return std::nullopt;
        return found->second;
    }
    bool SetParamFloatThreadSafe(uint32_t id, float value) override
    {
        {
            std::lock_guard lock(mMutex);
            mParamValues[id] = value;
        }
        Note("SetParam(" + std::to_string(id) + "," + std::to_string(value) + ")");
        return true;
    }
    std::optional<float> GetParamFloatValue(uint32_t id) override
    {
        std::lock_guard lock(mMutex);
        const auto found = mParamValues.find(id);
        if (found == mParamValues.end())
            return std::nullopt;
        return found->second;
    }
    int32_t GetParamItemCount(uint32_t id) override
    {
        std::lock_guard lock(mMutex);
        const auto found = mItemCounts.find(id);
        return found == mItemCounts.end() ? 0 : found->second;
    }
    const ParameterDescriptors* GetInstrumentDescriptors(uint32_t instrumentId) override
    {
        const auto found = mDescriptorSets.find(instrumentId);
        return found == mDescriptorSets.end() ? nullptr : found->second;
    }
    const ParamDescriptor& GetDefaultDescriptor() override { return mDefaultDescriptor; }
    bool IsParameterFileParsed(int32_t instrumentId) override { return instrumentId == 25; }
    bool KeepsHostPresetSingle(const ParamDescriptor& descriptor) override
    {
        return descriptor.mName == mExemptParamName;
    }

    // ---- neighbours ----------------------------------------------------------------------------

    void SelectBrowserPart(int32_t part) override { Note("SelectBrowserPart(" + std::to_string(part) + ")"); }
    void SetMappingCurrentPart(int32_t part) override { Note("SetMappingCurrentPart(" + std::to_string(part) + ")"); }
    bool RemapMacro(int32_t part, int32_t macroIndex) override
    {
        Note("RemapMacro(" + std::to_string(part) + "," + std::to_string(macroIndex) + ")");
        return part == mRemapSucceedsOnPart;
    }
    void SnapshotPartPreset(int32_t part) override { Note("SnapshotPartPreset(" + std::to_string(part) + ")"); }
    void RecordPresetLoadUndo() override { Note("RecordPresetLoadUndo"); }

    // ---- test state ----------------------------------------------------------------------------

    /** Adds an internal parameter of a role for a part; its id. */
    uint32_t AddInternalParam(const std::string& roleName, int32_t part, uint32_t id)
    {
        std::lock_guard lock(mMutex);
        mInternalIds[{ roleName, part }] = id;
        return id;
    }

    float ValueOf(uint32_t id) { return GetParamFloatValue(id).value_or(-1.0f); }

    std::atomic<bool> mRestoring { false };
    std::atomic<bool> mPresetLoading { false };
    std::atomic<bool> mStepOne { false };
    std::atomic<bool> mBusy { false };
    std::atomic<bool> mSlotLocked { false };
    std::atomic<bool> mActionsChange { false };
    std::atomic<bool> mUsesEngineSwaps { false };
    std::atomic<bool> mHasEngineSwapRequests { false };
    std::array<std::atomic<int32_t>, 3> mEngineStates {};
    std::array<uint32_t, 3> mInstruments { 25, 0, 0 };
    std::array<uint32_t, 3> mPendingInstruments { 25, 0, 0 };
    std::map<uint32_t, const ParameterDescriptors*> mDescriptorSets;
    ParamDescriptor mDefaultDescriptor;
    std::string mExemptParamName;
    int32_t mRemapSucceedsOnPart = -1;
    std::map<std::pair<int32_t, int32_t>, uint32_t> mReservedIds;
    std::map<uint32_t, int32_t> mItemCounts;

private:
    mutable std::mutex mMutex;
    std::vector<Call> mCalls;
    std::map<std::string, std::function<void(const std::string&)>> mHooks;
    std::map<std::pair<std::string, int32_t>, uint32_t> mInternalIds;
    std::map<uint32_t, float> mParamValues;
};

/** A browser controller that notes its load notifications into a fake controller's record. */
class RecordingBrowser : public JuceHalvornLib::IPresetBrowserController
{
public:
    RecordingBrowser(FakePresetManagerController& controller, std::string databasePath)
        : mController(controller), mDatabasePath(std::move(databasePath))
    {
    }
    std::string GetDatabaseFilePath() const override { return mDatabasePath; }
    int64_t AddPresetToDatabase(const JuceHalvornLib::PresetDataId&, const std::string&, uint64_t, bool) override
    {
        return 1;
    }
    bool PresetExists(const JuceHalvornLib::PresetDataId&, bool) override { return false; }
    std::string GetPresetFilePathFromDatabase(const JuceHalvornLib::PresetDataId&, bool) override { return {}; }
    bool PresetNameExists(const std::string&) override { return false; }
    bool BankExists(const std::string&) override { return false; }
    void UpdateSmartFilledControllers(bool) override {}
    void filterPresetList(bool, bool) override {}
    std::optional<std::string> GetCurrentResultPath() override { return std::nullopt; }
    void SelectPart(int part) override { mController.Note("Browser.SelectPart(" + std::to_string(part) + ")"); }
    void OnNewCurrentPreset(const JuceHalvornLib::PresetData& preset) override
    {
        mController.Note("Browser.OnNewCurrentPreset(" + preset.id.name + ")");
    }
    void OnPresetLoadEnded(bool partLoad) override
    {
        mController.Note("Browser.OnPresetLoadEnded(" + std::to_string(partLoad) + ")");
    }
    void OnPresetLoadResult(int resultCode) override
    {
        mController.Note("Browser.OnPresetLoadResult(" + std::to_string(resultCode) + ")");
    }

private:
    FakePresetManagerController& mController;
    std::string mDatabasePath;
};

} // namespace Halvorn::WrapperLib::Testing
