#include "MidiAssignmentSnapshot.h"

#include <algorithm>
#include <cmath>

namespace Halvorn::WrapperLib
{

namespace
{
// One 64-bit word per entry: the target id in the low half, then the enabled bit, the two 7-bit
// range ends (the configurations store them as 7-bit values), the takeover mode and the relative flag.
constexpr uint64_t kEnabledBit = uint64_t(1) << 32;
constexpr int kMinShift = 33;
constexpr int kMaxShift = 40;
constexpr int kModeShift = 47;
constexpr uint64_t kRelativeBit = uint64_t(1) << 50;

uint64_t SevenBits(float normalised)
{
    const long steps = std::lround(std::clamp(normalised, 0.0f, 1.0f) * 127.0f);
    return static_cast<uint64_t>(steps) & 0x7F;
}
} // namespace

MidiAssignmentSnapshot::MidiAssignmentSnapshot(JuceHalvornLib::MidiConfigManager& state) : mState(state)
{
    for (std::atomic<uint64_t>& entry : mEntries)
        entry.store(0, std::memory_order_relaxed);
    mState.AddListener(this);
}

MidiAssignmentSnapshot::~MidiAssignmentSnapshot()
{
    mState.RemoveListener(this);
}

uint64_t MidiAssignmentSnapshot::Pack(const JuceHalvornLib::MidiCCAssignmentInfo& info)
{
    const bool enabled = info.mFound && info.mParamId != -1;
    if (!enabled)
        return 0;
    uint64_t word = static_cast<uint32_t>(info.mParamId);
    word |= kEnabledBit;
    word |= SevenBits(info.mMin) << kMinShift;
    word |= SevenBits(info.mMax) << kMaxShift;
    word |= (static_cast<uint64_t>(std::clamp(info.mTakeover, 0, 7)) & 0x7) << kModeShift;
    if (info.mRelative)
        word |= kRelativeBit;
    return word;
}

MidiAssignment MidiAssignmentSnapshot::Unpack(uint64_t word)
{
    MidiAssignment assignment;
    if ((word & kEnabledBit) == 0)
        return assignment;
    assignment.mTargetId = static_cast<int32_t>(static_cast<uint32_t>(word & 0xFFFFFFFFu));
    assignment.mEnabled = true;
    assignment.mMin = static_cast<float>((word >> kMinShift) & 0x7F) / 127.0f;
    assignment.mMax = static_cast<float>((word >> kMaxShift) & 0x7F) / 127.0f;
    assignment.mTakeoverMode = static_cast<int32_t>((word >> kModeShift) & 0x7);
    assignment.mRelative = (word & kRelativeBit) != 0;
    return assignment;
}

void MidiAssignmentSnapshot::Rebuild()
{
    // Read the counter first: a change made while resolving shows as a new generation next time.
    mBuiltGeneration = mState.GetAssignmentsGeneration();
    for (uint32_t channel = 0; channel < kChannels; ++channel)
    {
        for (uint32_t controller = 0; controller < kControllers; ++controller)
        {
            const JuceHalvornLib::MidiCCAssignmentInfo info = mState.ResolveCCAssignment(
                static_cast<int32_t>(controller), static_cast<int32_t>(channel), true);
            mEntries[channel * kControllers + controller].store(Pack(info), std::memory_order_release);
        }
    }
}

bool MidiAssignmentSnapshot::RefreshIfChanged()
{
    if (mState.GetAssignmentsGeneration() == mBuiltGeneration)
        return false;
    Rebuild();
    return true;
}

MidiAssignment MidiAssignmentSnapshot::GetAssignment(uint32_t controller, uint32_t channel) const
{
    if (controller >= kControllers || channel >= kChannels)
        return {};
    return Unpack(mEntries[channel * kControllers + controller].load(std::memory_order_acquire));
}

bool MidiAssignmentSnapshot::ApplyTakeover(uint32_t controller, uint32_t channel, int32_t mode, float& value,
                                           float /*raw*/, float current)
{
    if (controller >= kControllers || channel >= kChannels)
        return false;
    float toSet = current;
    const bool applied = mState.ApplyTakeover(1, static_cast<int32_t>(controller), static_cast<int32_t>(channel),
                                              mode, toSet, value);
    value = toSet;
    return applied;
}

} // namespace Halvorn::WrapperLib
