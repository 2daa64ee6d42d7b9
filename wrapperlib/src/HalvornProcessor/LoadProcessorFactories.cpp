#include "HalvornProcessor/LoadProcessorFactories.h"

#include "Log.h"

#include <fstream>

namespace Halvorn::WrapperLib
{

using Halvorn::Processor::GetProcessorFactoryFunction;
using Halvorn::Processor::IProcessorFactory;

namespace
{
constexpr const char* kCategory = "process";

/** A factory text field, read up to its terminator or its 256th character. */
std::string FieldText(const char (&field)[256])
{
    size_t length = 0;
    while (length < sizeof(field) && field[length] != '\0')
        ++length;
    return std::string(field, length);
}
} // namespace

ProcessorFactories LoadProcessorFactories(DynamicLibrary& library, const std::string& path)
{
    CLog* log = CLog::GetInstance();
    if (library.IsLoaded())
        library.Unload();

    log->LogIfEnabled(kCategory, CLog::kNotice, "Loading PlugIn ", path, "...");

    {
        std::ifstream probe(path, std::ios::binary);
        if (!probe.is_open())
        {
            log->LogIfEnabled(kCategory, CLog::kError, "Library not found - Path = ", path);
            return { nullptr, nullptr };
        }
    }

    if (!library.LoadLib(path.c_str(), false))
    {
        log->LogIfEnabled(kCategory, CLog::kError, "Library not loaded - Path = ", path, " Error : ",
                          library.GetLastError());
        return { nullptr, nullptr };
    }
    log->LogIfEnabled(kCategory, CLog::kInfo, "Loaded.");

    auto processorEntry = reinterpret_cast<GetProcessorFactoryFunction>(library.GetFunction("GetProcessorFactory", false));
    // The pre-processor entry is optional; its absence must not hide the processor entry's error text.
    const std::string processorError = library.GetLastError();
    auto preEntry = reinterpret_cast<GetProcessorFactoryFunction>(library.GetFunction("GetPreProcessorFactory", false));

    if (!library.IsLoaded() || processorEntry == nullptr)
    {
        log->LogIfEnabled(kCategory, CLog::kError, "Factory Create Error : ", processorError);
        return { nullptr, nullptr };
    }
    log->LogIfEnabled(kCategory, CLog::kInfo, "Factory Create Ptr found.");

    IProcessorFactory* preFactory = preEntry != nullptr ? preEntry() : nullptr;
    IProcessorFactory* factory = processorEntry();
    if (factory == nullptr)
    {
        log->LogIfEnabled(kCategory, CLog::kError, "ERROR : Factory could not be created");
        delete preFactory;
        return { nullptr, nullptr };
    }

    log->LogIfEnabled(kCategory, CLog::kInfo, "Factory loaded");
    log->LogIfEnabled(kCategory, CLog::kInfo, " -- Version : ", FieldText(factory->mVersion));
    log->LogIfEnabled(kCategory, CLog::kInfo, " -- Vendor  : ", FieldText(factory->mVendor));
    log->LogIfEnabled(kCategory, CLog::kInfo, " -- Name    : ", FieldText(factory->mName));
    return { preFactory, factory };
}

} // namespace Halvorn::WrapperLib
