#include "Preset/DesignModeMarkers.h"

#include "LogMacros.h"
#include "Preset/PresetFilesAtomicWrite.h"
#include "Resources.h"

#include <filesystem>
#include <fstream>

namespace Halvorn::JuceHalvornLib
{

namespace
{
constexpr const char* kCategory = "preset";

bool Exists(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::exists(path, error);
}
} // namespace

std::string GetDesignModeMarkerFolder()
{
    return Resources::GetInstance()->GetProgramDataPath() + "/Halvorn/";
}

DesignModeMarkers ReadDesignModeMarkers()
{
    return ReadDesignModeMarkers(GetDesignModeMarkerFolder());
}

DesignModeMarkers ReadDesignModeMarkers(const std::string& folder)
{
    const std::filesystem::path soundDesign = std::filesystem::path(folder) / kSoundDesignMarkerName;
    const std::filesystem::path validator = std::filesystem::path(folder) / kValidatorMarkerName;
    const bool validatorPresent = Exists(validator);

    DesignModeMarkers markers;
    if (!Exists(soundDesign))
    {
        markers.mValidatorMode = validatorPresent;
        return markers;
    }
    markers.mSoundDesignFilePresent = true;
    // Only an explicit '0' switches the mode off: an empty file, or one that cannot be read, is on.
    std::ifstream in(soundDesign, std::ios::binary);
    char first = 0;
    const bool read = in.is_open() && static_cast<bool>(in.get(first));
    markers.mSoundDesignMode = !read || first != '0';
    return markers;
}

bool WriteSoundDesignModeMarker(bool on)
{
    return WriteSoundDesignModeMarker(on, GetDesignModeMarkerFolder());
}

bool WriteSoundDesignModeMarker(bool on, const std::string& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
    {
        HLOG_ERROR(kCategory,
                   "Could not create the folder of the sound design marker " + folder + " : " + error.message());
        return false;
    }
    const std::filesystem::path marker = std::filesystem::path(folder) / kSoundDesignMarkerName;
    PresetFilesAtomicWrite writer;
    if (writer.Write(marker, on ? "1" : "0"))
        return true;
    HLOG_ERROR(kCategory, "Could not write the sound design marker " + marker.string() + " : " + writer.GetError());
    return false;
}

} // namespace Halvorn::JuceHalvornLib
