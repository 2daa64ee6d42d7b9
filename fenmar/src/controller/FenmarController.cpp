#include "FenmarController.h"

#include "InstanceCreation.h"

#include <pluginterfaces/base/ustring.h>
#include <pluginterfaces/vst/vstspeaker.h>

#include <cstring>

namespace Halvorn::Fenmar
{

using namespace Steinberg;
using namespace Steinberg::Vst;

FenmarController::FenmarController() = default;

FenmarController::~FenmarController() = default;

FUnknown* FenmarController::createInstance(void* /*context*/)
{
    return WrapperLib::CreateInstanceOrLog([]() -> FUnknown*
                                           { return static_cast<IEditController*>(new FenmarController()); });
}

tresult PLUGIN_API FenmarController::initialize(FUnknown* context)
{
    const tresult result = BaseController::initialize(context);
    if (result != kResultOk)
        return result;
    AddAudioOutput(STR16("Stereo Out"), SpeakerArr::kStereo);
    AddEventInput(STR16("Midi In"), 16);
    return kResultOk;
}

tresult PLUGIN_API FenmarController::process(ProcessData& data)
{
    if (data.symbolicSampleSize != kSample32)
        return kInvalidArgument;
    if (data.outputs == nullptr || data.numSamples <= 0)
        return kResultOk;
    const size_t bytes = static_cast<size_t>(data.numSamples) * sizeof(Sample32);
    for (int32 bus = 0; bus < data.numOutputs; ++bus)
    {
        AudioBusBuffers& buffers = data.outputs[bus];
        if (buffers.channelBuffers32 != nullptr)
            for (int32 channel = 0; channel < buffers.numChannels; ++channel)
                if (buffers.channelBuffers32[channel] != nullptr)
                    std::memset(buffers.channelBuffers32[channel], 0, bytes);
        const int32 channels = buffers.numChannels;
        buffers.silenceFlags = channels <= 0 ? 0 : channels >= 64 ? ~uint64(0) : (uint64(1) << channels) - 1;
    }
    return kResultOk;
}

} // namespace Halvorn::Fenmar
