#include "Midi/MidiConfigManager.h"

#include "Log.h"

namespace Halvorn::JuceHalvornLib
{

MidiConfigManager::MidiConfigManager()
{
    mListeners.max_load_factor(1.0f);
    // No audio thread exists yet: both banks start reset, with nothing pending.
    for (auto& bank : mTakeoverStates)
        bank.fill(MidiTakeoverState {});
}

MidiConfigManager::~MidiConfigManager() = default;

void MidiConfigManager::StoreMidiConfig(const MidiConfigKey& key, MidiAssignmentConfig& config, bool fallbackList)
{
    AddOrReplaceMidiConfig(key, config, fallbackList ? mFallbackMidiConfigs : mMidiConfigs);
}

MidiAssignmentConfig& MidiConfigManager::GetCurrentMidiConfig(bool fallback)
{
    return fallback ? mCurrentFallbackMidiConfig : mCurrentMidiConfig;
}

const std::string& MidiConfigManager::GetCurrentMidiConfigName()
{
    return mCurrentMidiConfigName;
}

void MidiConfigManager::SetCurrentFallbackMidiConfigName(const std::string& name)
{
    const bool switching = name != mCurrentFallbackMidiConfigName;
    if (switching)
    {
        ResetTakeoverStates();
        const int32_t previous = FindMidiConfigIndex({ mCurrentFallbackMidiConfigName, true }, mFallbackMidiConfigs);
        if (previous >= 0)
            mFallbackMidiConfigs[size_t(previous)] = mCurrentFallbackMidiConfig;
    }
    CLog::GetInstance()->LogIfEnabled("midi", CLog::kNotice, "SetCurrentFallbackMidiConfigName ", name);
    const int32_t index = FindMidiConfigIndex({ name, true }, mFallbackMidiConfigs);
    if (index < 0)
    {
        mCurrentFallbackMidiConfigName.clear();
        mCurrentFallbackMidiConfig = mEmptyConfig;
    }
    else
    {
        mCurrentFallbackMidiConfigName = name;
        mCurrentFallbackMidiConfig = mFallbackMidiConfigs[size_t(index)];
    }
    MarkAssignmentsChanged();
    if (switching)
        ForEachListener([](IListener& listener) { listener.OnFallbackMidiConfigChanged(); });
}

std::string MidiConfigManager::GetCurrentFallbackMidiConfigName()
{
    return mCurrentFallbackMidiConfigName;
}

bool MidiConfigManager::HasFallbackMidiConfig(const std::string& name)
{
    return FindMidiConfigIndex({ name, true }, mFallbackMidiConfigs) >= 0;
}

int32_t MidiConfigManager::FindMidiConfigIndex(const MidiConfigKey& key, const ConfigList& list)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].GetName() == key.mName && list[i].mFactory == key.mFactory)
            return int32_t(i);
    return -1;
}

void MidiConfigManager::AddOrReplaceMidiConfig(const MidiConfigKey& key, MidiAssignmentConfig& config, ConfigList& list)
{
    config.mModified = false;
    const int32_t index = FindMidiConfigIndex(key, list);
    if (index < 0)
        list.push_back(config);
    else
        list[size_t(index)] = config;
}

void MidiConfigManager::ResetTakeoverStates()
{
    mTakeoverStates[0].fill(MidiTakeoverState {});
    // The audio bank is reset by its own thread, record by record, when it next uses one.
    for (std::atomic<uint8_t>& pending : mAudioResetPending)
        pending.store(1, std::memory_order_release);
}

} // namespace Halvorn::JuceHalvornLib
