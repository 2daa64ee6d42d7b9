#include "presetmanager/VersionnedPresetConverter.h"

#include "Params/InstrumentParamDescArray.h"
#include "Preset/PresetInstruments.h"
#include "Preset/PresetPartNaming.h"

namespace Halvorn::WrapperLib
{

bool VersionnedPresetConverter::Convert(Context& context)
{
    (void)context;
    return false;
}

bool RunVersionnedPresetConverter(VersionnedPresetConverter& converter, JuceHalvornLib::PresetData& preset,
                                  uint32_t slot, const ParameterDescriptors* descriptorTable, int32_t instrumentId)
{
    VersionnedPresetConverter::Context context;
    if (instrumentId > 0)
        context.mDescriptors = InstrumentParamDescArray::FindInstrumentDescriptors(static_cast<uint32_t>(instrumentId));
    if (slot != 0)
        context.mSlotPrefix = JuceHalvornLib::GetSlotName(slot, JuceHalvornLib::kCorribInstrument).first;
    context.mSlot = slot;
    context.mPreset = &preset;
    if (slot == 0)
        context.mPartId = &preset.id;
    else if (slot <= preset.children.size())
        context.mPartId = &preset.children[slot - 1];
    context.mDescriptorTable = descriptorTable;
    return converter.Convert(context);
}

} // namespace Halvorn::WrapperLib
