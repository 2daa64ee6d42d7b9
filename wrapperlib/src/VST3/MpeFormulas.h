#pragma once

#include <cstddef>
#include <cstdint>

namespace Halvorn::WrapperLib
{

class ParamValue;

/**
 * The controller's cached MPE settings, as the MIDI mapping reads them. Defaults: off, global
 * channel 0, slide controller 74, 15 note (member) channels. Message thread.
 */
struct MpeSettings
{
    bool mEnabled = false;
    /** The MPE global channel, 0-based: 0 (lower zone) or 15 (upper zone). */
    int32_t mGlobalChannel = 0;
    /** The controller number that carries the slide dimension, 0..119. */
    int32_t mSlideController = 74;
    /** How many member channels carry notes, 1..15. */
    int32_t mNoteChannelCount = 15;

    bool operator==(const MpeSettings&) const = default;
};

/**
 * The ids of slot 0's MPE parameters ("MPE_Enabled", "MPE_GlobalChannel", "MPE_SlideCC",
 * "MPE_NoteChannelsNb" of the first reserved list); -1 for one the instrument does not define.
 */
struct MpeParamIds
{
    int32_t mEnabled = -1;
    int32_t mGlobalChannel = -1;
    int32_t mSlideController = -1;
    int32_t mNoteChannelCount = -1;
};

/**
 * The formulas from a parameter's normalised value to a cached setting. NaN counts as 0 and values
 * outside 0..1 as the nearer bound, so no conversion of an unrepresentable float happens. Pure: any thread.
 */
namespace MpeFormulas
{
/** MPE on when the value is at least 0.5. */
bool EnabledFromValue(float value);
/** Global channel 0 when the value is at most 0.5, else 15. */
int32_t GlobalChannelFromValue(float value);
/** clamp(int(value * 120), 0, 119). */
int32_t SlideControllerFromValue(float value);
/** clamp(int(value * 15) + 1, 1, 15). */
int32_t NoteChannelCountFromValue(float value);
/**
 * The selected item of the "MIDI Channel" parameter: max(0, min(items - 1, int(items * value)));
 * 0 for an empty item list.
 */
int32_t MidiChannelItemFromValue(float value, size_t itemCount);
} // namespace MpeFormulas

/**
 * Refreshes `settings` when `id` is one of the MPE parameters in `ids` (the first matching row in the
 * order enabled, global channel, slide controller, note channels). `value` is the parameter's value,
 * or null when no parameter holds the id (read as -1.0). A data value reads as 0 for the enabled,
 * global-channel and note-channel rows (ParamValue::GetFloat logs it) and as -1.0 for the slide
 * controller. Answers true only when the cached setting changed; another id changes nothing and
 * answers false. Message thread.
 */
bool UpdateMpeSettings(MpeSettings& settings, const MpeParamIds& ids, uint32_t id, const ParamValue* value);

} // namespace Halvorn::WrapperLib
