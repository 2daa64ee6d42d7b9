#pragma once

#include "Preset/IPresetManager.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace Halvorn::Testing
{

using JuceHalvornLib::IPresetBrowserController;
using JuceHalvornLib::IPresetManager;
using JuceHalvornLib::IPresetParamWrapper;
using JuceHalvornLib::PresetData;
using JuceHalvornLib::PresetDataId;
using JuceHalvornLib::PresetLoader;

/** Where fakes note that they were destroyed. */
using DestructionLog = std::shared_ptr<std::vector<std::string>>;

class FakeLoader : public PresetLoader
{
public:
    explicit FakeLoader(DestructionLog log = nullptr) : mLog(std::move(log)) {}
    ~FakeLoader() override
    {
        if (mLog)
            mLog->push_back("loader");
    }
    void Load(const PresetToLoadInfo& request) override { mRequests.push_back(request); }

    std::vector<PresetToLoadInfo> mRequests;
    DestructionLog mLog;
};

class FakeBrowserController : public IPresetBrowserController
{
public:
    FakeBrowserController(std::string databasePath, DestructionLog log = nullptr)
        : mDatabasePath(std::move(databasePath)), mLog(std::move(log))
    {
    }
    ~FakeBrowserController() override
    {
        if (mLog)
            mLog->push_back("browser");
    }
    std::string GetDatabaseFilePath() const override { return mDatabasePath; }
    int64_t AddPresetToDatabase(const PresetDataId&, const std::string&, uint64_t, bool) override { return 1; }
    bool PresetExists(const PresetDataId&, bool) override { return false; }
    std::string GetPresetFilePathFromDatabase(const PresetDataId&, bool) override { return {}; }
    bool PresetNameExists(const std::string&) override { return false; }
    bool BankExists(const std::string&) override { return false; }
    void UpdateSmartFilledControllers(bool) override {}
    void filterPresetList(bool, bool) override {}
    std::optional<std::string> GetCurrentResultPath() override { return std::nullopt; }
    void SelectPart(int) override {}
    void OnNewCurrentPreset(const PresetData&) override {}
    void OnPresetLoadEnded(bool) override {}
    void OnPresetLoadResult(int) override {}

    std::string mDatabasePath;
    DestructionLog mLog;
};

/**
 * A browser controller over a small in-memory database: preset rows (identity, file path) and
 * pack names, a current result entry, and a log of the calls that change or refresh something.
 */
class FakeDatabaseBrowser : public FakeBrowserController
{
public:
    struct Row
    {
        PresetDataId id;
        std::string path;
        bool hidden = false;
    };

    explicit FakeDatabaseBrowser(std::string databasePath) : FakeBrowserController(std::move(databasePath)) {}

    /** Adds a row (and its pack) without logging it as a call. */
    void AddRow(const std::string& name, const std::string& bank, int32_t instrumentId = 25, bool factory = false,
                std::string path = "/somewhere")
    {
        PresetDataId id;
        id.name = name;
        id.packName = bank;
        id.instrumentId = instrumentId;
        id.isFactory = factory;
        mRows.push_back({ id, std::move(path) });
        mPacks.insert(bank);
    }

    int64_t AddPresetToDatabase(const PresetDataId& id, const std::string& path, uint64_t time, bool own) override
    {
        mCalls.push_back("add " + id.packName + "/" + id.name + " " + path + " " + std::to_string(time) +
                         (own ? " own" : ""));
        mRows.push_back({ id, path });
        mPacks.insert(id.packName);
        return static_cast<int64_t>(mRows.size());
    }
    bool PresetExists(const PresetDataId& id, bool withFactoryFlag) override
    {
        for (const Row& row : mRows)
            if (!row.hidden && row.id.name == id.name && row.id.instrumentId == id.instrumentId &&
                row.id.packName == id.packName && (!withFactoryFlag || row.id.isFactory == id.isFactory))
                return true;
        return false;
    }
    bool PresetNameExists(const std::string& name) override
    {
        for (const Row& row : mRows)
            if (row.id.name == name && !row.path.empty())
                return true;
        return false;
    }
    bool BankExists(const std::string& name) override { return mPacks.count(name) != 0; }
    void UpdateSmartFilledControllers(bool reload) override
    {
        mCalls.push_back(std::string("smart ") + (reload ? "reload" : "keep"));
    }
    void filterPresetList(bool keepSelection, bool notify) override
    {
        mCalls.push_back(std::string("filter ") + (keepSelection ? "1" : "0") + (notify ? "1" : "0"));
    }
    std::optional<std::string> GetCurrentResultPath() override { return mCurrentResult; }

    std::vector<Row> mRows;
    std::set<std::string> mPacks;
    std::optional<std::string> mCurrentResult;
    std::vector<std::string> mCalls;
};

class FakeWrapper : public IPresetParamWrapper
{
public:
    explicit FakeWrapper(DestructionLog log = nullptr) : mLog(std::move(log)) {}
    ~FakeWrapper() override
    {
        if (mLog)
            mLog->push_back("wrapper");
    }
    void ClearParamFilter() override { mMode = "none"; }
    void SetStateLoadMode() override { mMode = "state"; }
    void SetPresetLoadMode() override { mMode = "preset load"; }
    void SetPresetSaveMode() override { mMode = "preset save"; }
    void SetPresetApplyMode() override { mMode = "preset apply"; }
    void SetMidiAssignableMode() override { mMode = "midi"; }
    void RemoveFilteredParams(PresetData&, uint32_t, int) override {}
    void ConvertParamFromOldVersion(PresetData&, uint32_t, int) override {}
    bool ConvertSlotFromOldVersion(PresetData&, uint32_t, int) override { return false; }
    void ApplyParamFromPreset(PresetData&, uint32_t, int) override {}
    void StoreParamInPreset(PresetData&, uint32_t, int) override {}
    std::string GetParamDisplayNameById(uint32_t id) override { return "Display " + std::to_string(id); }
    std::string GetParamNameById(uint32_t id) override { return "Name " + std::to_string(id); }
    uint32_t GetParamSingleId(uint32_t id) override { return id; }
    std::vector<uint32_t> GetParamIds(uint32_t slot, int target) override
    {
        return { slot * 1000000u, static_cast<uint32_t>(target), mMode == "midi" ? 7u : 1u };
    }
    bool ApplyPreset(PresetData& preset, uint32_t slot, int target) override
    {
        mApplied.push_back(preset.id.name + "/" + std::to_string(slot) + "/" + std::to_string(target));
        return true;
    }
    std::string GetInstrumentVersion(int32_t instrumentId) override
    {
        const auto found = mVersions.find(instrumentId);
        return found == mVersions.end() ? std::string() : found->second;
    }

    std::string mMode = "none";
    std::map<int32_t, std::string> mVersions = { { 25, "1.10.0" }, { 60, "5.2.0" } };
    std::vector<std::string> mApplied;
    DestructionLog mLog;
};

/** What one listener was told, in order. */
struct ToldEvent
{
    int kind = -1;
    std::string name;
    int part = 0;
    int child = 0;
    std::thread::id thread;
};

class RecordingListener : public IPresetManager::IListener
{
public:
    void OnPresetNotification() override { Note({ 2, "", 0, 0, std::this_thread::get_id() }); }
    void OnCurrentPresetChanged() override { Note({ 1, "", 0, 0, std::this_thread::get_id() }); }
    void OnPresetInfoChanged(const PresetDataId& id, int part, int child) override
    {
        Note({ 0, id.name, part, child, std::this_thread::get_id() });
    }

    std::vector<ToldEvent> Events() const
    {
        std::lock_guard lock(mMutex);
        return mEvents;
    }

    /** Called after each event, on the notifying thread. */
    std::function<void()> mAfterEvent;
    /** Shared log of which listener was told, in order. */
    std::vector<const RecordingListener*>* mOrder = nullptr;

private:
    void Note(ToldEvent event)
    {
        {
            std::lock_guard lock(mMutex);
            mEvents.push_back(std::move(event));
        }
        if (mOrder != nullptr)
            mOrder->push_back(this);
        if (mAfterEvent)
            mAfterEvent();
    }

    mutable std::mutex mMutex;
    std::vector<ToldEvent> mEvents;
};

} // namespace Halvorn::Testing
