#include "Preset/PresetDataEdits.h"

#include <utf8.h>

#include "InstrumentCatalogue.h"
#include "Log.h"

namespace Halvorn::JuceHalvornLib
{

namespace
{
constexpr const char* kCategory = "preset";

/** The header of part `part` (1-based), or null with an info line when the record has no such part. */
const PresetDataId* FindPart(const PresetData& preset, unsigned part)
{
    if (part <= preset.children.size())
        return &preset.children[part - 1];
    CLog::GetInstance()->LogIfEnabled(kCategory, CLog::kInfo, "Cannot get instrument on slot ", part, " - only ",
                                      preset.children.size(), " slots availables");
    return nullptr;
}
} // namespace

std::vector<int> PresetData::GetInstrumentIds(const PresetData& preset)
{
    std::vector<int> ids;
    ids.reserve(preset.children.size() + 1);
    ids.push_back(preset.id.instrumentId);
    for (const PresetDataId& child : preset.children)
        ids.push_back(child.instrumentId);
    return ids;
}

int GetInstrumentOnSlot(const PresetData& preset, unsigned part)
{
    if (part == 0)
        return preset.id.instrumentId;
    const PresetDataId* header = FindPart(preset, part);
    return header != nullptr ? header->instrumentId : 0;
}

std::string GetInstrumentVersionOnSlot(const PresetData& preset, unsigned part)
{
    if (part == 0)
        return preset.id.instrumentVersion;
    const PresetDataId* header = FindPart(preset, part);
    return header != nullptr ? header->instrumentVersion : std::string();
}

Version GetInstrumentVersionNumberOnSlot(const PresetData& preset, unsigned part)
{
    std::string text = GetInstrumentVersionOnSlot(preset, part);
    if (text.empty())
        return {};
    // Only three numbers take part in comparisons: drop a fourth one (and what follows) here, so
    // the parser has nothing to warn about.
    size_t dot = std::string::npos;
    for (int seen = 0; seen < 3; ++seen)
    {
        dot = text.find('.', dot == std::string::npos ? 0 : dot + 1);
        if (dot == std::string::npos)
            break;
    }
    if (dot != std::string::npos)
        text.resize(dot);
    return ParseVersion(text);
}

bool IsSame(const PresetDataId& a, const PresetDataId& b)
{
    return a.name == b.name && a.soundDesigner == b.soundDesigner && a.packName == b.packName && a.artist == b.artist &&
           a.type == b.type && a.subtype == b.subtype && a.instrumentId == b.instrumentId &&
           a.isFavorite == b.isFavorite && a.characteristics == b.characteristics && a.comment == b.comment &&
           a.isFactory == b.isFactory && a.timeLastSave == b.timeLastSave &&
           a.instrumentVersion == b.instrumentVersion && a.reservedByte1 == b.reservedByte1 &&
           a.reservedByte2 == b.reservedByte2 && a.reservedByte3 == b.reservedByte3 && a.mode == b.mode;
}

namespace
{
/** Names come from files and imports: invalid UTF-8 would make every later dump of the record throw. */
std::string ValidUtf8(const std::string& text)
{
    return utf8::is_valid(text.begin(), text.end()) ? text : utf8::replace_invalid(text);
}
} // namespace

nlohmann::json PresetInfoToJson(const PresetDataId& id, bool modified)
{
    const uint32_t instrument = static_cast<uint32_t>(id.instrumentId);
    nlohmann::json info = nlohmann::json::object();
    info["path"] = ValidUtf8(InstrumentCatalogue::GetName(instrument, true) + "/" + GetPresetFilePath(id, "", id.isFactory));
    if (!id.isFactory)
    {
        info["preset_name"] = ValidUtf8(id.name);
        info["type_name"] = ValidUtf8(id.type);
        info["instrument_name"] = InstrumentCatalogue::GetStem(instrument);
    }
    if (modified)
        info["preset_modified"] = "1";
    return info;
}

} // namespace Halvorn::JuceHalvornLib
