// BaseController's members for MIDI mapping and learn (implemented in BaseControllerMidiMapping.cpp and
// BaseControllerMidiLearn.cpp).
// Kept apart so that the controller's header stays readable: this file is included once, inside
// the class body in BaseController.h, which includes the headers these declarations need.

public:
    /**
     * IMidiMapping: the parameter that stands for controller `number` (0..127, 128 channel
     * aftertouch, 129 pitch bend) on `channel` (0..15): an MPE parameter, a VST3 controller
     * parameter, or the controller-number parameter first + channel x 130 + number. kResultFalse
     * for a filtered channel, a channel above 15 or a number above 129. Host's main thread.
     */
    Steinberg::tresult PLUGIN_API getMidiControllerAssignment(Steinberg::int32 busIndex, Steinberg::int16 channel,
                                                              Steinberg::Vst::CtrlNumber number,
                                                              Steinberg::Vst::ParamID& tag) override;
    /**
     * A program change (a "VST_ProgramChange_<channel>" parameter) selects a program of the live
     * playlist; false when `id` is no program-change parameter or the channel is filtered out
     * (`channelFilter` 0: all, n: channel n only). Throws std::runtime_error when a preset manager
     * exists without its browser controller. Message thread.
     */
    bool HandleProgramChange(uint32_t id, int32_t channelFilter, float value);
    /**
     * The parameter and value of a complete RPN or NRPN message in the current configuration (key
     * channel x 16,384 + number; value / 16,383, at most 1); false when it is not assigned. Message thread.
     */
    virtual bool HandleRpnMessage(int32_t& id, ParamValue& value, const JuceHalvornLib::MidiRPNMessage& message);
    /**
     * The editor's click on a control while learning (see the source): selects the control for
     * learning, or with `remove` takes its assignment away; `switchLearnMode` switches learn mode
     * on (or off for a removal) first. Internal parameters are refused (logged). Message thread.
     */
    void SetLastSelectedParameterId(uint32_t id, bool remove, bool switchLearnMode);
    /** Selects no parameter for learning. Message thread. */
    void ClearSelectedParameterForAssignment();
    /** The parameter selected for learning, -1 when none (or when the stored value is unreadable). Message thread. */
    int32_t MIDICCAssignmentParamChanged();
    /**
     * A controller arrived while learning: the selected parameter takes it over (a parameter that
     * held it loses its assignment first). Nothing without a selection, with learn off, or when the
     * selection already has exactly this control. Message thread.
     */
    void OnMidiCCReceived(int32_t number, int32_t channel);
    /**
     * Makes the configuration editable, assigns (cc -1: removes the parameter's controls), writes
     * the MidiCCAssignment record into "ParamIdMidiAssignmentChanged" and, with `notifyHost`, asks
     * the host to read the MIDI mapping again (not under Ableton Live itself). False when the
     * configuration did not change; nothing is written then. Message thread.
     */
    bool SetMIDICCAssigned(int32_t paramId, int32_t cc, int32_t channel, bool fallback, bool notifyHost) override;
    /** These make the configuration editable before the configuration manager's own operation. Message thread. */
    void SetMidiCCRelative(bool relative, int32_t cc, int32_t channel, bool fallback) override;
    void SetMidiCCRange(int32_t cc, int32_t channel, bool fallback, float min, float max) override;
    bool SetMidiCCEditable(bool value, int32_t cc, int32_t channel, bool fallback) override;
    /** The listeners are told, then the hardware controller's feedback is refreshed. Message thread. */
    void NotifyMidiConfigChanged() override;
    void NotifyMidiAssignmentChanged(int32_t paramId, int32_t cc, int32_t channel, bool fallback, float min,
                                     float max) override;
    /** Whether a controller number may be learned: every one may. */
    bool IsMidiControllerAssignable(int32_t /*cc*/) const { return true; }
    /** The input channel filter of "MIDI Channel": 0 all channels, n channel n only. Message thread. */
    int32_t GetInputChannelFilter();
    /** Brings the audio side's copy of the assignments up to date when they changed. Message thread. */
    void RefreshMidiAssignmentSnapshot() { mMidiAssignmentSnapshot.RefreshIfChanged(); }

protected:
    /** The controller-number branch on the message thread (see the source). */
    Steinberg::tresult HandleControllerNumber(uint32_t tag, double value);
    /** The learned-controller steps of the controller-number branch. */
    Steinberg::tresult ApplyLearnedController(uint32_t tag, int32_t number, int32_t channel, double value);
    /** Bank select 0 (playlist) and 32 (song of the current playlist). */
    Steinberg::tresult HandleBankSelect(int32_t number, int32_t channel, double value);
    /** Host automation of `tag`: its learned controller-number parameters of the current configuration go back to -1. */
    void ResetControllersOfTag(uint32_t tag);
    /** The first controller-number parameter of slot 0's instrument; empty when it has none. */
    std::optional<uint32_t> GetFirstMidiHelperId() const;
    /** The controller's reaction to "MIDITakeOverMode" (the global takeover mode). Message thread. */
    void OnMidiSettingChanged(uint32_t id, const ParamValue& value);
    /** The id of a third-list reserved parameter of slot 0 (internal ids have bit 31 set); empty when absent. */
    std::optional<uint32_t> ThirdReservedId(uint32_t index) const;

    /** Assembles RPN and NRPN sequences across host calls. Message thread. */
    JuceHalvornLib::MidiRPN mMidiRpn;
    /** The audio side's copy of the learned assignments; registered as a listener of this state. */
    MidiAssignmentSnapshot mMidiAssignmentSnapshot { *this };
