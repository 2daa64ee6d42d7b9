// Feeds arbitrary bytes to the preset file readers as a preset file on disk: the whole read that
// loading a preset does, and the header-only read of the preset browser.

#include "FuzzSupport.h"

#include "Preset/PresetData.h"
#include "Preset/PresetFiles.h"
#include "Preset/PresetHeader.h"

using namespace Halvorn::JuceHalvornLib;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Halvorn::Fuzzing::ProcessFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A preset file lives in its bank's folder and is named after the preset.
    const std::filesystem::path file = Halvorn::Fuzzing::WorkFolder() / "Bank" / "Preset";
    Halvorn::Fuzzing::WriteInput(file, data, size);

    PresetData preset;
    ReadPresetFile(file, preset, kPresetReadCheckAgainstFileSystem | kPresetReadUpgrade);

    PresetDataId id;
    ReadPresetId(file, id, kPresetIdCheckAgainstFileSystem | kPresetIdCompleteCategories);

    Halvorn::Fuzzing::EmptyFolder(Halvorn::Fuzzing::WorkFolder());
    return 0;
}
