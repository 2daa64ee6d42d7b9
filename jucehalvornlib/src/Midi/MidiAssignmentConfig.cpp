#include "Midi/MidiAssignmentConfig.h"

#include "LogMacros.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Halvorn::JuceHalvornLib
{

namespace
{
/** Reports a failed index check and raises it, whatever the log's own assertion setting says. */
[[noreturn]] void FailIndexCheck(const char* condition, int line, const char* detail)
{
    LogDetail::AssertFailed("internal", condition, __FILE__, line, detail);
    throw std::logic_error(condition);
}

constexpr int64_t kRpnNumbersPerChannel = 16384;

/** A fraction 0..1 as a 7-bit range end, rounded half away from zero; anything else is clamped. */
uint8_t ToRangeByte(float fraction)
{
    if (!(fraction > 0.0f)) // also NaN
        return 0;
    return static_cast<uint8_t>(std::min(127.0f, std::round(std::min(fraction, 1.0f) * 127.0f)));
}

/** Erases the first index entry of `paramId` of `kind` whose slot key equals `key`. */
void EraseIndexEntry(std::unordered_multimap<uint32_t, MidiControllerRef>& index, uint32_t paramId, int32_t kind,
                     int64_t key, int64_t perChannel)
{
    auto [first, last] = index.equal_range(paramId);
    for (auto it = first; it != last; ++it)
    {
        const MidiControllerRef& ref = it->second;
        if (ref.mKind == kind && int64_t(ref.mChannel) * perChannel + ref.mNumber == key)
        {
            index.erase(it);
            return;
        }
    }
}
} // namespace

MidiAssignmentConfig::MidiAssignmentConfig()
{
    // Few collisions matter more than memory here: lookups happen for every incoming control.
    mCCAssignments.max_load_factor(1.0f);
    mRPNAssignments.max_load_factor(1.0f);
    mNRPNAssignments.max_load_factor(1.0f);
    mParamIndex.max_load_factor(1.0f);
    Clear();
}

void MidiAssignmentConfig::Clear()
{
    mName.clear();
    mCCAssignments.clear();
    mRPNAssignments.clear();
    mNRPNAssignments.clear();
    mParamIndex.clear();
}

void MidiAssignmentConfig::SetName(const std::string& name)
{
    mName = name.substr(0, kMaxNameLength);
}

int32_t MidiAssignmentConfig::GetControllerIndex(int32_t controller, int32_t channel)
{
    const int32_t inMidiCC = controller;
    if (!(inMidiCC < MidiAssignmentConfig::kNbControllersPerChannel))
        FailIndexCheck("inMidiCC < MidiAssignmentConfig::kNbControllersPerChannel", __LINE__, "out of range CC");
    if (!(channel < MidiAssignmentConfig::kNbChannels))
        FailIndexCheck("channel < MidiAssignmentConfig::kNbChannels", __LINE__, "out of range channel");
    const int64_t wide = int64_t(channel) * kNbControllersPerChannel + inMidiCC;
    const int32_t result = (wide < 0 || wide >= kNbAssignableControllers) ? -1 : int32_t(wide);
    if (!(result >= 0 && result < MidiAssignmentConfig::kNbAssignableControllers))
        FailIndexCheck("result >= 0 && result<MidiAssignmentConfig::kNbAssignableControllers", __LINE__,
                       "out of range controller index");
    return result;
}

bool MidiAssignmentConfig::IsValidControl(int32_t controller, int32_t channel)
{
    return controller >= 0 && controller < kNbControllersPerChannel && channel >= 0 && channel < kNbChannels;
}

int32_t MidiAssignmentConfig::GetRpnKey(int32_t number, int32_t channel)
{
    // Files may carry channel -1 (a negative key); the arithmetic is done wide so that nothing overflows.
    const int64_t key = int64_t(channel) * kRpnNumbersPerChannel + number;
    return int32_t(std::clamp<int64_t>(key, INT32_MIN, INT32_MAX));
}

void MidiAssignmentConfig::UnassignController(int32_t controller, int32_t channel)
{
    if (!IsValidControl(controller, channel))
        return;
    const int32_t key = GetControllerIndex(controller, channel);
    const auto found = mCCAssignments.find(key);
    if (found == mCCAssignments.end() || found->second.mIgnore)
        return;
    const uint32_t paramId = static_cast<uint32_t>(found->second.mParamId);
    if (found->second.mEditable || found->second.mNonExclusive)
        found->second.mParamId = -1;
    else
        mCCAssignments.erase(found);
    EraseIndexEntry(mParamIndex, paramId, 0, key, kNbControllersPerChannel);
}

void MidiAssignmentConfig::UnassignRPN(int32_t number, int32_t channel, bool nrpn)
{
    auto& map = nrpn ? mNRPNAssignments : mRPNAssignments;
    const int32_t key = GetRpnKey(number, channel);
    const auto found = map.find(key);
    if (found == map.end())
        return;
    const uint32_t paramId = static_cast<uint32_t>(found->second.mParamId);
    if (found->second.mEditable || found->second.mNonExclusive)
        found->second.mParamId = -1;
    else
        map.erase(found);
    EraseIndexEntry(mParamIndex, paramId, nrpn ? 2 : 1, key, kRpnNumbersPerChannel);
}

void MidiAssignmentConfig::RemoveOtherAssignmentsOfParam(uint32_t paramId, int32_t number, int32_t channel,
                                                         int32_t kind)
{
    // Whether the assignment of a (number, channel, kind) exists and is non-exclusive.
    const auto isNonExclusive = [this](int32_t n, int32_t c, int32_t k, bool& exists)
    {
        exists = false;
        if (k == 0)
        {
            if (!IsValidControl(n, c))
                return false;
            const auto found = mCCAssignments.find(GetControllerIndex(n, c));
            exists = found != mCCAssignments.end();
            return exists && found->second.mNonExclusive;
        }
        const auto& map = k == 2 ? mNRPNAssignments : mRPNAssignments;
        const auto found = map.find(GetRpnKey(n, c));
        exists = found != map.end();
        return exists && found->second.mNonExclusive;
    };

    bool exists = false;
    const bool keepAll = isNonExclusive(number, channel, kind, exists);
    if (keepAll)
        return;

    // Unbinding edits the index, so walk a copy of the parameter's entries.
    std::vector<MidiControllerRef> refs;
    auto [first, last] = mParamIndex.equal_range(paramId);
    for (auto it = first; it != last; ++it)
        refs.push_back(it->second);

    for (const MidiControllerRef& ref : refs)
    {
        if (ref.mNumber == -1 || isNonExclusive(ref.mNumber, ref.mChannel, ref.mKind, exists))
            continue;
        // A control that meanwhile drives another parameter keeps it: only the stale entry goes.
        if (ref.mKind == 0)
        {
            EraseIndexEntry(mParamIndex, paramId, 0, int64_t(ref.mChannel) * kNbControllersPerChannel + ref.mNumber,
                            kNbControllersPerChannel);
            if (exists && mCCAssignments.at(GetControllerIndex(ref.mNumber, ref.mChannel)).mParamId == int32_t(paramId))
                UnassignController(ref.mNumber, ref.mChannel);
        }
        else
        {
            const int32_t key = GetRpnKey(ref.mNumber, ref.mChannel);
            EraseIndexEntry(mParamIndex, paramId, ref.mKind, key, kRpnNumbersPerChannel);
            const auto& map = ref.mKind == 2 ? mNRPNAssignments : mRPNAssignments;
            if (exists && map.at(key).mParamId == int32_t(paramId))
                UnassignRPN(ref.mNumber, ref.mChannel, ref.mKind == 2);
        }
    }
}

void MidiAssignmentConfig::AssignController(int32_t controller, int32_t channel, uint32_t paramId, bool ignore,
                                            bool onlyIfChanged)
{
    const int32_t key = GetControllerIndex(controller, channel);
    UnassignController(controller, channel);

    // An ignored entry outlives the release with its parameter; that parameter must not keep
    // pointing at this control once it drives another one, or unassigning it later would wipe
    // the new binding.
    const auto kept = mCCAssignments.find(key);
    if (kept != mCCAssignments.end() && kept->second.mParamId != int32_t(paramId))
        EraseIndexEntry(mParamIndex, static_cast<uint32_t>(kept->second.mParamId), 0, key, kNbControllersPerChannel);

    RemoveOtherAssignmentsOfParam(paramId, controller, channel, 0);
    mParamIndex.insert({ paramId, MidiControllerRef { controller, channel, 0 } });

    MidiCCAssignment& assignment = mCCAssignments[key];
    assignment.mParamId = int32_t(paramId);
    assignment.mRelative = 0;
    assignment.mMin = 0;
    assignment.mMax = 127;
    assignment.mIgnore = ignore;
    assignment.mOnlyIfChanged = onlyIfChanged;
}

void MidiAssignmentConfig::SetRange(int32_t controller, int32_t channel, float min, float max)
{
    if (!IsValidControl(controller, channel))
        return;
    const auto found = mCCAssignments.find(GetControllerIndex(controller, channel));
    if (found == mCCAssignments.end())
        return;
    found->second.mMin = ToRangeByte(min);
    found->second.mMax = ToRangeByte(max);
}

MidiCCAssignmentInfo MidiAssignmentConfig::LookupCCAssignment(int32_t controller, int32_t channel) const
{
    MidiCCAssignmentInfo info;
    if (!IsValidControl(controller, channel))
        return info;
    const auto found = mCCAssignments.find(GetControllerIndex(controller, channel));
    if (found == mCCAssignments.end())
        return info;
    const MidiCCAssignment& assignment = found->second;
    info.mParamId = assignment.mParamId;
    info.mFound = true;
    info.mMin = float(assignment.mMin) / 127.0f;
    info.mMax = float(assignment.mMax) / 127.0f;
    info.mTakeover = assignment.mTakeover;
    info.mRelative = assignment.mRelative != 0;
    info.mIgnore = assignment.mIgnore;
    info.mOnlyIfChanged = assignment.mOnlyIfChanged;
    return info;
}

std::vector<MidiControllerRef> MidiAssignmentConfig::GetControllersOfParam(uint32_t paramId,
                                                                           bool onlyNonExclusive) const
{
    std::vector<MidiControllerRef> controls;
    auto [first, last] = mParamIndex.equal_range(paramId);
    for (auto it = first; it != last; ++it)
    {
        const MidiControllerRef& ref = it->second;
        if (ref.mKind != 0)
            continue;
        if (onlyNonExclusive)
        {
            if (!IsValidControl(ref.mNumber, ref.mChannel))
                continue;
            const auto found = mCCAssignments.find(GetControllerIndex(ref.mNumber, ref.mChannel));
            if (found == mCCAssignments.end() || !found->second.mNonExclusive)
                continue;
        }
        controls.push_back(ref);
    }
    return controls;
}

} // namespace Halvorn::JuceHalvornLib
