#pragma once

#include <cstdint>

namespace Halvorn::WrapperLib
{

/**
 * How the preset side picks the parameters that a preset operation touches: a selection mask of
 * descriptor flag bits (only bits 0..18 count) and the change origin with which values are applied.
 * A descriptor is selected when its flags hold every bit of the mask; for listing parameters and for
 * applying values a non-empty mask also selects a descriptor that is reset on load. An empty mask
 * selects every parameter for listing and for filtering preset data, and none for applying values.
 * A small value type; pure functions, any thread.
 */
class PresetParamSelection
{
public:
    /** The flag bits that a mask may hold (0..18). */
    static constexpr uint64_t kMaskBits = 0x7FFFF;

    /** Empty mask, origin 4 (the state the preset manager creates its wrapper in). */
    PresetParamSelection() = default;
    PresetParamSelection(uint64_t mask, int32_t origin) : mMask(mask & kMaskBits), mOrigin(origin) {}

    /** Loading a preset while the plug-in controller applies the host state: (0x1, origin 1). */
    static PresetParamSelection ForHostStateLoad() { return { 0x1, 1 }; }
    /** Loading a preset otherwise: (0x2, origin 4). */
    static PresetParamSelection ForPresetLoad() { return { 0x2, 4 }; }
    /** Taking the current values as preset data (current preset, saving, exporting): (0x2, origin 4). */
    static PresetParamSelection ForTakingValues() { return { 0x2, 4 }; }
    /** Applying preset data to a slot through the plug-in controller: (0x2, origin 2). */
    static PresetParamSelection ForApplyThroughController() { return { 0x2, 2 }; }
    /** Listing a slot's MIDI-assignable parameters: (0x10000, origin 2). */
    static PresetParamSelection ForMidiAssignable() { return { 0x10000, 2 }; }

    uint64_t GetMask() const { return mMask; }
    int32_t GetOrigin() const { return mOrigin; }

    /** Whether a descriptor with `flags` is listed (and so has its value taken or listed). */
    bool SelectsForListing(uint64_t flags) const;
    /** Whether preset values are applied to a descriptor with `flags`. */
    bool SelectsForApplying(uint64_t flags) const;
    /** Whether a descriptor's value is kept when preset data is filtered (unselected values are removed). */
    bool KeepsInPresetData(uint64_t flags) const;

private:
    uint64_t mMask = 0;
    int32_t mOrigin = 4;
};

} // namespace Halvorn::WrapperLib
