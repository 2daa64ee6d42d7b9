#pragma once

#include "Params/BaseParameter.h"
#include "Params/IAsyncCaller.h"
#include "Params/IPresetBrowserLoader.h"
#include "Params/IPresetUndoManager.h"
#include "Params/IUndoParamController.h"
#include "Params/IUndoSystem.h"
#include "Params/PresetUndoSnapshot.h"

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Halvorn::WrapperLib::Testing
{

/** A steady clock that moves only when told. Starts well past the clock's epoch. */
struct ManualClock
{
    std::chrono::steady_clock::time_point mNow { std::chrono::seconds(1000) };

    void AdvanceMs(int64_t ms) { mNow += std::chrono::milliseconds(ms); }
    std::function<std::chrono::steady_clock::time_point()> AsFunction()
    {
        return [this]() { return mNow; };
    }
};

/** Queues the posted functions; the test runs them when it wants. */
class QueuedAsyncCaller : public IAsyncCaller
{
public:
    void CallAsync(std::function<void()> function) override { mQueue.push_back(std::move(function)); }

    /** Runs the functions queued so far (not those they queue themselves); their count. */
    size_t RunPending()
    {
        std::deque<std::function<void()>> batch;
        batch.swap(mQueue);
        for (auto& function : batch)
            function();
        return batch.size();
    }

    std::deque<std::function<void()>> mQueue;
};

/** Counts the history notifications. */
struct CountingUndoListener : IUndoSystem::Listener
{
    void OnUndoHistoryChanged() override { ++mCount; }
    int mCount = 0;
};

/** Parameters by id and a log of the calls the undo makes, as "begin 5 2", "set 5 2 0.25", "end 5 2", "modified". */
class FakeUndoController : public IUndoParamController
{
public:
    BaseParameter* GetParameterForUndo(uint32_t id) override
    {
        const auto found = mParams.find(id);
        return found != mParams.end() ? found->second : nullptr;
    }
    void BeginParamEdit(uint32_t id, int origin) override
    {
        mCalls.push_back("begin " + std::to_string(id) + " " + std::to_string(origin));
    }
    void SetParamValueFromSource(int origin, uint32_t id, ParamValue& value) override
    {
        mCalls.push_back("set " + std::to_string(id) + " " + std::to_string(origin) + " " +
                         (value.IsFloat() ? std::to_string(value.GetFloat()) : "data"));
        mValues[id] = value;
    }
    void EndParamEdit(uint32_t id, int origin) override
    {
        mCalls.push_back("end " + std::to_string(id) + " " + std::to_string(origin));
    }
    void MarkCurrentPresetModified() override { mCalls.push_back("modified"); }

    std::map<uint32_t, BaseParameter*> mParams;
    std::map<uint32_t, ParamValue> mValues;
    std::vector<std::string> mCalls;
};

/** Preset data that is only a name and part names. */
class NamedSnapshot : public PresetUndoSnapshot
{
public:
    explicit NamedSnapshot(std::string name, std::map<int, std::string> parts = {})
        : mName(std::move(name)), mParts(std::move(parts))
    {
    }
    std::string GetPresetName() const override { return mName; }
    std::string GetPartName(int part) const override
    {
        const auto found = mParts.find(part);
        return found != mParts.end() ? found->second : std::string();
    }
    std::string mName;
    std::map<int, std::string> mParts;
};

/** The preset browser: records the loads, may throw. */
class FakeBrowser : public IPresetBrowserLoader
{
public:
    explicit FakeBrowser(std::vector<std::string>& log) : mLog(log) {}
    void LoadPresetFromPath(int first, int second, const std::string& path, int kind, int flags) override
    {
        mLog.push_back("load " + std::to_string(first) + " " + std::to_string(second) + " " + path + " " +
                       std::to_string(kind) + " " + std::to_string(flags));
        if (mThrow)
            throw std::runtime_error("preset file unreadable");
    }
    std::vector<std::string>& mLog;
    bool mThrow = false;
};

/** The preset manager's undo services, logging each call in order. */
class FakePresetManager : public IPresetUndoManager
{
public:
    std::string WriteTemporaryPresetFile(const PresetUndoSnapshot& data) override
    {
        mLog.push_back("write " + data.GetPresetName());
        return "/presets/tmp/" + data.GetPresetName() + ".preset";
    }
    void RemoveTemporaryPresetFolder() override { mLog.push_back("remove tmp"); }
    void SetUndoLoad(bool undoLoad) override
    {
        mUndoLoad = undoLoad;
        mLog.push_back(undoLoad ? "undo-load on" : "undo-load off");
    }
    void MarkCurrentPresetModified() override { mLog.push_back("modified"); }
    IPresetBrowserLoader* GetPresetBrowserController() override { return mHasBrowser ? &mBrowser : nullptr; }

    std::vector<std::string> mLog;
    FakeBrowser mBrowser { mLog };
    bool mHasBrowser = true;
    bool mUndoLoad = false;
};

} // namespace Halvorn::WrapperLib::Testing
