#pragma once

#include "Params/ParameterDescriptors.h"
#include "Preset/PresetData.h"

#include <cstdint>
#include <string>

namespace Halvorn::WrapperLib
{

/**
 * The instrument's hook for rewriting the values of a preset part saved by an older version of the
 * instrument before they are applied. This instrument has nothing to rewrite: the base answers
 * false (no change). An instrument that needs a conversion derives from it.
 *
 * Threads: called by the parameter wrapper on the thread that performs the load.
 */
class VersionnedPresetConverter
{
public:
    /** What a conversion works on. */
    struct Context
    {
        /** The descriptors of the instrument being converted (null when it has none). */
        const ParameterDescriptors* mDescriptors = nullptr;
        /** The key prefix of the part's values in the record ("_Slot1_"...; empty for slot 0). */
        std::string mSlotPrefix;
        uint32_t mSlot = 0;
        /** The preset being converted. */
        JuceHalvornLib::PresetData* mPreset = nullptr;
        /** The header of that part: the preset's own for slot 0, else its child slot - 1 (null when missing). */
        JuceHalvornLib::PresetDataId* mPartId = nullptr;
        /** The descriptor table the caller works with. */
        const ParameterDescriptors* mDescriptorTable = nullptr;
    };

    virtual ~VersionnedPresetConverter() = default;

    /** Rewrites the part's values; whether anything changed. This instrument: false. Loading thread. */
    virtual bool Convert(Context& context);
};

/**
 * Builds the conversion context of part `slot` of `preset` (descriptors of `instrumentId`, the
 * part's key prefix, header and `descriptorTable`) and returns `converter`'s answer. Loading thread.
 */
bool RunVersionnedPresetConverter(VersionnedPresetConverter& converter, JuceHalvornLib::PresetData& preset,
                                  uint32_t slot, const ParameterDescriptors* descriptorTable, int32_t instrumentId);

} // namespace Halvorn::WrapperLib
