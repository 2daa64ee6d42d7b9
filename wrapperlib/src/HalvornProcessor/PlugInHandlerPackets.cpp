// Parameter packets of PlugInHandler: conversion of plug-in values to the engine's scale.

#include "HalvornProcessor/PlugInHandler.h"
#include "HalvornProcessor/ValueScaling.h"

#include "Log.h"

namespace Halvorn::WrapperLib
{

bool PlugInHandler::SetParameterValue(const ParamDescriptor& descriptor, float engineValue)
{
    if (!mInitialized || !mProcessor)
        return false;
    return mProcessor->SetParameterValue(static_cast<uint32_t>(descriptor.mProcessorParamId), engineValue);
}

bool PlugInHandler::SetEngineParameter(const ParameterPacket& packet)
{
    if (!mInitialized || !mProcessor)
        return false;
    mProcessor->SetParameterValue(static_cast<uint32_t>(packet.id), packet.value);
    return mTransitionTriggers.count(static_cast<uint32_t>(packet.id)) != 0;
}

bool PlugInHandler::CreateParameterPacket(const ParamDescriptor& descriptor, ParameterPacket* out, float value)
{
    CLog* log = CLog::GetInstance();
    out->id = descriptor.mProcessorParamId;
    out->sampleOffset = 0;
    if (!mInitialized)
    {
        log->LogIfEnabled("internal", CLog::kError, " The Pluginhandler is not initialized ", "PlugInHandler", ":", 270,
                          " [", "CreateParameterPacket", "] ");
        return false;
    }
    const ParamInfoMap& map = GetParamInfoMap(descriptor.mTransmission);
    const auto it = map.find(static_cast<uint32_t>(out->id));
    if (it == map.end())
    {
        log->LogIfEnabled("internal", CLog::kError, "PlugInHandler", ":", 289, " [", "CreateParameterPacket", "] ",
                          "processor param id ", out->id, " (", descriptor.mName, ") not found on audio engine (map size is ",
                          map.size(), ") '", mName, "'");
        return false;
    }
    if (it->second.name[0] == '\0')
    {
        log->LogIfEnabled("process", CLog::kError, "PlugInHandler", ":", 277, " [", "CreateParameterPacket", "] ",
                          "error paramid unknown");
        return false;
    }
    float converted = value;
    if (!ScaleParamValueToIProcessor(descriptor, static_cast<uint32_t>(it->second.stepCount), &converted, value))
        log->LogIfEnabled("parameters", CLog::kError, "PlugInHandler", ":", 283, " [", "CreateParameterPacket", "] ",
                          "couldnot map");
    out->value = converted;
    return true;
}

bool PlugInHandler::ScaleValueToIProcessor(const ParamDescriptor& descriptor, float* value)
{
    if (!descriptor.mIsList)
        return true;
    uint32_t steps = 0;
    const uint32_t id = static_cast<uint32_t>(descriptor.mProcessorParamId);
    if (descriptor.mTransmission == kTransmitToPreProcessor)
        steps = static_cast<uint32_t>(GetPreProcessorStepCount(id));
    else if (!mAllContinuous)
    {
        const auto it = mParamInfos.find(id);
        steps = it != mParamInfos.end() ? static_cast<uint32_t>(it->second.stepCount) : 0;
    }
    return ScaleParamValueToIProcessor(descriptor, steps, value, *value);
}

} // namespace Halvorn::WrapperLib
