// Feeds arbitrary bytes to the classic voice-file reader as a voice file, then names and converts
// every voice read, as the SysEx import does.

#include "FuzzSupport.h"

#include "preset/FenmarPresetConvertor.h"

#include <cstdlib>

using Ostrand::FenmarPresetConvertor;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Halvorn::Fuzzing::ProcessFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::filesystem::path file = Halvorn::Fuzzing::WorkFolder() / "voices.syx";
    Halvorn::Fuzzing::WriteInput(file, data, size);

    static FenmarPresetConvertor convertor; // one per controller, reused from load to load
    if (!convertor.Load(file.string()))
        return 0;
    const uint32_t count = convertor.GetNbPresets();
    if (count == 0 || count > FenmarPresetConvertor::kMaxVoiceCount)
        std::abort(); // a successful load reports between 1 and 256 voices
    for (uint32_t i = 0; i < count; ++i)
    {
        convertor.GetPresetName(i);
        convertor.Convert(i);
        convertor.ConvertData(i);
    }
    return 0;
}
