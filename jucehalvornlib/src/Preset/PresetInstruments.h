#pragma once

#include <cstdint>
#include <string>

namespace Halvorn::JuceHalvornLib
{

/**
 * What the preset code knows of the instruments whose presets hold parts: the two-part keyboard
 * instrument's catalogue row, which rows store their presets as two-part records, and how the
 * hardware mappings of the second part are numbered. Constants: any thread.
 */

/** The catalogue row of the two-part keyboard instrument. */
inline constexpr int32_t kCorribInstrument = 60;

/** Whether presets of `instrumentId` are two-part records (rows 1, 50 and 60). */
constexpr bool IsCorrib(int32_t instrumentId)
{
    return instrumentId == 1 || instrumentId == 50 || instrumentId == kCorribInstrument;
}

/** The key prefix of the hardware-controller mappings a preset carries. */
inline const std::string kHardwareMappedPrefix = "__HW_Mapped__";

/** The second part's hardware mappings are numbered 20 above the first part's. */
inline constexpr int32_t kSlot2MappingOffset = 20;

} // namespace Halvorn::JuceHalvornLib
