// Feeds arbitrary bytes to the preset import as an exported preset archive (a zip file): the zip
// reader, the presets and file lists inside it, and the confinement of the files it carries.

#include "FuzzSupport.h"

#include "Preset/PresetData.h"
#include "Preset/PresetImport.h"

#include <cstdlib>
#include <vector>

using namespace Halvorn::JuceHalvornLib;
namespace fs = std::filesystem;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Halvorn::Fuzzing::ProcessFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fs::path base = Halvorn::Fuzzing::WorkFolder();
    Halvorn::Fuzzing::EmptyFolder(base);
    // The archive lies in a folder of its own: a carried file may never land beside it.
    const fs::path archive = base / "Downloads" / "bank.zip";
    Halvorn::Fuzzing::WriteInput(archive, data, size);

    ImportDestinations destinations;
    destinations.presetsRoot = base / "Presets";
    destinations.samplesFolder = base / "Samples";
    destinations.packImagesFolder = base / "Images";
    for (const fs::path& folder : { destinations.presetsRoot, destinations.samplesFolder,
                                    destinations.packImagesFolder })
        fs::create_directories(folder);

    std::vector<PresetData> presets;
    std::vector<PresetDataId> refused;
    Import(archive, presets, refused, {}, destinations);

    // Files go into the three folders only.
    for (const fs::directory_entry& entry : fs::directory_iterator(base))
    {
        const fs::path& path = entry.path();
        if (path == destinations.presetsRoot || path == destinations.samplesFolder ||
            path == destinations.packImagesFolder)
            continue;
        if (path.filename() == "Downloads")
        {
            for (const fs::directory_entry& inner : fs::directory_iterator(path))
                if (inner.path() != archive)
                    std::abort();
            continue;
        }
        std::abort();
    }
    return 0;
}
