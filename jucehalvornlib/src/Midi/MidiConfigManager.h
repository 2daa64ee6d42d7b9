#pragma once

#include "Midi/MidiAssignmentConfig.h"

#include <array>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace Halvorn::JuceHalvornLib
{

/** Identifies a configuration in a list: a factory and a user configuration may share a name. */
struct MidiConfigKey
{
    std::string mName;
    bool mFactory = false;
};

/** What one control remembers between values for takeover; {-1, -1, 0} when reset. */
struct MidiTakeoverState
{
    float mLastControl = -1.0f;
    float mLastParam = -1.0f;
    int32_t mHooked = 0;
};

/**
 * The MIDI-learn state of a plug-in: the main list of configurations (factory and user ones) with
 * the working copy of the current one, the list of hardware-controller configurations with the
 * working copy of the current fallback one, the takeover memories of every control (two banks:
 * bank 0 for conversions on the message thread, bank 1 for those on the audio thread) and the
 * listeners of assignment changes.
 *
 * The controller holds it as a base sub-object, so it lives exactly as long as the controller.
 * Message thread, except the reads the audio thread makes of the working copies and of bank 1;
 * the manager holds no lock.
 */
class MidiConfigManager
{
public:
    /** Follows configuration and assignment changes. Listeners remove themselves before they go. */
    class IListener
    {
    public:
        virtual ~IListener() = default;
        virtual void OnMidiConfigChanged() = 0;
        virtual void OnParamSelectedForAssignment(int32_t paramId, bool fallback) = 0;
        virtual void OnMidiAssignmentChanged(int32_t paramId, int32_t cc, int32_t channel, bool fallback, float min,
                                             float max) = 0;
        virtual void OnMidiRangeChanged(int32_t cc, int32_t channel, bool fallback, float min, float max) = 0;
        virtual void OnMidiRelativeChanged(int32_t cc, bool fallback) = 0;
        virtual void OnFallbackMidiConfigChanged() = 0;
    };

    using ConfigList = std::vector<MidiAssignmentConfig>;

    /** Number of takeover banks and of records per bank. */
    static constexpr size_t kTakeoverBankCount = 2;
    static constexpr size_t kTakeoverStateCount = MidiAssignmentConfig::kNbAssignableControllers;

    /** Every list, text and map empty, flags false, numbers 0, every takeover record reset. */
    MidiConfigManager();
    virtual ~MidiConfigManager();

    MidiConfigManager(const MidiConfigManager&) = delete;
    MidiConfigManager& operator=(const MidiConfigManager&) = delete;

    /**
     * Puts a copy of `config` into the main list (`fallbackList` false) or the fallback list, in
     * place of the entry with the same key or at the end; `config`'s modified flag is cleared
     * first. Message thread.
     */
    virtual void StoreMidiConfig(const MidiConfigKey& key, MidiAssignmentConfig& config, bool fallbackList);

    /** The working copy of the current (false) or current fallback (true) configuration. Message thread. */
    virtual MidiAssignmentConfig& GetCurrentMidiConfig(bool fallback);

    /** The name of the current configuration. Message thread. */
    virtual const std::string& GetCurrentMidiConfigName();

    /**
     * Selects the hardware-controller configuration `name` (a factory entry of the fallback list).
     * Switching to another name resets every takeover record and first writes the working copy
     * back into the list, so that edits to a fallback configuration survive a switch. The outcome
     * is logged ("midi", notice). An unknown name leaves no fallback configuration: the name
     * becomes empty and the working copy empty. Message thread.
     */
    virtual void SetCurrentFallbackMidiConfigName(const std::string& name);

    /** A copy of the current fallback configuration's name (empty when none). Message thread. */
    virtual std::string GetCurrentFallbackMidiConfigName();

    /** Whether the fallback list holds the factory configuration `name`. Message thread. */
    virtual bool HasFallbackMidiConfig(const std::string& name);

    /** Index of the first entry of `list` matching the key (name and factory flag), -1 when none. */
    virtual int32_t FindMidiConfigIndex(const MidiConfigKey& key, const ConfigList& list);

    /** Clears `config`'s modified flag, then overwrites the entry of `list` with `key`, or appends a copy. */
    virtual void AddOrReplaceMidiConfig(const MidiConfigKey& key, MidiAssignmentConfig& config, ConfigList& list);

    /** Resets every record of both takeover banks to {-1, -1, 0}. Message thread. */
    void ResetTakeoverStates();

    /** A takeover record: bank 0 or 1, index from MidiAssignmentConfig::GetControllerIndex. */
    const MidiTakeoverState& GetTakeoverState(size_t bank, size_t index) const { return mTakeoverStates[bank][index]; }

    /** Registers or removes a listener (not owned). Message thread. */
    void AddListener(IListener* listener) { mListeners.insert(listener); }
    void RemoveListener(IListener* listener) { mListeners.erase(listener); }

protected:
    /** Never filled: what a lookup of an absent configuration answers. */
    MidiAssignmentConfig mEmptyConfig;
    std::string mCurrentMidiConfigName;
    ConfigList mMidiConfigs;
    MidiAssignmentConfig mCurrentMidiConfig;
    MidiAssignmentConfig mCurrentFallbackMidiConfig;
    std::string mCurrentFallbackMidiConfigName;
    ConfigList mFallbackMidiConfigs;
    /** Once set, the current configuration decides every control it binds before the fallback one. */
    bool mUserConfigFirst = false;
    /** Per controller layout (model index 0..15), the user configuration chosen as its default. */
    std::array<std::string, 16> mControllerDefaultConfigs;
    /** The configuration an older file named as the default. */
    MidiConfigKey mLegacyDefaultConfig;
    int32_t mGlobalTakeoverMode = kMidiTakeoverNone;
    bool mPlaying = false;
    std::array<std::array<MidiTakeoverState, kTakeoverStateCount>, kTakeoverBankCount> mTakeoverStates;
    std::unordered_set<IListener*> mListeners;
};

} // namespace Halvorn::JuceHalvornLib
