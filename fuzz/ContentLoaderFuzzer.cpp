// Feeds arbitrary bytes to the processor-description reader as a description file. The file sits
// beside copies of the description fixtures, so that its includes can reach real files.

#include "FuzzSupport.h"

#include "HalvornProcessor/ProcessorDescriptors.h"
#include "Params/ContentLoader.h"
#include "Params/InstrumentParamDescArray.h"

#include <string>

using namespace Halvorn::WrapperLib;

namespace
{
std::filesystem::path gFolder;
uint64_t gLoadCount = 0;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gFolder = Halvorn::Fuzzing::ProcessFolder() / "description";
    std::filesystem::copy(FENMAR_SOURCE_DIR "/wrapperlib/tests/data/description", gFolder,
                          std::filesystem::copy_options::recursive);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Each path is read once per process: every input gets a path of its own.
    const std::filesystem::path file = gFolder / ("input-" + std::to_string(++gLoadCount) + ".xml");
    Halvorn::Fuzzing::WriteInput(file, data, size);

    // Fresh registries, as in a process that loads its first instrument.
    InstrumentParamDescArray::DestroyInstance();
    ProcessorDescriptors::DestroyInstance();
    {
        ContentLoader loader(25, true);
        loader.Load(file.string(), "FuzzHost");
    }
    InstrumentParamDescArray::DestroyInstance();
    ProcessorDescriptors::DestroyInstance();

    std::filesystem::remove(file);
    return 0;
}
