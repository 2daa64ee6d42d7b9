#pragma once

#include "HalvornProcessor/IBridgeController.h"
#include "Midi/MidiConfigManager.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace Halvorn::WrapperLib
{

/**
 * The learned assignments as the audio thread reads them: one packed word per (controller 0..129,
 * channel 0..15), resolved on the message thread from the MIDI-learn state and published word by
 * word through atomics, so that a reader never locks, waits or allocates and never sees a torn
 * entry. Takeover on the audio side goes through the state's bank 1.
 *
 * It follows the state it is built on as a listener of its notices (any configuration or
 * assignment change rebuilds it) and by its change counter (RefreshIfChanged), which also catches
 * edits that were not announced.
 *
 * Rebuild, RefreshIfChanged and the listener calls: message thread. GetAssignment and
 * ApplyTakeover: the audio thread (any thread).
 */
class MidiAssignmentSnapshot final : public IMidiAssignmentManager, private JuceHalvornLib::MidiConfigManager::IListener
{
public:
    static constexpr uint32_t kChannels = 16;
    static constexpr uint32_t kControllers = 130;

    /** Registers with `state` (which must outlive this object); every entry starts unassigned. */
    explicit MidiAssignmentSnapshot(JuceHalvornLib::MidiConfigManager& state);
    ~MidiAssignmentSnapshot() override;

    MidiAssignmentSnapshot(const MidiAssignmentSnapshot&) = delete;
    MidiAssignmentSnapshot& operator=(const MidiAssignmentSnapshot&) = delete;

    /** Resolves every entry again and publishes it. Message thread. */
    void Rebuild();
    /** Rebuilds when the state's change counter moved since the last build; whether it did. Message thread. */
    bool RefreshIfChanged();

    /** The published assignment; an out-of-range key answers a disabled one. Any thread, lock-free. */
    MidiAssignment GetAssignment(uint32_t controller, uint32_t channel) const override;
    /**
     * The takeover of the state's audio bank: `value` in is the scaled control value, out the value
     * to set; `current` is the target's value. False when the point must be ignored or the key is
     * out of range. Audio thread.
     */
    bool ApplyTakeover(uint32_t controller, uint32_t channel, int32_t mode, float& value, float raw,
                       float current) override;

    /** The packed form of an assignment (exposed for tests of the packing). */
    static uint64_t Pack(const JuceHalvornLib::MidiCCAssignmentInfo& info);
    static MidiAssignment Unpack(uint64_t word);

private:
    void OnMidiConfigChanged() override { Rebuild(); }
    void OnParamSelectedForAssignment(int32_t, bool) override {}
    void OnMidiAssignmentChanged(int32_t, int32_t, int32_t, bool, float, float) override { Rebuild(); }
    void OnMidiRangeChanged(int32_t, int32_t, bool, float, float) override { Rebuild(); }
    void OnMidiRelativeChanged(int32_t, bool) override { Rebuild(); }
    void OnFallbackMidiConfigChanged() override { Rebuild(); }

    JuceHalvornLib::MidiConfigManager& mState;
    std::array<std::atomic<uint64_t>, kChannels * kControllers> mEntries;
    uint64_t mBuiltGeneration = 0;
};

} // namespace Halvorn::WrapperLib
