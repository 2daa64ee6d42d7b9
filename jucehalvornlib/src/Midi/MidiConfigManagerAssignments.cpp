// Assignments, learn, flag setters, configuration selection and the controller model table of
// MidiConfigManager. Everything here runs on the message thread.
#include "Midi/MidiConfigManager.h"

#include "LogMacros.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string_view>

namespace Halvorn::JuceHalvornLib
{

namespace
{
/** The controller models a configuration may be chosen for, by model index. */
constexpr std::array<std::string_view, 16> kControllerModels = {
    "Generic MIDI Controller",
    "Generic 9 Knobs",
    "Generic 9 Knobs + 9 Faders",
    "Vireo",
    "Garrow VST",
    "Tastra mk3",
    "Tastra mkII",
    "Tastra",
    "Tastra Essential mk3",
    "Tastra Essential",
    "Petrel 3",
    "Petrel mkII",
    "Petrel",
    "Dunlin",
    "Factory",
    "Brindle",
};

/** The factory configuration each controller family starts with, by family. */
constexpr std::array<std::string_view, 3> kFamilyDefaultConfigs = { "Generic", "Petrel 3", "Tastra" };

/** Reports a programming error in the "internal" category without letting it escape to the host. */
void ReportAssertion(int line)
{
    try
    {
        LogDetail::AssertFailed("internal", "false", __FILE__, line, "");
    }
    catch (const std::logic_error&)
    {
        // The log may be set to raise assertions; the caller answers "no change" instead.
    }
}
} // namespace

void MidiConfigManager::SetMidiCCRelative(bool relative, int32_t cc, int32_t channel, bool fallback)
{
    MidiAssignmentConfig& config = GetCurrentMidiConfig(fallback);
    if (MidiAssignmentConfig::IsValidControl(cc, channel))
    {
        const auto found = config.mCCAssignments.find(MidiAssignmentConfig::GetControllerIndex(cc, channel));
        if (found != config.mCCAssignments.end())
            found->second.mRelative = relative ? 1 : 0;
    }
    MarkCurrentMidiConfigModified(fallback);
    MarkAssignmentsChanged();
    ForEachListener([&](IListener& listener) { listener.OnMidiRelativeChanged(cc, fallback); });
}

void MidiConfigManager::SetMidiCCRange(int32_t cc, int32_t channel, bool fallback, float min, float max)
{
    GetCurrentMidiConfig(fallback).SetRange(cc, channel, min, max);
    MarkCurrentMidiConfigModified(fallback);
    MarkAssignmentsChanged();
    ForEachListener([&](IListener& listener) { listener.OnMidiRangeChanged(cc, channel, fallback, min, max); });
}

bool MidiConfigManager::SetMidiCCEditable(bool value, int32_t cc, int32_t channel, bool fallback)
{
    if (!MidiAssignmentConfig::IsValidControl(cc, channel))
        return false;
    MidiAssignmentConfig& config = GetCurrentMidiConfig(fallback);
    const auto found = config.mCCAssignments.find(MidiAssignmentConfig::GetControllerIndex(cc, channel));
    if (found == config.mCCAssignments.end())
        return false;
    found->second.mEditable = value;
    MarkAssignmentsChanged();
    return true;
}

void MidiConfigManager::SetMidiRPNEditable(bool value, int32_t number, int32_t channel, bool nrpn, bool fallback)
{
    MidiAssignmentConfig& config = GetCurrentMidiConfig(fallback);
    auto& map = nrpn ? config.mNRPNAssignments : config.mRPNAssignments;
    const auto found = map.find(MidiAssignmentConfig::GetRpnKey(number, channel));
    if (found == map.end())
        return;
    found->second.mEditable = value;
    MarkAssignmentsChanged();
}

void MidiConfigManager::SetMidiCCNonExclusive(bool value, int32_t cc, int32_t channel, bool fallback)
{
    if (!MidiAssignmentConfig::IsValidControl(cc, channel))
        return;
    MidiAssignmentConfig& config = GetCurrentMidiConfig(fallback);
    const auto found = config.mCCAssignments.find(MidiAssignmentConfig::GetControllerIndex(cc, channel));
    if (found == config.mCCAssignments.end())
        return;
    found->second.mNonExclusive = value;
    MarkAssignmentsChanged();
}

void MidiConfigManager::SetMidiRPNNonExclusive(bool value, int32_t number, int32_t channel, bool nrpn, bool fallback)
{
    MidiAssignmentConfig& config = GetCurrentMidiConfig(fallback);
    auto& map = nrpn ? config.mNRPNAssignments : config.mRPNAssignments;
    const auto found = map.find(MidiAssignmentConfig::GetRpnKey(number, channel));
    if (found == map.end())
        return;
    found->second.mNonExclusive = value;
    MarkAssignmentsChanged();
}

bool MidiConfigManager::SetMIDICCAssigned(int32_t paramId, int32_t cc, int32_t channel, bool fallback,
                                          bool /*notifyHost*/)
{
    CLog::GetInstance()->LogIfEnabled("midi", CLog::kInfo, "MidiConfigManager::SetMIDICCAssigned [CC ", cc, ",Ch",
                                      channel, "]");
    MidiAssignmentConfig& config = GetCurrentMidiConfig(fallback);
    if (cc == -1)
    {
        const std::vector<MidiControllerRef> controls = config.GetControllersOfParam(uint32_t(paramId), false);
        if (controls.empty())
            return false;
        const std::vector<MidiControllerRef> kept = config.GetControllersOfParam(uint32_t(paramId), true);
        for (const MidiControllerRef& control : controls)
        {
            const bool nonExclusive = std::any_of(kept.begin(), kept.end(),
                                                  [&](const MidiControllerRef& k)
                                                  { return k.mNumber == control.mNumber && k.mChannel == control.mChannel; });
            if (nonExclusive)
                continue;
            config.UnassignController(control.mNumber, control.mChannel);
            MarkCurrentMidiConfigModified(fallback);
            ResetTakeoverState(control.mNumber, control.mChannel);
            MarkAssignmentsChanged();
            NotifyMidiAssignmentChanged(-1, control.mNumber, control.mChannel, fallback, 0.0f, 0.0f);
        }
        return true;
    }
    // A channel outside 0..15 would index no slot either: refused the same way as a bad control.
    if (!MidiAssignmentConfig::IsValidControl(cc, channel))
    {
        ReportAssertion(__LINE__);
        return false;
    }
    config.AssignController(cc, channel, uint32_t(paramId), false, false);
    MarkCurrentMidiConfigModified(fallback);
    ResetTakeoverState(cc, channel);
    MarkAssignmentsChanged();
    NotifyMidiAssignmentChanged(paramId, cc, channel, fallback, 0.0f, 1.0f);
    return true;
}

void MidiConfigManager::NotifyMidiConfigChanged()
{
    ForEachListener([](IListener& listener) { listener.OnMidiConfigChanged(); });
}

void MidiConfigManager::NotifyMidiAssignmentChanged(int32_t paramId, int32_t cc, int32_t channel, bool fallback,
                                                    float min, float max)
{
    ForEachListener([&](IListener& listener)
                    { listener.OnMidiAssignmentChanged(paramId, cc, channel, fallback, min, max); });
}

void MidiConfigManager::MarkCurrentMidiConfigModified(bool fallback)
{
    if (fallback)
    {
        mCurrentFallbackMidiConfig.mModified = true;
        return;
    }
    if (!mCurrentMidiConfig.mModified && mCurrentMidiConfig.mFactory)
    {
        // The maker's configuration stays as shipped: edits go to a user copy with a free name.
        // The numbering goes on past 99 rather than reuse a name that exists, which would let
        // the copy overwrite the user's configuration of that name when it is stored.
        const std::string base = mCurrentMidiConfigName;
        std::string candidate = base.substr(0, MidiAssignmentConfig::kMaxNameLength);
        for (int32_t i = 1; HasMidiConfig({ candidate, false }); ++i)
        {
            std::string suffix = "_"; // appended, not "_" + text: GCC 12 warns falsely on that form
            suffix += std::to_string(i);
            candidate = base.substr(0, MidiAssignmentConfig::kMaxNameLength - suffix.size()) + suffix;
        }
        mCurrentMidiConfigName = candidate;
        mCurrentMidiConfig.SetName(candidate);
        mCurrentMidiConfig.mFactory = false;
        MarkAssignmentsChanged();
    }
    mCurrentMidiConfig.mModified = true;
}

int32_t MidiConfigManager::GetAssignedParameter(int32_t cc, int32_t channel, bool fallback) const
{
    if (!MidiAssignmentConfig::IsValidControl(cc, channel))
        return -1;
    const MidiAssignmentConfig& config = fallback ? mCurrentFallbackMidiConfig : mCurrentMidiConfig;
    const auto found = config.mCCAssignments.find(MidiAssignmentConfig::GetControllerIndex(cc, channel));
    return found == config.mCCAssignments.end() ? -1 : found->second.mParamId;
}

std::vector<MidiControllerRef> MidiConfigManager::GetControllersOfParam(bool fallback, uint32_t paramId) const
{
    return (fallback ? mCurrentFallbackMidiConfig : mCurrentMidiConfig).GetControllersOfParam(paramId, false);
}

const MidiRPNAssignment* MidiConfigManager::FindRpnAssignment(bool nrpn, int32_t number, int32_t channel,
                                                              bool fallback) const
{
    const MidiAssignmentConfig& config = fallback ? mCurrentFallbackMidiConfig : mCurrentMidiConfig;
    const auto& map = nrpn ? config.mNRPNAssignments : config.mRPNAssignments;
    const auto found = map.find(MidiAssignmentConfig::GetRpnKey(number, channel));
    return found == map.end() ? nullptr : &found->second;
}

void MidiConfigManager::SetCCTakeoverOnAllChannels(int32_t mode, int32_t cc)
{
    if (!MidiAssignmentConfig::IsValidControl(cc, 0))
        return;
    for (int32_t channel = 0; channel < MidiAssignmentConfig::kNbChannels; ++channel)
    {
        const auto found = mCurrentMidiConfig.mCCAssignments.find(MidiAssignmentConfig::GetControllerIndex(cc, channel));
        if (found != mCurrentMidiConfig.mCCAssignments.end())
            found->second.mTakeover = mode;
    }
    MarkAssignmentsChanged();
}

void MidiConfigManager::SetCurrentMidiConfigName(const MidiConfigKey& key)
{
    if (key.mName != mCurrentMidiConfigName)
        ResetTakeoverStates();
    mCurrentMidiConfigName = key.mName;
    CLog::GetInstance()->LogIfEnabled("midi", CLog::kNotice, "SetCurrentMidiConfigName ", key.mName);
    const int32_t index = FindMidiConfigIndex(key, mMidiConfigs);
    if (index >= 0)
        mCurrentMidiConfig = mMidiConfigs[size_t(index)];
    else if (!mMidiConfigs.empty())
        mCurrentMidiConfig = mMidiConfigs.front();
    MarkAssignmentsChanged();
}

bool MidiConfigManager::HasMidiConfig(const MidiConfigKey& key)
{
    return FindMidiConfigIndex(key, mMidiConfigs) >= 0;
}

void MidiConfigManager::SelectMidiConfigForController(const std::string& name)
{
    const std::string& chosen = mControllerDefaultConfigs[size_t(GetControllerModelIndex(name))];
    if (!chosen.empty())
        SetCurrentMidiConfigName({ chosen, false });
    else
        SetCurrentMidiConfigName({ std::string(kFamilyDefaultConfigs[size_t(GetControllerFamily(name))]), true });
    NotifyMidiConfigChanged();
}

int32_t MidiConfigManager::GetControllerModelIndex(const std::string& name)
{
    for (size_t i = 0; i < kControllerModels.size(); ++i)
        if (name == kControllerModels[i])
            return int32_t(i);
    if (!name.empty())
        CLog::GetInstance()->LogIfEnabled("midi", CLog::kError, "Unknown midi controller name required ", name);
    return 0;
}

int32_t MidiConfigManager::GetControllerFamily(const std::string& name)
{
    if (name.find("Generic") != std::string::npos)
        return 0;
    if (name.find("Petrel 3") != std::string::npos)
        return 1;
    if (name.find("Tastra") != std::string::npos)
        return 2;
    return 0;
}

bool MidiConfigManager::IsGenericControllerLayout(const std::string& name)
{
    return name == "Generic MIDI Controller" || name == "Generic 9 Knobs" || name == "Generic 9 Knobs + 9 Faders";
}

} // namespace Halvorn::JuceHalvornLib
