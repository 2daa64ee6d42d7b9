#include "HalvornProcessor/MultiPlugInHandler.h"

#include "Log.h"

namespace Halvorn::WrapperLib
{

namespace
{
constexpr const char* kProcess = "process";
}

MultiPlugInHandler::MultiPlugInHandler(std::string name, int32_t tag, Halvorn::Processor::IProcessorFactory* factory,
                                       IPerformanceManager* recorder)
    : PlugInHandler(std::move(name), tag, factory, recorder)
{
    mHeldValues.max_load_factor(1.0f);
    mHeldData.max_load_factor(1.0f);
    mEmptyParamInfos.max_load_factor(1.0f);
    mSendDuringTransition.max_load_factor(1.0f);
}

MultiPlugInHandler::~MultiPlugInHandler() = default;

bool MultiPlugInHandler::PreProcess(ProcessData& data)
{
    return IsActiveWithPreProcessor() && mPreProcessor->Process(data);
}

void MultiPlugInHandler::ClearBuffers()
{
    PlugInHandler::ClearBuffers();
    if (IsActiveWithPreProcessor())
        mPreProcessor->ClearBuffers();
}

const PlugInHandler::ParamInfoMap& MultiPlugInHandler::GetParamInfoMap(int32_t transmission) const
{
    if (transmission == kTransmitToPreProcessor)
        return mPreProcessor != nullptr ? mPreProcessor->GetParamInfoMap(transmission) : mEmptyParamInfos;
    return mParamInfos;
}

bool MultiPlugInHandler::Setup(const Halvorn::Processor::ProcessSetup& setup)
{
    if (IsActiveWithPreProcessor())
        mPreProcessor->Setup(setup);
    return PlugInHandler::Setup(setup);
}

bool MultiPlugInHandler::SetHostBufferSize(const HostBufferSize& size)
{
    if (IsActiveWithPreProcessor())
        mPreProcessor->SetHostBufferSize(size);
    return PlugInHandler::SetHostBufferSize(size);
}

bool MultiPlugInHandler::Init(bool lightInit)
{
    bool result = false;
    if (!mProcessor)
        CLog::GetInstance()->LogIfEnabled(kProcess, CLog::kError, "Processor has not been initialized");
    else
        result = InitProcessor(mProcessor.get(), mRebufferizer, 0, lightInit, mParamInfos, mNameMap);

    if (IsActiveWithPreProcessor())
    {
        mPreProcessor->SetIdOffset(static_cast<uint32_t>(mParamInfos.size()));
        const bool preResult = mPreProcessor->Init(lightInit);
        result = result && preResult;
    }
    if (mPreProcessor != nullptr)
        PrepareHeldStorage();
    return result;
}

bool MultiPlugInHandler::Terminate()
{
    const bool own = PlugInHandler::Terminate();
    if (own && IsActiveWithPreProcessor())
        return mPreProcessor->Terminate();
    // An inactive instance does not own the pre-processor's lifetime: its termination is not complete.
    return false;
}

bool MultiPlugInHandler::SetParameterValue(const ParamDescriptor& descriptor, float engineValue)
{
    bool result = true;
    if (descriptor.mTransmission != kTransmitToPreProcessor)
    {
        result = mInitialized && mProcessor &&
                 mProcessor->SetParameterValue(static_cast<uint32_t>(descriptor.mProcessorParamId), engineValue);
        if (descriptor.mTransmission != kTransmitToBoth)
            return result;
    }

    if (IsActiveWithPreProcessor())
        return SendValueToPreProcessor(descriptor, engineValue, result);

    const uint32_t key = descriptor.mHasPreProcessorParamId ? descriptor.mPreProcessorParamId
                                                            : static_cast<uint32_t>(descriptor.mProcessorParamId);
    if (mPreProcessor != nullptr && descriptor.mSendToPreprocessorDuringTransition)
    {
        DropHeldValue(key);
        return SendValueToPreProcessor(descriptor, engineValue, result);
    }
    // A value that could not be held would never reach the pre-processor: report it as not set.
    return HoldValue(key, engineValue) && result;
}

bool MultiPlugInHandler::SendValueToPreProcessor(const ParamDescriptor& descriptor, float engineValue, bool result)
{
    const uint32_t offset = mPreProcessor->GetIdOffset();
    uint32_t id = static_cast<uint32_t>(descriptor.mProcessorParamId);
    if (id < offset)
    {
        if (!descriptor.mHasPreProcessorParamId)
            return false;
        id = descriptor.mPreProcessorParamId;
        if (id < offset)
            return false;
    }
    Halvorn::Processor::IProcessor* engine = mPreProcessor->GetProcessor();
    const bool sent = engine != nullptr && engine->SetParameterValue(id - offset, engineValue);
    return result && sent;
}

bool MultiPlugInHandler::GetParameterValue(uint32_t id, float* value)
{
    if (id < mParamInfos.size())
        return PlugInHandler::GetParameterValue(id, value);
    if (mPreProcessor == nullptr || id < mPreProcessor->GetIdOffset())
        return false;
    Halvorn::Processor::IProcessor* engine = mPreProcessor->GetProcessor();
    return engine != nullptr && engine->GetParameterValue(id - mPreProcessor->GetIdOffset(), value);
}

bool MultiPlugInHandler::GetParameterData(uint32_t id, void* destination, uint32_t* size)
{
    if (id < mParamInfos.size())
        return PlugInHandler::GetParameterData(id, destination, size);
    if (mPreProcessor == nullptr || id < mPreProcessor->GetIdOffset())
        return false;
    Halvorn::Processor::IProcessor* engine = mPreProcessor->GetProcessor();
    return engine != nullptr && engine->GetParameterData(id - mPreProcessor->GetIdOffset(), destination, size);
}

bool MultiPlugInHandler::SetParameterData(uint32_t id, const uint8_t* bytes, int32_t* size)
{
    if (id < mParamInfos.size())
        return PlugInHandler::SetParameterData(id, bytes, size);
    if (IsActiveWithPreProcessor())
        return SendDataToPreProcessor(id, bytes, size);
    if (mPreProcessor != nullptr && mSendDuringTransition.count(id) != 0)
    {
        DropHeldData(id);
        return SendDataToPreProcessor(id, bytes, size);
    }
    return HoldData(id, bytes, size);
}

bool MultiPlugInHandler::SendDataToPreProcessor(uint32_t id, const uint8_t* bytes, int32_t* size)
{
    const uint32_t offset = mPreProcessor->GetIdOffset();
    if (id < offset)
        return false;
    Halvorn::Processor::IProcessor* engine = mPreProcessor->GetProcessor();
    return engine != nullptr && engine->SetParameterData(id - offset, bytes, size);
}

bool MultiPlugInHandler::SetEngineParameter(const ParameterPacket& packet)
{
    const uint32_t id = static_cast<uint32_t>(packet.id);
    if (packet.id >= 0 && id < mParamInfos.size())
        return PlugInHandler::SetEngineParameter(packet);
    if (IsActiveWithPreProcessor())
        return mPreProcessor->SetEngineParameter(packet);
    if (mPreProcessor != nullptr && mSendDuringTransition.count(id) != 0)
    {
        DropHeldValue(id);
        return mPreProcessor->SetEngineParameter(packet);
    }
    HoldValue(id, packet.value);
    return false;
}

std::optional<uint32_t> MultiPlugInHandler::FindPreProcessorParamId(const std::string& name) const
{
    if (!IsActiveWithPreProcessor())
        return std::nullopt;
    return mPreProcessor->FindPreProcessorParamId(name);
}

void MultiPlugInHandler::SetSharedParamLink(uint32_t preId, int32_t processorId)
{
    if (IsActiveWithPreProcessor())
        mPreProcessor->SetSharedParamLink(preId, processorId);
    else
        PlugInHandler::SetSharedParamLink(preId, processorId);
}

const std::unordered_map<uint32_t, int32_t>& MultiPlugInHandler::GetSharedParamLinks() const
{
    return IsActiveWithPreProcessor() ? mPreProcessor->GetSharedParamLinks() : PlugInHandler::GetSharedParamLinks();
}

int32_t MultiPlugInHandler::GetPreProcessorStepCount(uint32_t id) const
{
    return mPreProcessor != nullptr ? mPreProcessor->GetPreProcessorStepCount(id) : 0;
}

void MultiPlugInHandler::AddTransitionTriggerParam(uint32_t id)
{
    if (id < mParamInfos.size())
        PlugInHandler::AddTransitionTriggerParam(id);
    else if (mPreProcessor != nullptr)
        mPreProcessor->AddTransitionTriggerParam(id);
}

void MultiPlugInHandler::SetPreProcessorHandler(PlugInHandler* handler)
{
    mPreProcessor = dynamic_cast<PrePlugInHandler*>(handler);
    if (handler != nullptr && mPreProcessor == nullptr)
        CLog::GetInstance()->LogIfEnabled(kProcess, CLog::kError, "Handler '", handler->GetName(),
                                          "' is not a pre-processor handler; ", GetName(), " keeps none");
    if (mPreProcessor != nullptr)
        PrepareHeldStorage();
}

void MultiPlugInHandler::SetPreProcessorActive(bool active)
{
    if (!active)
    {
        mPreProcessorActive = false;
        return;
    }
    mPreProcessorActive = mPreProcessor != nullptr;
    if (mPreProcessor == nullptr)
        return;

    Halvorn::Processor::IProcessor* engine = mPreProcessor->GetProcessor();
    const uint32_t offset = mPreProcessor->GetIdOffset();
    const bool bracket =
        engine != nullptr && mPreProcessor->HasPresetLoading() && mPreProcessor->GetPresetLoadingId() >= offset;
    if (bracket)
        engine->SetParameterValue(mPreProcessor->GetPresetLoadingId() - offset, 1.0f);

    if (mHeldValueCount != 0)
        for (auto& [id, held] : mHeldValues)
        {
            if (!held.mHeld)
                continue;
            if (engine != nullptr && id >= offset)
                engine->SetParameterValue(id - offset, held.mValue);
            held.mHeld = false;
        }
    mHeldValueCount = 0;

    if (mHeldDataCount != 0)
        for (auto& [id, held] : mHeldData)
        {
            if (!held.mHeld)
                continue;
            // The engine may write the size back; our copy keeps its own.
            int32_t size = held.mSize;
            if (engine != nullptr && id >= offset)
                engine->SetParameterData(id - offset, held.mBytes.data(), &size);
            held.mHeld = false;
        }
    mHeldDataCount = 0;

    if (bracket)
        engine->SetParameterValue(mPreProcessor->GetPresetLoadingId() - offset, 0.0f);
}

void MultiPlugInHandler::PrepareHeldStorage()
{
    const ParamInfoMap& infos = mPreProcessor->GetParamInfos();
    std::unordered_map<uint32_t, HeldValue> values;
    std::unordered_map<uint32_t, HeldData> data;
    values.max_load_factor(1.0f);
    data.max_load_factor(1.0f);
    values.reserve(infos.size());
    data.reserve(infos.size());
    size_t valueCount = 0;
    size_t dataCount = 0;
    for (const auto& [id, info] : infos)
    {
        HeldValue value;
        if (const auto old = mHeldValues.find(id); old != mHeldValues.end() && old->second.mHeld)
        {
            value = old->second;
            ++valueCount;
        }
        values.emplace(id, value);

        if (info.dataSize == 0)
            continue;
        HeldData block;
        block.mBytes.resize(static_cast<size_t>(info.dataSize));
        if (const auto old = mHeldData.find(id);
            old != mHeldData.end() && old->second.mHeld && static_cast<uint64_t>(old->second.mSize) <= info.dataSize)
        {
            std::copy_n(old->second.mBytes.begin(), old->second.mSize, block.mBytes.begin());
            block.mSize = old->second.mSize;
            block.mHeld = true;
            ++dataCount;
        }
        data.emplace(id, std::move(block));
    }
    mHeldValues.swap(values);
    mHeldData.swap(data);
    mHeldValueCount = valueCount;
    mHeldDataCount = dataCount;
}

bool MultiPlugInHandler::HoldValue(uint32_t id, float value)
{
    const auto it = mHeldValues.find(id);
    if (it == mHeldValues.end())
    {
        // Ids below the offset are the processor's own (a shared value without pre-processor id):
        // they have no pre-processor parameter to wait for, as when it is active.
        if (mPreProcessor == nullptr || id >= mPreProcessor->GetIdOffset())
            CLog::GetInstance()->LogIfEnabled(kProcess, CLog::kError, "Pre-processor param id ", id,
                                              " is unknown; its value is not held for activation");
        return false;
    }
    if (!it->second.mHeld)
        ++mHeldValueCount;
    it->second.mValue = value;
    it->second.mHeld = true;
    return true;
}

void MultiPlugInHandler::DropHeldValue(uint32_t id)
{
    const auto it = mHeldValues.find(id);
    if (it != mHeldValues.end() && it->second.mHeld)
    {
        it->second.mHeld = false;
        --mHeldValueCount;
    }
}

bool MultiPlugInHandler::HoldData(uint32_t id, const uint8_t* bytes, const int32_t* size)
{
    CLog* log = CLog::GetInstance();
    const auto it = mHeldData.find(id);
    if (it == mHeldData.end())
    {
        log->LogIfEnabled(kProcess, CLog::kError, "Pre-processor param id ", id,
                          " has no declared data size; its data are not held for activation");
        return false;
    }
    HeldData& held = it->second;
    if (size == nullptr || *size < 0 || static_cast<size_t>(*size) > held.mBytes.size() ||
        (bytes == nullptr && *size > 0))
    {
        log->LogIfEnabled(kProcess, CLog::kError, "Pre-processor data for param id ", id,
                          " refused: ", size != nullptr ? static_cast<long long>(*size) : -1LL, " bytes, ",
                          held.mBytes.size(), " declared");
        return false;
    }
    if (*size > 0)
        std::copy_n(bytes, *size, held.mBytes.begin());
    held.mSize = *size;
    if (!held.mHeld)
        ++mHeldDataCount;
    held.mHeld = true;
    return true;
}

void MultiPlugInHandler::DropHeldData(uint32_t id)
{
    const auto it = mHeldData.find(id);
    if (it != mHeldData.end() && it->second.mHeld)
    {
        it->second.mHeld = false;
        --mHeldDataCount;
    }
}

} // namespace Halvorn::WrapperLib
