// The host's audio buses and the handler's feedback buffers into a slot's process-data record.

#include "HalvornProcessor/PlugInHandler.h"
#include "HalvornProcessor/ProcessDataManager.h"

#include "HalvornProcessor/ProcessDataManagerLog.h"

#include <algorithm>

namespace Halvorn::WrapperLib
{

using Steinberg::Vst::AudioBusBuffers;

namespace
{
bool HasFirstBuffer(const AudioBusBuffers& bus)
{
    return bus.channelBuffers32 != nullptr && bus.channelBuffers32[0] != nullptr;
}
} // namespace

void ProcessDataManager::SetUpAudio(Steinberg::Vst::ProcessData& hostData, ProcessData& record, PlugInHandler* handler)
{
    record.numFrames = hostData.numSamples > 0 ? static_cast<uint32_t>(hostData.numSamples) : 0;
    const bool hasOutput = hostData.numOutputs > 0 && hostData.outputs != nullptr;
    record.numOutputs = hasOutput ? static_cast<uint32_t>(std::max(0, hostData.outputs[0].numChannels)) : 0;

    AudioBusBuffers* mainInput = nullptr;
    AudioBusBuffers* auxInput = nullptr;
    if (hostData.numInputs > 0 && hostData.inputs != nullptr && handler != nullptr)
    {
        const Halvorn::Processor::Info_V6& info = handler->GetInfo();
        if (info.mNumInputs == 0 && info.mNumAuxBuffers != 0)
            auxInput = &hostData.inputs[0]; // an engine with only a side-chain input
        else if (info.mVersion != 0)
        {
            mainInput = &hostData.inputs[0];
            if (hostData.numInputs > 1)
                auxInput = &hostData.inputs[1];
        }
    }

    if (hasOutput)
    {
        record.inputs = nullptr;
        record.numInputs = 0;
        if (mainInput != nullptr && mainInput->numChannels > 0)
        {
            if (mainInput->numChannels > 2)
                PDM_LOG_INFO("process", "nb of channels not supported: ", mainInput->numChannels);
            else if (HasFirstBuffer(*mainInput))
            {
                record.inputs = mainInput->channelBuffers32;
                record.numInputs = mainInput->numChannels;
            }
        }

        const AudioBusBuffers& output = hostData.outputs[0];
        if (output.numChannels == 1 || output.numChannels == 2)
            record.outputs = output.channelBuffers32;
        else
        {
            PDM_LOG_INFO("process", "nb of channels not supported: ", output.numChannels);
            // The engine writes at most a stereo pair; keep it away from buses it cannot fill.
            record.outputs = output.numChannels > 2 ? output.channelBuffers32 : nullptr;
            record.numOutputs = output.numChannels > 2 ? 2 : 0;
        }

        record.aux = nullptr;
        record.numAux = 0;
        if (auxInput != nullptr && auxInput->numChannels > 0)
        {
            if (auxInput->numChannels > 2)
                PDM_LOG_INFO("process", "nb of aux channels not supported: ", auxInput->numChannels);
            else if (HasFirstBuffer(*auxInput))
            {
                record.aux = auxInput->channelBuffers32;
                record.numAux = static_cast<uint32_t>(auxInput->numChannels);
            }
        }
    }
    else
        PDM_LOG_INFO("process", "no output bus ...");

    if (handler != nullptr)
    {
        const std::vector<float*>& feedback = handler->GetFeedbackBuffers();
        record.feedback = const_cast<float**>(feedback.data());
        record.numFeedback = static_cast<uint32_t>(feedback.size());
    }
    else
    {
        record.feedback = nullptr;
        record.numFeedback = 0;
    }
}

} // namespace Halvorn::WrapperLib
