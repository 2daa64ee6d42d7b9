// The import of classic six-operator SysEx voice files: one preset of this instrument per voice,
// written and registered as a bank of user presets.
#include "presetmanager/PresetManager.h"

#include "LogMacros.h"
#include "Preset/ISysexConvertor.h"
#include "StringUtils.h"

#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>

namespace Halvorn::WrapperLib
{

namespace
{
constexpr const char* kCategory = "preset";
/** Characters that cannot stand in a preset or bank name (they are file and folder names). */
constexpr std::string_view kForbiddenCharacters = "\\/:*?\"<>|";
constexpr std::string_view kBlanks = "\t\n\v\f\r ";

/**
 * `text` usable as a preset or bank name: the forbidden characters and control bytes removed, each
 * run of dots cut to one (a name holding ".." would be refused when saved, and classic voice
 * names often end in "..."), blanks trimmed. May be empty.
 */
std::string MakePlainName(std::string_view text)
{
    std::string plain;
    plain.reserve(text.size());
    for (const char c : text)
    {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (kForbiddenCharacters.find(c) != std::string_view::npos || byte < 0x20 || byte == 0x7F)
            continue;
        if (c == '.' && !plain.empty() && plain.back() == '.')
            continue;
        plain.push_back(c);
    }
    return TrimChars(plain, kBlanks);
}

/** "01 " ... "09 ", "10 " ... for voice `index` of `count`; nothing for a file of one voice. */
std::string NumberPrefix(uint32_t index, uint32_t count)
{
    if (count == 1)
        return std::string();
    return (index < 9 ? "0" : "") + std::to_string(index + 1) + " ";
}
} // namespace

void PresetManager::ImportSysexFile(const std::filesystem::path& file, std::vector<JuceHalvornLib::PresetData>& presets,
                                    const std::string& bankName)
{
    if (mController == nullptr)
        return;
    JuceHalvornLib::ISysexConvertor* convertor = mController->GetSysexConvertor();
    if (convertor == nullptr)
        return;

    // The converter logs why a file gave no voice; an empty batch registers nothing.
    convertor->Load(file.string());
    const uint32_t count = convertor->GetNbPresets();

    const std::string stem = MakePlainName(file.stem().string());
    std::string bank = MakePlainName(bankName);
    if (bank.empty())
        bank = stem;
    bank += "_Sysex";

    std::vector<JuceHalvornLib::PresetData> imported;
    imported.reserve(count);
    for (uint32_t index = 0; index < count; ++index)
    {
        std::string voiceName = MakePlainName(convertor->GetPresetName(index));
        if (voiceName.empty())
            voiceName = stem;

        JuceHalvornLib::PresetData& preset = imported.emplace_back();
        preset.id.name = NumberPrefix(index, count) + voiceName;
        preset.id.packName = bank;
        preset.id.type = "Keys";
        preset.id.soundDesigner = "SysEx";
        preset.id.mode = 0;
        preset.id.instrumentId = kThisInstrument;
        for (const auto& [name, value] : convertor->Convert(index))
            preset.parameters[name] = value;
        for (const auto& [name, bytes] : convertor->ConvertData(index))
            preset.dataParameters[name] = bytes;
    }

    // Only the new records are registered: elements already in `presets` belong to the caller's
    // earlier work and must not be saved again into this bank.
    AddPresetsToDataBase(imported, false);
    if (!imported.empty())
        HLOG_INFO(kCategory, "Imported " + std::to_string(imported.size()) + " SysEx voices from " + file.string() +
                                 " into bank " + imported.front().id.packName);
    presets.insert(presets.end(), std::make_move_iterator(imported.begin()), std::make_move_iterator(imported.end()));
}

} // namespace Halvorn::WrapperLib
