// Feeds arbitrary bytes to the host state reader, as the stream a host hands to setState: the
// VST2 bank form, an archive at the position, and the archive search after foreign bytes.

#include "FuzzSupport.h"

#include "VST3/HostStateStream.h"
#include "Preset/PresetData.h"
#include "Preset/PresetFiles.h"

#include <public.sdk/source/common/memorystream.h>

#include <vector>

using namespace Halvorn::JuceHalvornLib;
namespace HostStateStream = Halvorn::WrapperLib::HostStateStream;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Halvorn::Fuzzing::ProcessFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy the stream owns, so that a read past the input's end is a sanitizer report.
    std::vector<char> bytes(data, data + size);
    Steinberg::MemoryStream stream(bytes.data(), static_cast<Steinberg::TSize>(bytes.size()));

    PresetData record;
    PresetDataId identity;
    identity.hostStateText = "fuzz";
    HostStateStream::ReadHostState(&stream, record, identity,
                                   [](PresetData& read) { UpgradePresetAfterLoad(read); });
    return 0;
}
