#include "Preset/PresetHeader.h"

#include "LogMacros.h"
#include "Preset/IPresetFileServices.h"
#include "Preset/PresetArchive.h"
#include "Preset/PresetLogMessages.h"

#include <charconv>
#include <fstream>
#include <string_view>

namespace Halvorn::JuceHalvornLib
{

namespace
{
constexpr const char* kCategory = "preset";

/** Optional '-', then digits up to the first other character; no digits or an overflow give 0. */
int ReadLeadingInt(std::string_view text)
{
    int value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() ? value : 0;
}
} // namespace

std::string QuotePath(const std::filesystem::path& path)
{
    std::string quoted = "\"";
    for (const char c : path.string())
    {
        if (c == '"' || c == '&')
            quoted += '&';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

bool ReadPresetId(const std::filesystem::path& file, PresetDataId& out, int options)
{
    try
    {
        std::ifstream in(file, std::ios::binary);
        PresetDataId id = LoadPresetHeaderFromStream(in);
        in.close();

        IPresetFileServices* services = GetPresetFileServices();
        if (services != nullptr)
        {
            if ((options & kPresetIdCheckAgainstFileSystem) != 0)
                services->CheckPresetDataAgainstFileSystem(file, id);
            if (id.isFactory)
                services->ReadFactoryEditFile(file, id);
            if ((options & kPresetIdCompleteCategories) != 0)
                services->CompletePresetCategories(id);
        }
        out = std::move(id);
        return true;
    }
    catch (const std::exception& error)
    {
        HLOG_ERROR(kCategory, PresetLogMessages::CouldNotReadData(file, error.what()));
    }
    catch (...)
    {
        HLOG_ERROR(kCategory, PresetLogMessages::CouldNotReadData(file, nullptr));
    }
    return false;
}

std::pair<int, int> ParseMajorMinor(const char* text, size_t length)
{
    const std::string_view version(text, text == nullptr ? 0 : length);
    const size_t dot = version.find('.');
    if (dot == std::string_view::npos)
        return { 0, 0 };
    const int major = ReadLeadingInt(version.substr(0, dot));
    const int minor = ReadLeadingInt(version.substr(dot + 1));
    if (major == 0 && minor == 0)
        HLOG_WARNING(kCategory, std::string("Invalid version string : ") + std::string(version));
    return { major, minor };
}

} // namespace Halvorn::JuceHalvornLib
