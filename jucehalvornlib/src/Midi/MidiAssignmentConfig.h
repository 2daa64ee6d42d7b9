#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Halvorn::JuceHalvornLib
{

/** How a control that disagrees with its parameter takes the parameter over (the file words in comments). */
enum MidiTakeoverMode : int32_t
{
    kMidiTakeoverNone = 0,           // "none": the parameter follows at once
    kMidiTakeoverHook = 1,           // "hook": waits until the control crosses the value
    kMidiTakeoverScale = 2,          // "scale": moves towards the control until they meet
    kMidiTakeoverLegacyRelative = 3, // "legacy_relative": relative values as offsets around 64/127
    kMidiTakeoverKnob = 4,           // "knob": as none; told to the hardware display
    kMidiTakeoverGlobal = 5,         // "global": the manager-wide mode applies
};

/** One control change's binding to a parameter. */
struct MidiCCAssignment
{
    int32_t mParamId = -1; // -1: no parameter
    int32_t mRelative = 0;
    uint8_t mMin = 0; // 7-bit range ends
    uint8_t mMax = 127;
    int32_t mTakeover = kMidiTakeoverNone;
    bool mIgnore = false;
    bool mEditable = false;
    bool mOnlyIfChanged = false;
    bool mNonExclusive = false;
};

/** One RPN's or NRPN's binding to a parameter. */
struct MidiRPNAssignment
{
    bool mSendRpnByAction = false;
    int32_t mParamId = -1; // -1: no parameter
    uint16_t mMin = 0;     // 14-bit range ends
    uint16_t mMax = 16383;
    bool mEditable = false;
    bool mNonExclusive = false;
};

/** The answer of a control-change lookup (a plain value record). */
struct MidiCCAssignmentInfo
{
    int32_t mParamId = 0; // -1 when the control is present without a parameter; 0 when not found
    bool mFound = false;
    float mMin = 0.0f; // stored 7-bit minimum / 127
    float mMax = 1.0f;
    int32_t mTakeover = kMidiTakeoverNone;
    bool mRelative = false;
    bool mIgnore = false;
    bool mOnlyIfChanged = false;
};

/** An entry of a configuration's parameter index: which control drives a parameter. */
struct MidiControllerRef
{
    int32_t mNumber = 0; // controller, RPN or NRPN number
    int32_t mChannel = 0;
    int32_t mKind = 0; // 0 control change, 1 RPN, 2 NRPN
};

/**
 * A MIDI configuration: a named set of bindings from controls to parameters. Control changes are
 * keyed by GetControllerIndex (channel x 130 + controller), RPNs and NRPNs by channel x 16,384 +
 * number; the parameter index maps a parameter id to its controls. Copied by value wherever it
 * moves between a list and a working copy.
 *
 * Not thread-safe: the owner (MidiConfigManager) decides who may touch it.
 */
class MidiAssignmentConfig
{
public:
    static constexpr int32_t kNbChannels = 16;
    /** Controllers 0..127, then 128 (channel aftertouch) and 129 (pitch bend). */
    static constexpr int32_t kNbControllersPerChannel = 130;
    static constexpr int32_t kNbAssignableControllers = kNbChannels * kNbControllersPerChannel;
    /** Longest name kept; a longer one is cut. */
    static constexpr size_t kMaxNameLength = 127;

    /** An empty configuration (maps empty, not modified, read-only, not a factory one). */
    MidiAssignmentConfig();

    /** Empties the name and the four maps; the flags keep their values. Owner's thread. */
    void Clear();

    /** Stores `name`, cut to kMaxNameLength characters. Owner's thread. */
    void SetName(const std::string& name);
    const std::string& GetName() const { return mName; }

    /**
     * The slot of a control change: channel x 130 + controller. A controller above 129, a channel
     * above 15 or a result outside 0..2079 is reported (category "internal", error, "assert fail  => "
     * and the condition) and raised as std::logic_error with the condition as its text, so that no
     * table is ever indexed with it. Any thread.
     */
    static int32_t GetControllerIndex(int32_t controller, int32_t channel);

    /** Whether (controller, channel) lies inside the control-change slots (no report). Any thread. */
    static bool IsValidControl(int32_t controller, int32_t channel);

    /** The key of an RPN or NRPN: channel x 16,384 + number. Any thread. */
    static int32_t GetRpnKey(int32_t number, int32_t channel);

    /**
     * Binds the control to `paramId`: the control's previous parameter is released, the
     * parameter's other controls lose it unless one side is non-exclusive, and the assignment gets
     * the full range with relative cleared. Takeover, editable and non-exclusive survive only on an
     * entry that outlives the release (editable, non-exclusive or ignored ones). Owner's thread.
     */
    void AssignController(int32_t controller, int32_t channel, uint32_t paramId, bool ignore, bool onlyIfChanged);

    /** Stores min and max (fractions, x 127, rounded half away from zero) of an existing assignment. */
    void SetRange(int32_t controller, int32_t channel, float min, float max);

    /**
     * Releases the control's parameter: an ignored entry stays untouched, an editable or
     * non-exclusive one stays with no parameter, any other is erased; the parameter index follows.
     */
    void UnassignController(int32_t controller, int32_t channel);

    /** The same for an RPN (nrpn false) or NRPN, without the ignore rule. */
    void UnassignRPN(int32_t number, int32_t channel, bool nrpn);

    /**
     * Takes `paramId` away from its controls other than (number, channel, kind) unless the control
     * about to be bound or the other one is non-exclusive. Kind: 0 control change, 1 RPN, 2 NRPN.
     */
    void RemoveOtherAssignmentsOfParam(uint32_t paramId, int32_t number, int32_t channel, int32_t kind);

    /** The assignment of a control as a lookup record; all zero but max 1.0 when there is none. */
    MidiCCAssignmentInfo LookupCCAssignment(int32_t controller, int32_t channel) const;

    /**
     * The control-change controls (kind 0) of a parameter, in index order; with `onlyNonExclusive`
     * only those whose assignment exists and is non-exclusive.
     */
    std::vector<MidiControllerRef> GetControllersOfParam(uint32_t paramId, bool onlyNonExclusive) const;

    std::unordered_map<int32_t, MidiCCAssignment> mCCAssignments;
    std::unordered_map<int32_t, MidiRPNAssignment> mRPNAssignments;
    std::unordered_map<int32_t, MidiRPNAssignment> mNRPNAssignments;
    std::unordered_multimap<uint32_t, MidiControllerRef> mParamIndex;
    bool mModified = false;
    bool mReadOnly = true;
    bool mFactory = false;

private:
    std::string mName;
};

} // namespace Halvorn::JuceHalvornLib
