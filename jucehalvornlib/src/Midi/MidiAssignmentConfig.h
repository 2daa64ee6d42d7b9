#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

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
