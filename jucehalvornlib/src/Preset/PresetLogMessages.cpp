#include "Preset/PresetLogMessages.h"

#include "Preset/PresetHeader.h"

namespace Halvorn::JuceHalvornLib::PresetLogMessages
{

namespace
{
std::string WithError(std::string message, const char* separator, const char* error)
{
    if (error != nullptr)
        message.append(separator).append(error);
    return message;
}
} // namespace

std::string CouldNotReadData(const std::filesystem::path& path, const char* error)
{
    return WithError("Invalid preset : could not read data \"" + QuotePath(path) + "\"", " with error : ", error);
}

std::string FailedToWriteData(const std::filesystem::path& path, const char* error)
{
    return WithError("Failed to write data to " + QuotePath(path), " with error : ", error);
}

std::string FailedToCheckFile(const std::filesystem::path& path, const char* error)
{
    return WithError("Failed to check for errors in file " + QuotePath(path), " with error : ", error);
}

std::string CouldNotReopenForSave(const std::filesystem::path& path)
{
    return "could not reopen preset for save for error checking permissions: " + path.string();
}

std::string CouldNotImportFile(const std::string& fileName, const char* error)
{
    return WithError("Couldn't import file: " + fileName, " With error : ", error);
}

std::string NoBankImageFound(const std::filesystem::path& path, const std::string& error)
{
    return "No bank image found in path : " + path.string() + ". error : " + error;
}

} // namespace Halvorn::JuceHalvornLib::PresetLogMessages
