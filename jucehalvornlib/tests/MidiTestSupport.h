#pragma once

#include "Midi/MidiConfigManager.h"

#include <array>
#include <string>
#include <vector>

namespace Halvorn::Testing
{

/** Gives the MIDI tests the configuration manager's protected state. */
class OpenMidiManager : public JuceHalvornLib::MidiConfigManager
{
public:
    using MidiConfigManager::ForEachListener;
    using MidiConfigManager::mControllerDefaultConfigs;
    using MidiConfigManager::mCurrentMidiConfig;
    using MidiConfigManager::mCurrentMidiConfigName;
    using MidiConfigManager::mMidiConfigs;
    using MidiConfigManager::mTakeoverStates;

    /** Puts `config` into the main list and makes it current. */
    void UseConfig(JuceHalvornLib::MidiAssignmentConfig config)
    {
        const std::string name = config.GetName();
        const bool factory = config.mFactory;
        StoreMidiConfig({ name, factory }, config, false);
        SetCurrentMidiConfigName({ name, factory });
    }

    /** Puts `config` (made a factory one) into the fallback list and selects it. */
    void UseFallback(JuceHalvornLib::MidiAssignmentConfig config)
    {
        config.mFactory = true;
        const std::string name = config.GetName();
        StoreMidiConfig({ name, true }, config, true);
        SetCurrentFallbackMidiConfigName(name);
    }
};

/** Writes down every notification as a line of text. */
class RecordingMidiListener : public JuceHalvornLib::MidiConfigManager::IListener
{
public:
    void OnMidiConfigChanged() override { mCalls.push_back("config"); }
    void OnParamSelectedForAssignment(int32_t paramId, bool fallback) override
    {
        mCalls.push_back("selected " + std::to_string(paramId) + Side(fallback));
    }
    void OnMidiAssignmentChanged(int32_t paramId, int32_t cc, int32_t channel, bool fallback, float min,
                                 float max) override
    {
        mCalls.push_back("assignment " + std::to_string(paramId) + " cc" + std::to_string(cc) + "/" +
                         std::to_string(channel) + Side(fallback) + " " + Number(min) + ".." + Number(max));
    }
    void OnMidiRangeChanged(int32_t cc, int32_t channel, bool fallback, float min, float max) override
    {
        mCalls.push_back("range cc" + std::to_string(cc) + "/" + std::to_string(channel) + Side(fallback) + " " +
                         Number(min) + ".." + Number(max));
    }
    void OnMidiRelativeChanged(int32_t cc, bool fallback) override
    {
        mCalls.push_back("relative cc" + std::to_string(cc) + Side(fallback));
    }
    void OnFallbackMidiConfigChanged() override { mCalls.push_back("fallback"); }

    std::vector<std::string> mCalls;

private:
    static std::string Side(bool fallback) { return fallback ? " fallback" : " current"; }
    static std::string Number(float value)
    {
        std::string text = std::to_string(value);
        text.erase(text.find_last_not_of('0') + 1);
        if (!text.empty() && text.back() == '.')
            text.pop_back();
        return text;
    }
};

/** A named user configuration, editable, with the given assignments made by AssignController. */
inline JuceHalvornLib::MidiAssignmentConfig MakeMidiConfig(const std::string& name, bool factory,
                                                           const std::vector<std::array<int32_t, 3>>& ccChannelParam)
{
    JuceHalvornLib::MidiAssignmentConfig config;
    config.SetName(name);
    config.mFactory = factory;
    config.mReadOnly = false;
    for (const auto& [cc, channel, paramId] : ccChannelParam)
        config.AssignController(cc, channel, uint32_t(paramId), false, false);
    return config;
}

} // namespace Halvorn::Testing
