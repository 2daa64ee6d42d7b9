// BaseController's members for host state save and restore (implemented in BaseControllerState.cpp).
// Kept apart so that the controller's header stays readable: this file is included once, inside
// the class body in BaseController.h, which includes the headers these declarations need.

public:
    /**
     * Writes the host state chunk (one preset archive of the current sound with the reserved
     * entries) at the stream's position, in one write. The record is built on the message thread
     * (handed there and waited for, bounded, from another thread), so it never mixes two loads.
     * kResultFalse when it could not be built or fewer bytes were written. Any thread.
     */
    Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) override;
    /**
     * Reads a host state into a record of its own and hands it to the message thread, which keeps
     * it as the stored state record and applies it (at once when called there, or without a
     * message loop). No stream or nothing to read: kResultOk, nothing applied; unreadable:
     * kResultFalse, the running state kept. Any thread.
     */
    Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
    /**
     * Only under the "VST3-AU Wrapper" in host kind 15 is the stream read, into the component
     * state record that the next setState merges; elsewhere kResultOk and the stream ignored. Any thread.
     */
    Steinberg::tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) override;
    /** Reads a host state into `out` (see HostStateStream::ReadHostState). Any thread. */
    Steinberg::tresult readState(Steinberg::IBStream* state, JuceHalvornLib::PresetData& out);
    /**
     * Applies a record that came from a host state (or the default preset): consumes the reserved
     * entries it handles, then loads it through the preset manager synchronously. Whether it was
     * loaded (false without a preset manager). Without a browser controller the browser's entries
     * are left unapplied (logged). Message thread.
     */
    virtual bool setStateFromPresetData(JuceHalvornLib::PresetData& record, bool consumeReservedEntries);
    /** Selects the "MIDI Controller" item named by a saved controller name. Message thread. */
    void SetMidiControllerFromName(const std::string& name) override;
    /** A copy of the stored state record. Any thread. */
    JuceHalvornLib::PresetData GetHostStatePresetData();
    /** The current MIDI configuration as configuration XML text. Message thread. */
    std::string GetCurrentMidiConfigText();
    /** Makes the configuration in `text` the current one, marked as restored from a host state; false when none. */
    bool RestoreMidiConfig(const std::string& text);
    /** Whether the current MIDI configuration came from a host state. Message thread. */
    bool IsMidiConfigFromHostState() const { return mMidiConfigFromHostState; }

    // IControllerMessageTarget: the host-state message (kind 2). Message thread.
    void ApplyStoredHostState() override;
    const ParamValue* GetMidiControllerNameValue() override;
    std::optional<std::string> GetStoredStateDataText(const std::string& key) override;
    void RestoreMidiConfigFromText(const std::string& text) override { RestoreMidiConfig(text); }
    std::string GetDefaultMidiConfigName() override { return mLegacyDefaultConfig.mName; }
    void SetCurrentMidiConfigName(const std::string& name) override;

protected:
    /** Called at the end of every successful setState; nothing here. */
    virtual void OnHostStateRead() {}
    /** The record getState writes. Message thread. */
    JuceHalvornLib::PresetData BuildStateRecord();
    /** Applies the host changes still waiting for the message thread, so that a state holds them. Message thread. */
    void ApplyPendingHostChangesForState();
    /** Makes `record` the stored state record and applies it, on the message thread. Any thread. */
    void DeliverHostState(JuceHalvornLib::PresetData&& record);

    /** Guards the two records below, which the host's threads and the message thread share. */
    std::mutex mHostStateMutex;
    JuceHalvornLib::PresetData mHostStatePresetData;
    JuceHalvornLib::PresetData mComponentStatePresetData;
    /** The last record getState wrote: what it saves when the message thread cannot build one in time. */
    std::optional<JuceHalvornLib::PresetData> mLastBuiltStateRecord;
    /** The host-visible values as the last restore left them. Message thread. */
    std::vector<float> mValuesAfterLastRestore;
    /** Every host-visible value of slot 0, in container order. Message thread. */
    std::vector<float> HostVisibleValues();
    std::atomic<int32_t> mSetStateCounter { 0 };
    bool mMidiConfigFromHostState = false;

public:
