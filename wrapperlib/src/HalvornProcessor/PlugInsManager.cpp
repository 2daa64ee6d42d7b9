#include "HalvornProcessor/PlugInsManager.h"

#include "HalvornProcessor/CreateHandler.h"
#include "HalvornProcessor/PrePlugInHandler.h"
#include "HalvornProcessor/ProcessorDescriptors.h"

#include "InstrumentCatalogue.h"
#include "Log.h"
#include "Resources.h"
#include "Timing.h"

#include <exception>
#include <utility>

namespace Halvorn::WrapperLib
{

namespace
{
/** A factory's product name, read up to its terminator or its 256th character. */
std::string FactoryName(const Halvorn::Processor::IProcessorFactory& factory)
{
    size_t length = 0;
    while (length < sizeof(factory.mName) && factory.mName[length] != '\0')
        ++length;
    return std::string(factory.mName, length);
}

void DestroyFactories(ProcessorFactories& factories)
{
    delete factories.first;
    delete factories.second;
    factories = { nullptr, nullptr };
}
} // namespace

PlugInsManager::PlugInsManager(uint32_t productCatalogueIndex)
    : mProductCatalogueIndex(productCatalogueIndex), mCache(std::make_unique<PluginCache>())
{
    mSetup.sampleRate = 44100.0f;
}

PlugInsManager::~PlugInsManager()
{
    mWarmUpInputs.clear();
    mWarmUpOutputs.clear();
    mWarmUpFeedback.clear();
    mReadBack.Resize(0);
    mQuotas.clear();
    // Cached instances first, then the worker (which destroys what is still pending).
    mCache.reset();
    mPreloaded.clear();
    mTransition.clear();
    mPrimary.clear();
    mPreProcessor.reset();
    for (auto& entry : mPlugInFactories)
        DestroyFactories(entry.second);
    mPlugInFactories.clear();
    mLibraries.clear();
}

std::array<std::vector<ProcessorSlot>*, 3> PlugInsManager::AllSlotVectors()
{
    return { &mPrimary, &mTransition, &mPreloaded };
}

bool PlugInsManager::Init(IParametersModifier* owner, IPerformanceManager* recorder)
{
    CLog* log = CLog::GetInstance();
    mOwner = owner;
    mRecorder = recorder;
    mLoaded = false;

    const ProcessorDescriptors& descriptors = *ProcessorDescriptors::GetInstance();
    const size_t count = descriptors.GetCount();
    const size_t slotCount = count == 1 ? 1 : kMaxSlots;
    for (std::vector<ProcessorSlot>* slots : AllSlotVectors())
    {
        slots->resize(slotCount);
        for (ProcessorSlot& slot : *slots)
            slot.Reset();
    }
    mReadBack.Resize(slotCount);
    mReadBack.ResetLocks();
    // Nothing processes while the manager is (re)initialised: every flag starts free.
    for (uint32_t i = 0; i < kMaxSlots; ++i)
    {
        if (mPrimaryFlags[i].GetValue() != MixerSlotFlag::kFree)
            mPrimaryFlags[i].ReleaseFromWriter();
        if (mTransitionFlags[i].GetValue() != MixerSlotFlag::kFree)
            mTransitionFlags[i].ReleaseFromWriter();
    }

    for (size_t i = 0; i < count; ++i)
    {
        const ProcessorDescriptor& desc = descriptors.Get(i);
        if (desc.mProcessorInstanceName.empty() || desc.mProcessorId != static_cast<int32_t>(i))
        {
            log->LogIfEnabled("description", CLog::kError, "one of the processor is bad");
            return false;
        }
        if (mPlugInFactories.count(desc.mProcessorId) != 0)
        {
            std::string state;
            for (size_t k = 0; k < count; ++k)
            {
                const ProcessorDescriptor& other = descriptors.Get(k);
                state += "ProcessorDescriptor idx" + std::to_string(k) + " Type:" + other.mProcessorFullName +
                         " Name:" + other.mProcessorInstanceName + " Id:" + std::to_string(other.mProcessorId) + "\n";
            }
            log->LogIfEnabled("description", CLog::kError, "twice the same ", "\n", "[LOG] ## ", "desc.mProcessorId",
                              " = ", desc.mProcessorId, "\n", "[LOG] ## ", "desc.mProcessorInstanceName", " = ",
                              desc.mProcessorInstanceName, " ProcessorDescriptor state:\n ", state);
            return false;
        }
    }
    return true;
}

bool PlugInsManager::LoadPlugInsFactories()
{
    CLog* log = CLog::GetInstance();
    if (mLoaded)
    {
        log->LogIfEnabled("internal", CLog::kError, "Plugins already loaded, no need to reload");
        return true;
    }
    const ProcessorDescriptors& descriptors = *ProcessorDescriptors::GetInstance();
    const size_t count = descriptors.GetCount();
    mLibraries.resize(count);

    bool result = true;
    for (size_t q = 0; q < count; ++q)
    {
        const ProcessorDescriptor& desc = descriptors.Get(q);
        const int32_t id = static_cast<int32_t>(q);
        bool succeeded = false;
        try
        {
            const std::string& name = desc.mProcessorFullName;
            std::string path;
            bool found = Resources::GetInstance()->FindResource(name, path, true, false);
            if (!found && name.rfind("./", 0) == 0)
                found = Resources::GetInstance()->FindResource(name.substr(2), path, true, false);
            if (!found)
                log->LogIfEnabled("process", CLog::kError, "unable to find lib: ", name);
            else
            {
                log->LogIfEnabled("process", CLog::kNotice, "Loading PlugIn ", path, "...");
                mLibraries[q] = DynamicLibrary();
                const ProcessorFactories factories = LoadProcessorFactories(mLibraries[q], path);
                auto stored = mPlugInFactories.find(id);
                if (stored != mPlugInFactories.end())
                {
                    DestroyFactories(stored->second);
                    stored->second = factories;
                }
                else
                    mPlugInFactories.emplace(id, factories);
                succeeded = factories.second != nullptr;
                if (succeeded && desc.mIsMain)
                {
                    const bool installed =
                        !mPrimary.empty() && PutProcessorInstanceInSlot(mPrimary[0], id, mProductCatalogueIndex);
                    result = result && installed;
                }
            }
        }
        catch (...)
        {
            log->LogIfEnabled("process", CLog::kError, "ERROR : exception caught");
            succeeded = false;
        }
        if (!succeeded)
        {
            log->LogIfEnabled("internal", CLog::kError, "could not load the engine ", "\n", "[LOG] ## ",
                              "processor_name.c_str()", " = ", desc.mProcessorInstanceName);
            result = false;
        }
    }
    mLoaded = true;
    InitEngineCache();
    return result;
}

bool PlugInsManager::SetupProcessing(const Halvorn::Processor::ProcessSetup& setup, const HostBufferSize& block)
{
    mSetup = setup;
    mHostBlockSize = block.mSize;
    mHostBlockSizeKnown = block.mFixed;
    for (std::vector<ProcessorSlot>* slots : AllSlotVectors())
        for (ProcessorSlot& slot : *slots)
            SetUpPluginSlot(slot);
    for (std::vector<ProcessorSlot>* slots : AllSlotVectors())
        for (ProcessorSlot& slot : *slots)
            if (slot.handler)
                slot.handler->ClearBuffers();
    return true;
}

bool PlugInsManager::InitEngine(ProcessorSlot& slot, int32_t processorId, uint32_t catalogueIndex, bool initFlag)
{
    CLog* log = CLog::GetInstance();
    slot.Reset();
    slot.processorId = processorId;

    const auto factories = mPlugInFactories.find(processorId);
    if (factories == mPlugInFactories.end())
    {
        log->LogIfEnabled("process", CLog::kError, "invalid processorid ", processorId, " for mPlugInFactories");
        return false;
    }
    if (factories->second.second == nullptr)
    {
        log->LogIfEnabled("process", CLog::kError, "invalid handler ", processorId, " for mPlugInFactories");
        return false;
    }
    const std::string name = FactoryName(*factories->second.second);

    bool initialised = false;
    try
    {
        {
            // Cache threads create handlers at the same time; the shared pre-processor holder is one.
            std::lock_guard<std::mutex> lock(mCreateMutex);
            slot.handler =
                CreateHandler(name, static_cast<int32_t>(catalogueIndex), factories->second, mPreProcessor, mRecorder);
        }
        initialised = slot.handler && slot.handler->Init(initFlag);
    }
    catch (const std::exception& e)
    {
        // An engine whose parameter table cannot be read (duplicate names) must not take the host down.
        log->LogIfEnabled("internal", CLog::kError, "engine initialisation failed: ", e.what());
        initialised = false;
    }
    if (!initialised)
    {
        log->LogIfEnabled("internal", CLog::kError, "could not init the engine ", name);
        return false;
    }
    slot.needsBinding = true;
    if (processorId < 0 || static_cast<size_t>(processorId) >= ProcessorDescriptors::GetInstance()->GetCount())
        log->LogIfEnabled("description", CLog::kError, "parameter not found");
    return SetUpPluginSlot(slot);
}

bool PlugInsManager::PutProcessorInstanceInSlot(ProcessorSlot& slot, int32_t processorId, uint32_t catalogueIndex)
{
    const std::string catalogueName =
        catalogueIndex < InstrumentCatalogue::kRowCount ? InstrumentCatalogue::GetName(catalogueIndex, true) : "";
    CTiming timing("PutProcessorInstanceInSlot " + catalogueName, CLog::kNotice, true, "timing");
    if (mOwner == nullptr)
        return false;

    if (slot.HasInstance())
    {
        if (slot.processorId == processorId)
            return SetUpPluginSlot(slot);
        ProcessorSlot outgoing = std::move(slot);
        AddToCacheOrDestroy(outgoing);
    }
    if (processorId == -1)
    {
        slot.processorId = -1;
        return true;
    }
    if (mCache->Take(processorId, slot))
        return SetUpPluginSlot(slot);

    size_t instances = mCache->Size();
    for (std::vector<ProcessorSlot>* slots : AllSlotVectors())
        for (const ProcessorSlot& record : *slots)
            instances += record.HasInstance() ? 1 : 0;
    if (instances >= mCacheSize)
        MakeRoomInCache();
    return InitEngine(slot, processorId, catalogueIndex, catalogueIndex == kLightInitCatalogueIndex);
}

bool PlugInsManager::SetUpPluginSlot(ProcessorSlot& slot)
{
    if (!slot.HasInstance())
    {
        slot.sampleRate = 0.0f;
        slot.hostBlockSize = 0;
        slot.hostBlockSizeKnown = false;
        return true;
    }
    CLog* log = CLog::GetInstance();
    bool result = true;
    if (slot.sampleRate != mSetup.sampleRate)
    {
        if (slot.handler->Setup(mSetup))
            slot.sampleRate = mSetup.sampleRate;
        else
        {
            log->LogIfEnabled("init", CLog::kError, "error when setting processor::setup on plug in handler ",
                              slot.handler->GetName(), " ", "PlugInsManager", ":", 464, " [", "SetUpPluginSlot", "] ");
            slot.sampleRate = 0.0f;
            result = false;
        }
    }
    const bool sizeChanged =
        slot.hostBlockSizeKnown != mHostBlockSizeKnown || (mHostBlockSizeKnown && slot.hostBlockSize != mHostBlockSize);
    if (sizeChanged)
    {
        if (slot.handler->SetHostBufferSize(HostBufferSize { mHostBlockSize, mHostBlockSizeKnown }))
        {
            slot.hostBlockSize = mHostBlockSize;
            slot.hostBlockSizeKnown = mHostBlockSizeKnown;
        }
        else
        {
            log->LogIfEnabled("init", CLog::kError, "error when setting processor::setup on plug in handler ",
                              slot.handler->GetName(), " ", "PlugInsManager", ":", 473, " [", "SetUpPluginSlot", "] ");
            result = false;
        }
    }
    return result;
}

void PlugInsManager::TakeProcessorFromSlot(uint32_t index)
{
    if (index >= mPrimary.size())
    {
        CLog::GetInstance()->LogIfEnabled("process", CLog::kError, "invalid processor slot id");
        return;
    }
    MixerSlotWriterLock hold(mPrimaryFlags[index]);
    if (mPrimary[index].HasInstance())
    {
        ProcessorSlot outgoing = std::move(mPrimary[index]);
        AddToCacheOrDestroy(outgoing);
    }
}

PlugInHandler* PlugInsManager::GetSlotHandler(uint32_t index)
{
    if (index >= mPrimary.size())
    {
        CLog::GetInstance()->LogIfEnabled("process", CLog::kError, "invalid processor slot id");
        return nullptr;
    }
    return mPrimary[index].handler.get();
}

bool PlugInsManager::CreateParameterPacket(uint32_t slotIndex, const ParamDescriptor& descriptor,
                                           ParameterPacket& packet, float value)
{
    if (slotIndex >= mPrimary.size() || !mPrimary[slotIndex].HasInstance())
        return false;
    return mPrimary[slotIndex].handler->CreateParameterPacket(descriptor, &packet, value);
}

bool PlugInsManager::ReadBackSlotParameters(uint32_t slot)
{
    if (slot >= mPrimary.size() || !mPrimary[slot].HasInstance())
        return false;
    const bool readOther = mOwner != nullptr && mOwner->IsReadBackEnabled(slot);
    return mReadBack.Read(slot, *mPrimary[slot].handler, readOther);
}

const std::vector<ReadBackItem>& PlugInsManager::SwapReadBackLists()
{
    return mReadBack.Swap();
}

size_t PlugInsManager::CountInstances(int32_t processorId) const
{
    size_t count = mCache->Count(processorId);
    for (const std::vector<ProcessorSlot>* slots : { &mPrimary, &mTransition, &mPreloaded })
        for (const ProcessorSlot& record : *slots)
            count += record.HasInstance() && record.processorId == processorId ? 1 : 0;
    return count;
}

size_t PlugInsManager::CountUsedSlots() const
{
    size_t count = 0;
    for (const ProcessorSlot& record : mPrimary)
        count += record.HasInstance() ? 1 : 0;
    return count;
}

void PlugInsManager::SetQuota(int32_t processorId, uint32_t minCount, uint32_t maxCount)
{
    mQuotas[processorId] = Quota { minCount, maxCount };
}

PlugInsManager::Quota PlugInsManager::GetQuota(int32_t processorId)
{
    return mQuotas.try_emplace(processorId).first->second;
}

std::thread PlugInsManager::StartCacheThread(std::function<void()> body)
{
    return std::thread(std::move(body));
}

} // namespace Halvorn::WrapperLib
