#pragma once

#include "Midi/MidiAssignmentConfig.h"

#include <array>
#include <atomic>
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
 * Message thread, except ApplyTakeover on bank 1 and the generation counter. The audio thread
 * never reads the maps directly: it works from a snapshot rebuilt whenever GetAssignmentsGeneration
 * changes. The manager holds no lock.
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
    /** The bank the audio thread converts with; only that thread writes its records. */
    static constexpr size_t kAudioTakeoverBank = 1;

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
     * becomes empty and the working copy empty. A switch to another name is told to the listeners
     * (OnFallbackMidiConfigChanged); the same name again only reloads the working copy. Message thread.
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

    // ---- Assignments, learn and takeover (MidiConfigManagerAssignments.cpp) -------------------
    // "fallback" chooses the configuration: true = the current fallback one, false = the current one.

    /** Stores the relative flag of an existing assignment; always marks modified and tells the listeners. */
    virtual void SetMidiCCRelative(bool relative, int32_t cc, int32_t channel, bool fallback);
    /** Stores the range (x 127, rounded half away from zero) of an existing assignment; always marks and tells. */
    virtual void SetMidiCCRange(int32_t cc, int32_t channel, bool fallback, float min, float max);
    /** Stores the editable flag of an existing assignment; whether it exists. Neither marks nor tells. */
    virtual bool SetMidiCCEditable(bool value, int32_t cc, int32_t channel, bool fallback);
    virtual void SetMidiRPNEditable(bool value, int32_t number, int32_t channel, bool nrpn, bool fallback);
    virtual void SetMidiCCNonExclusive(bool value, int32_t cc, int32_t channel, bool fallback);
    virtual void SetMidiRPNNonExclusive(bool value, int32_t number, int32_t channel, bool nrpn, bool fallback);
    /**
     * Assigns control (cc 0..129, channel 0..15) to `paramId`, or with cc -1 removes the
     * parameter's exclusive controls. True when something changed. `notifyHost` is for overrides.
     */
    virtual bool SetMIDICCAssigned(int32_t paramId, int32_t cc, int32_t channel, bool fallback, bool notifyHost);
    /** Calls OnMidiConfigChanged on every listener. */
    virtual void NotifyMidiConfigChanged();
    /** Calls OnMidiAssignmentChanged on every listener. */
    virtual void NotifyMidiAssignmentChanged(int32_t paramId, int32_t cc, int32_t channel, bool fallback, float min,
                                             float max);

    /**
     * Which assignment a control resolves to, current against fallback configuration; a takeover
     * of none in the current configuration reads as the global mode. A control outside the slots
     * answers "not found". Message thread (the maps are not safe to read while they are edited);
     * allocates nothing.
     */
    MidiCCAssignmentInfo ResolveCCAssignment(int32_t cc, int32_t channel, bool allowFallback) const;
    /**
     * The takeover step: `paramValue` in = the parameter's value, out = the value to set;
     * `controlValue` the (scaled) control value. True when applied. Bank 0: message thread,
     * bank 1: audio thread (each thread writes only its own bank; no lock, no allocation, no log).
     * A bank, control or channel out of range answers false and changes nothing.
     */
    bool ApplyTakeover(size_t bank, int32_t cc, int32_t channel, int32_t mode, float& paramValue, float controlValue);
    /** Resets the takeover record of one control in both banks. Message thread. */
    void ResetTakeoverState(int32_t cc, int32_t channel);
    /**
     * Marks the chosen configuration modified; a read-only (factory) current configuration first
     * becomes an editable user copy named after it with "_" and the first free number below 100.
     */
    void MarkCurrentMidiConfigModified(bool fallback);
    /** The parameter assigned to (cc, channel) in the chosen configuration, -1 when none. */
    int32_t GetAssignedParameter(int32_t cc, int32_t channel, bool fallback) const;
    /** The control-change controls (kind 0) of a parameter in the chosen configuration. */
    std::vector<MidiControllerRef> GetControllersOfParam(bool fallback, uint32_t paramId) const;
    /** The RPN (nrpn false) or NRPN assignment of channel x 16,384 + number; null when none. */
    const MidiRPNAssignment* FindRpnAssignment(bool nrpn, int32_t number, int32_t channel, bool fallback) const;
    /** Writes `mode` into the assignments of `cc` on every channel of the current configuration. */
    void SetCCTakeoverOnAllChannels(int32_t mode, int32_t cc);
    /** The manager-wide takeover mode (none, hook or scale; others are not stored). Any thread. */
    void SetGlobalTakeoverMode(int32_t mode);
    int32_t GetGlobalTakeoverMode() const { return mGlobalTakeoverMode.load(); }
    /** Once set, the current configuration decides every control it binds before the fallback one. */
    void SetUserConfigFirst(bool first)
    {
        mUserConfigFirst = first;
        MarkAssignmentsChanged();
    }
    /** Counts every change of any assignment or configuration selection (for snapshots). Any thread. */
    uint64_t GetAssignmentsGeneration() const { return mAssignmentsGeneration.load(); }

    /**
     * Makes the configuration of `key` in the main list current (a copy becomes the working copy).
     * The name is stored as asked even when the key is absent: then the list's first entry is
     * copied, or nothing when the list is empty. A different name resets every takeover record.
     * Logged ("midi", notice). Message thread.
     */
    void SetCurrentMidiConfigName(const MidiConfigKey& key);
    /** Whether the main list holds the configuration of `key`. Message thread. */
    bool HasMidiConfig(const MidiConfigKey& key);
    /**
     * Selects the configuration for a connected controller model: the user configuration chosen
     * as that model's default, else the factory configuration of its family ("Generic",
     * "Petrel 3" or "Tastra"); then tells the listeners. Message thread.
     */
    void SelectMidiConfigForController(const std::string& name);

    /** The controller model table row of a name (0 for others; a non-empty unknown name is logged). */
    static int32_t GetControllerModelIndex(const std::string& name);
    /** 0 "Generic", 1 "Petrel 3", 2 "Tastra" (by containment), else 0. */
    static int32_t GetControllerFamily(const std::string& name);
    /** True for the three generic layouts. */
    static bool IsGenericControllerLayout(const std::string& name);

    /** Resets every record of both takeover banks to {-1, -1, 0}. Message thread. */
    void ResetTakeoverStates();

    /** A takeover record: bank 0 or 1, index from MidiAssignmentConfig::GetControllerIndex. */
    /** A copy of one record (a reset the audio bank has not applied yet reads as reset). Owner thread of the bank. */
    MidiTakeoverState GetTakeoverState(size_t bank, size_t index) const
    {
        if (bank == kAudioTakeoverBank && mAudioResetPending[index].load(std::memory_order_acquire) != 0)
            return MidiTakeoverState {};
        return mTakeoverStates[bank][index];
    }

    /** Registers or removes a listener (not owned). Message thread. */
    void AddListener(IListener* listener) { mListeners.insert(listener); }
    void RemoveListener(IListener* listener) { mListeners.erase(listener); }

protected:
    /**
     * Raises the assignments generation. Every edit of a working copy, and every switch of the
     * current or fallback configuration, made outside this class's operations must call it, so
     * that snapshots kept for the audio thread are rebuilt. Message thread.
     */
    void MarkAssignmentsChanged() { mAssignmentsGeneration.fetch_add(1); }
    /** Calls `call` on every listener; a listener may remove itself meanwhile. */
    template <typename Call>
    void ForEachListener(const Call& call)
    {
        const std::vector<IListener*> listeners(mListeners.begin(), mListeners.end());
        for (IListener* listener : listeners)
            if (mListeners.count(listener) != 0)
                call(*listener);
    }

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
    std::atomic<int32_t> mGlobalTakeoverMode { kMidiTakeoverNone };
    /** Raised by every assignment or selection change; read by whoever keeps a snapshot. */
    std::atomic<uint64_t> mAssignmentsGeneration { 0 };
    bool mPlaying = false;
    std::array<std::array<MidiTakeoverState, kTakeoverStateCount>, kTakeoverBankCount> mTakeoverStates;
    /**
     * Resets of the audio bank asked for by the message thread: the audio thread applies each one
     * the next time it uses the record, so that only it ever writes that bank.
     */
    std::array<std::atomic<uint8_t>, kTakeoverStateCount> mAudioResetPending {};
    std::unordered_set<IListener*> mListeners;
};

} // namespace Halvorn::JuceHalvornLib
