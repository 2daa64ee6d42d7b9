#include "HalvornProcessor/PrePlugInHandler.h"

#include "Log.h"

namespace Halvorn::WrapperLib
{

PrePlugInHandler::PrePlugInHandler(std::string name, int32_t tag, Halvorn::Processor::IProcessorFactory* factory,
                                   IPerformanceManager* recorder)
    : PlugInHandler(std::move(name), tag, factory, recorder)
{
}

bool PrePlugInHandler::Init(bool lightInit)
{
    if (!mProcessor)
    {
        CLog::GetInstance()->LogIfEnabled("process", CLog::kError, "Processor has not been initialized");
        return false;
    }
    const bool result = InitProcessor(mProcessor.get(), mRebufferizer, mIdOffset, lightInit, mParamInfos, mNameMap);
    const auto it = mNameMap.find("PresetLoading");
    mHasPresetLoading = it != mNameMap.end();
    mPresetLoadingId = mHasPresetLoading ? it->second : 0;
    return result;
}

bool PrePlugInHandler::SetParameterValue(const ParamDescriptor& descriptor, float engineValue)
{
    uint32_t id = static_cast<uint32_t>(descriptor.mProcessorParamId);
    if (id < mIdOffset)
    {
        if (!descriptor.mHasPreProcessorParamId)
            return false;
        id = descriptor.mPreProcessorParamId;
        // A pre-processor id below the offset would wrap around into a bogus engine index.
        if (id < mIdOffset)
            return false;
    }
    return mProcessor && mProcessor->SetParameterValue(id - mIdOffset, engineValue);
}

// Ids below the offset belong to the processor: answering them with id - offset would hand the
// engine a wrapped-around index, so they are refused here.

bool PrePlugInHandler::GetParameterValue(uint32_t id, float* value)
{
    return id >= mIdOffset && mProcessor && mProcessor->GetParameterValue(id - mIdOffset, value);
}

bool PrePlugInHandler::SetParameterData(uint32_t id, const uint8_t* bytes, int32_t* size)
{
    return id >= mIdOffset && mProcessor && mProcessor->SetParameterData(id - mIdOffset, bytes, size);
}

bool PrePlugInHandler::GetParameterData(uint32_t id, void* destination, uint32_t* size)
{
    return id >= mIdOffset && mProcessor && mProcessor->GetParameterData(id - mIdOffset, destination, size);
}

bool PrePlugInHandler::SetEngineParameter(const ParameterPacket& packet)
{
    if (packet.id < 0)
        return false;
    const uint32_t id = static_cast<uint32_t>(packet.id);
    if (id >= mIdOffset && mProcessor)
        mProcessor->SetParameterValue(id - mIdOffset, packet.value);
    return mTransitionTriggers.count(id) != 0;
}

std::optional<uint32_t> PrePlugInHandler::FindPreProcessorParamId(const std::string& name) const
{
    const auto it = mNameMap.find(name);
    if (it == mNameMap.end())
        return std::nullopt;
    return it->second;
}

int32_t PrePlugInHandler::GetPreProcessorStepCount(uint32_t id) const
{
    if (mAllContinuous)
        return 0;
    const auto it = mParamInfos.find(id);
    return it != mParamInfos.end() ? it->second.stepCount : 0;
}

} // namespace Halvorn::WrapperLib
