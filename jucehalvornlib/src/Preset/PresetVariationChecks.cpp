#include "Preset/PresetVariationChecks.h"

#include "InstrumentCatalogue.h"
#include "Preset/PresetHeader.h"

#include <algorithm>
#include <map>

namespace Halvorn::JuceHalvornLib
{

namespace
{

/** For this instrument a nonzero variation is what makes a preset multi-mode. */
constexpr int32_t kModeByVariationInstrument = 7;
/** Presets of this instrument may lack the selecting parameter and still be consistent. */
constexpr int32_t kVariationParameterOptionalInstrument = 26;

/** The instrument of part `part`; 0 for a part number outside 0..2. */
int32_t GetPartInstrument(const PresetDataId& id, int part)
{
    switch (part)
    {
    case 0:
        return id.instrumentId;
    case 1:
        return id.instrumentPart1;
    case 2:
        return id.instrumentPart2;
    default:
        return 0;
    }
}

/** A multi-part host preset in multi mode (rows 60 and 1). */
bool IsHostMultiMode(const PresetDataId& id)
{
    return id.mode == 1 && (id.instrumentId == 60 || id.instrumentId == 1);
}

/** The stored value of the row's parameter for `part`, or null. */
const float* FindVariationValue(const PresetData& preset, const InstrumentVariationRow& row, int part)
{
    const auto found = preset.parameters.find(GetVariationPartPrefix(part) + row.mParameterName);
    return found == preset.parameters.end() ? nullptr : &found->second;
}

/** Whether `running` is older than `stored` (major, then minor). */
bool IsRunningOlder(const std::string& running, const std::string& stored)
{
    const auto [runMajor, runMinor] = ParseMajorMinor(running.c_str(), running.size());
    const auto [major, minor] = ParseMajorMinor(stored.c_str(), stored.size());
    return runMajor < major || (runMajor == major && runMinor < minor);
}

} // namespace

InstrumentVariationTable::InstrumentVariationTable(std::vector<InstrumentVariationRow> rows)
{
    // Ordered by instrument; the first row of an instrument wins.
    std::map<int32_t, InstrumentVariationRow> ordered;
    for (InstrumentVariationRow& row : rows)
        ordered.try_emplace(row.mInstrument, std::move(row));
    mRows.reserve(ordered.size());
    for (auto& entry : ordered)
        mRows.push_back(std::move(entry.second));
}

const InstrumentVariationTable& InstrumentVariationTable::GetDefault()
{
    static const InstrumentVariationTable table = []
    {
        std::vector<InstrumentVariationRow> rows;
        for (const auto& [index, variants] : InstrumentCatalogue::GetVariants())
            rows.push_back({ static_cast<int32_t>(index), variants.mParameterName, variants.mNames });
        return InstrumentVariationTable(std::move(rows));
    }();
    return table;
}

const InstrumentVariationRow* InstrumentVariationTable::Find(int32_t instrument) const
{
    const auto found = std::lower_bound(mRows.begin(), mRows.end(), instrument,
                                        [](const auto& row, int32_t value) { return row.mInstrument < value; });
    return found != mRows.end() && found->mInstrument == instrument ? &*found : nullptr;
}

int32_t InstrumentVariationTable::IndexFromValue(const InstrumentVariationRow& row, float value)
{
    const auto count = static_cast<int32_t>(row.mVariationNames.size());
    if (count <= 0)
        return 0;
    const float scaled = static_cast<float>(count) * value;
    // Checked in float first: converting a NaN or an out-of-range float to int is undefined.
    if (!(scaled >= 1.0f))
        return 0;
    if (scaled >= static_cast<float>(count))
        return count - 1;
    return static_cast<int32_t>(scaled);
}

std::string GetVariationPartPrefix(int part)
{
    if (part == 1)
        return "_Slot1_";
    if (part == 2)
        return "_Slot2_";
    return {};
}

void ApplyInstrumentVariationRule(PresetData& preset, const InstrumentVariationTable& table)
{
    PresetDataId& id = preset.id;
    id.instrumentVariation = 0;
    const InstrumentVariationRow* row = table.Find(id.instrumentId);
    if (row == nullptr)
    {
        if (id.instrumentId == kModeByVariationInstrument)
            id.mode = 0;
        return;
    }
    const float* value = FindVariationValue(preset, *row, 0);
    if (value == nullptr)
        return;
    id.instrumentVariation = InstrumentVariationTable::IndexFromValue(*row, *value);
    if (id.instrumentId == kModeByVariationInstrument)
        id.mode = id.instrumentVariation != 0 ? 1 : 0;
}

bool UpdateInstrumentVariation(PresetData& preset, int part, const InstrumentVariationTable& table)
{
    if (part < 0 || part > 2)
        return false;
    const InstrumentVariationRow* row = table.IsEmpty() ? nullptr : table.Find(GetPartInstrument(preset.id, part));
    if (row == nullptr)
        return true;
    const float* value = FindVariationValue(preset, *row, part);
    if (value == nullptr)
        return false;
    const int32_t index = InstrumentVariationTable::IndexFromValue(*row, *value);
    if (part == 0)
    {
        preset.id.instrumentVariation = index;
        return true;
    }
    (part == 1 ? preset.id.instrumentPart1VariationIdx : preset.id.instrumentPart2VariationIdx) = index;
    const auto child = static_cast<size_t>(part - 1);
    if (child < preset.children.size())
        preset.children[child].instrumentVariation = index;
    return true;
}

bool CheckInstrumentVariation(const PresetData& preset, int part, const InstrumentVariationTable& table)
{
    if (part < 0 || part > 2)
        return false;
    const PresetDataId& id = preset.id;
    const int32_t instrument = GetPartInstrument(id, part);
    const InstrumentVariationRow* row = table.IsEmpty() || instrument == 0 ? nullptr : table.Find(instrument);
    if (row == nullptr)
        return true;

    const float* value = FindVariationValue(preset, *row, part);
    if (value == nullptr)
    {
        if (instrument == kVariationParameterOptionalInstrument)
            return true;
        if (IsHostMultiMode(id))
            return id.instrumentPart1 == 0 || id.instrumentPart2 == 0;
        return false;
    }

    const int32_t index = InstrumentVariationTable::IndexFromValue(*row, *value);
    const bool valid = IsVariationIndexValid(instrument, index, table).first;
    if (part == 0)
        return index == id.instrumentVariation && valid;

    const int32_t stored = part == 1 ? id.instrumentPart1VariationIdx : id.instrumentPart2VariationIdx;
    if (index != stored || !valid)
        return false;
    if (IsHostMultiMode(id) && id.instrumentPart1 != 0 && id.instrumentPart2 != 0)
    {
        const auto child = static_cast<size_t>(part - 1);
        return child < preset.children.size() && preset.children[child].instrumentVariation == index;
    }
    return true;
}

std::pair<bool, int32_t> IsVariationIndexValid(int32_t instrument, int32_t index, const InstrumentVariationTable& table)
{
    const InstrumentVariationRow* row = table.Find(instrument);
    if (row == nullptr)
        return { true, 0 };
    const auto count = static_cast<int32_t>(row->mVariationNames.size());
    if (index == -1)
        return { false, count };
    return { static_cast<uint32_t>(index) < row->mVariationNames.size(), count };
}

bool IsPresetVersionSupported(const PresetData& preset, int32_t instrument, IPresetParamWrapper& wrapper)
{
    if (instrument == 0)
        return false;
    if (instrument == 60)
    {
        for (const PresetDataId& child : preset.children)
        {
            if (child.instrumentId == 0)
                continue;
            const std::string running = wrapper.GetInstrumentVersion(child.instrumentId);
            if (running.empty())
                return true;
            if (IsRunningOlder(running, child.instrumentVersion))
                return false;
        }
        return true;
    }
    const std::string running = wrapper.GetInstrumentVersion(preset.id.instrumentId);
    return running.empty() || !IsRunningOlder(running, preset.id.instrumentVersion);
}

} // namespace Halvorn::JuceHalvornLib
