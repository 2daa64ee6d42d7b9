#include "Preset/PresetHeaderSlotRecord.h"
#include "Preset/PresetInstruments.h"

#include "Preset/PresetData.h"

namespace Halvorn::JuceHalvornLib
{

namespace
{
/** The only instrument whose presets are multi-part whatever header they are given. */
constexpr int kAlwaysMultiInstrument = 26;
} // namespace

unsigned GetMultiPartSlotCount(int instrumentId)
{
    switch (instrumentId)
    {
    case 1:
    case 7:
    case 50:
    case 60:
        return 2;
    case 13:
        return 12;
    case kAlwaysMultiInstrument:
        return 10;
    default:
        return 0;
    }
}

PresetData::PresetData(const PresetDataId& slotId, const PresetData& source, unsigned slot, int instrumentId)
    : id(source.id), children(source.children), grandChildren(source.grandChildren)
{
    if (slot >= 1)
    {
        if (source.id.mode == 0)
        {
            // A single preset receiving a part becomes a host multi preset built from that part.
            id = slotId;
            id.instrumentPart1 = id.instrumentId;
            id.instVersionPart1 = id.instrumentVersion;
            id.instrumentId = kCorribInstrument;
            id.instrumentVersion = id.crVersionLast;
            id.mode = 0;
        }
        children.at(slot - 1) = slotId;
    }
    else
    {
        id = slotId;
        id.instrumentId = instrumentId;
        const unsigned slotCount = GetMultiPartSlotCount(instrumentId);
        if (slotCount > 0)
        {
            if (instrumentId == kAlwaysMultiInstrument)
                id.mode = 1;
            if (id.mode == 1)
                children.resize(slotCount);
            if (instrumentId != kCorribInstrument)
            {
                for (PresetDataId& child : children)
                {
                    child.mode = 0;
                    child.instrumentId = id.instrumentId;
                }
            }
        }
    }
    id.workingState = {};
}

} // namespace Halvorn::JuceHalvornLib
