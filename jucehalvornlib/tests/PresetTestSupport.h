#pragma once

#include "Preset/PresetArchive.h"
#include "Preset/PresetData.h"

#include <sstream>
#include <string>
#include <vector>

namespace Halvorn::Testing
{

/** The archive of `preset` (which the writer changes, as it always does). */
inline std::string WriteArchive(JuceHalvornLib::PresetData& preset)
{
    std::ostringstream out;
    JuceHalvornLib::SavePresetDataToStream(out, preset);
    return out.str();
}

inline std::string WriteArchiveOfCopy(JuceHalvornLib::PresetData preset)
{
    return WriteArchive(preset);
}

inline JuceHalvornLib::PresetData ReadArchive(const std::string& bytes)
{
    std::istringstream in(bytes);
    JuceHalvornLib::PresetData preset;
    JuceHalvornLib::LoadPresetDataFromStream(preset, in);
    return preset;
}

/** A header with every stored field away from its default. */
inline JuceHalvornLib::PresetDataId MakeRichId(const std::string& name)
{
    JuceHalvornLib::PresetDataId id;
    id.name = name;
    id.packName = "Keys & Co \"Live\"";
    id.instrumentId = 25;
    id.soundDesigner = "Ann Lee";
    id.legacyType = "Piano";
    id.legacyCharacteristics = { "Bright", "", "Soft pad" };
    id.isFactory = true;
    id.isFavorite = true;
    id.comment = "two lines\nwith  spaces ";
    id.timeLastSave = 1700000000123ull;
    id.instrumentVersion = "1.10.0";
    id.instrumentVariation = 2;
    id.reservedByte1 = 1;
    id.reservedByte2 = 200;
    id.reservedByte3 = 255;
    id.mode = 1;
    id.productIds = { 3, -4, 2147483647 };
    id.reservedText = "reserved";
    id.metadata = { { "Custom Key", "custom value" }, { "Empty", "" } };
    id.playlistPreset = 3;
    id.hardwareVersion = 2;
    id.isInitPreset = 0;
    id.originalPackName = "Factory Pack";
    id.originalPresetName = "Origin";
    id.originalFactory = true;
    id.instrumentPart1 = 25;
    id.instrumentPart2 = 60;
    id.instrumentPart1VariationIdx = 1;
    id.instrumentPart2VariationIdx = 0;
    id.crVersionFirst = "5.0.0";
    id.crVersionLast = "5.1.2";
    id.instVersionPart1 = "1.9.0";
    id.instVersionPart2 = "";
    id.artist = "Bo";
    id.subtype = "Electric";
    id.type = "Keys";
    id.characteristics = { { "Mood", { "Dark", "Calm" } }, { "Timbre", {} } };
    return id;
}

/** A preset with parts, grand-children and values of every awkward kind. */
inline JuceHalvornLib::PresetData MakeRichPreset()
{
    JuceHalvornLib::PresetData preset;
    preset.id = MakeRichId("Bells");
    preset.children = { MakeRichId("Part one"), JuceHalvornLib::PresetDataId() };
    preset.children[1].name = "Part two";
    preset.grandChildren = { { MakeRichId("Grand") }, {} };
    preset.parameters = { { "Gain", 0.5f },          { "Cutoff", 0.30000001f }, { "Tiny", 1e-5f },
                          { "Zero", 0.0f },          { "Negative", -0.25f },    { "Big", 12345678.0f },
                          { "Key with space", 1.0f } };
    preset.dataParameters = { { "Name", "Init" },
                              { "Blob", std::string("\0\xff\n \x01", 5) },
                              { "Empty", "" },
                              { "__HW_Mapped__1", std::string("\xff\xff\xff\xff", 4) } };
    return preset;
}

/** Whether any of `lines` (log messages, for example) holds `text`. */
inline bool ContainsLine(const std::vector<std::string>& lines, const std::string& text)
{
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

} // namespace Halvorn::Testing
