#include "Preset/PresetFilesFactoryEdit.h"

#include "LogMacros.h"
#include "Preset/PresetArchive.h"
#include "Preset/PresetDataFactoryModified.h"
#include "Preset/PresetFilesAtomicWrite.h"
#include "Preset/PresetHeader.h"

#include <fstream>
#include <sstream>

namespace Halvorn::JuceHalvornLib
{

namespace
{
constexpr const char* kCategory = "preset";
}

std::filesystem::path GetFactoryEditFilePath(const std::filesystem::path& file)
{
    const std::filesystem::path bankFolder = file.parent_path();
    const std::filesystem::path branchFolder = bankFolder.parent_path();
    const std::filesystem::path instrumentFolder = branchFolder.parent_path();
    const std::filesystem::path root = instrumentFolder.parent_path();

    std::filesystem::path bank = bankFolder.filename();
    if (bank == "Vintage Factory")
        bank = "Factory";
    std::filesystem::path info =
        root / "FactoryEdit" / instrumentFolder.filename() / branchFolder.filename() / bank / file.filename();
    info += ".info";
    return info;
}

void ReadFactoryEditFile(const std::filesystem::path& file, PresetDataId& id)
{
    std::ifstream in(GetFactoryEditFilePath(file), std::ios::binary);
    if (!in.is_open())
        return;
    PresetDataFactoryModified record;
    LoadPresetDataFactoryModified(in, record);
    id.isFavorite = record.isFavorite;
}

bool WriteFactoryEditFile(const std::filesystem::path& file, const PresetDataId& id)
{
    const std::filesystem::path info = GetFactoryEditFilePath(file);
    std::error_code error;
    std::filesystem::create_directories(info.parent_path(), error);
    if (error)
    {
        HLOG_ERROR(kCategory, "Could not create the folder of the favourite file " + QuotePath(info.parent_path()) +
                                  " with error : " + error.message());
        return false;
    }

    std::ostringstream out;
    SavePresetDataFactoryModified(out, PresetDataFactoryModified { id.isFavorite });
    PresetFilesAtomicWrite writer;
    if (!writer.Write(info, out.str()))
    {
        HLOG_ERROR(kCategory,
                   "Could not write the favourite file " + QuotePath(info) + " with error : " + writer.GetError());
        return false;
    }
    return true;
}

} // namespace Halvorn::JuceHalvornLib
