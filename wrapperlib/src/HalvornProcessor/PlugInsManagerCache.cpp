// Engine cache of the plug-ins manager: trimming and pre-filling, keeping or retiring instances.

#include "HalvornProcessor/PlugInsManager.h"

#include "HalvornProcessor/ProcessorDescriptors.h"

#include "InstrumentCatalogue.h"
#include "Log.h"
#include "StringUtils.h"
#include "Timing.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <utility>

namespace Halvorn::WrapperLib
{

namespace
{
/** One engine to create for the cache. */
struct CacheJob
{
    int32_t processorId = -1;
    uint32_t catalogueIndex = 0;
    ProcessorSlot record;
    bool created = false;
};
} // namespace

uint32_t PlugInsManager::CatalogueIndexOf(int32_t processorId) const
{
    const ProcessorDescriptors& descriptors = *ProcessorDescriptors::GetInstance();
    const ProcessorDescriptor* main = descriptors.FindMain();
    if (main != nullptr && main->mProcessorId == processorId)
        return mProductCatalogueIndex;
    if (processorId < 0)
        return 0;
    // The first folder or file name of the library path that names a product of the catalogue.
    for (const std::string& component :
         SplitString(descriptors.Get(static_cast<size_t>(processorId)).mProcessorFullName, "/", false))
    {
        if (component.empty())
            continue;
        if (const uint32_t index = InstrumentCatalogue::GetIndexFromName(component); index != 0)
            return index;
    }
    return 0;
}

void PlugInsManager::InitEngineCache()
{
    CLog* log = CLog::GetInstance();
    if (mCacheSize == 0)
    {
        mCache->DestroyAll();
        return;
    }
    mCache->Reserve(mCacheSize);

    // Quotas: never more instances of a processor than its maximum.
    for (auto& [processorId, quota] : mQuotas)
    {
        quota.minCount = std::min(quota.minCount, quota.maxCount);
        size_t inSlots = 0;
        for (const ProcessorSlot& record : mPrimary)
            inSlots += record.HasInstance() && record.processorId == processorId ? 1 : 0;
        while (quota.maxCount < inSlots + mCache->Count(processorId) && mCache->RemoveFirstOf(processorId))
        {
        }
    }
    // Size: the cache and the used slots together stay within the cache size.
    const size_t usedSlots = CountUsedSlots();
    while (!mCache->Empty() && mCacheSize < mCache->Size() + usedSlots)
        mCache->RemoveAt(0);

    log->LogIfEnabled("init", CLog::kNotice, "Initializing audio engine cache...");

    std::vector<CacheJob> jobs;
    int64_t created = static_cast<int64_t>(mCache->Size());
    for (auto& [processorId, quota] : mQuotas)
    {
        quota.minCount = std::min(quota.minCount, quota.maxCount);
        const int64_t want = std::max<int64_t>(
            static_cast<int64_t>(quota.minCount) - static_cast<int64_t>(CountInstances(processorId)), 0);
        const int64_t room = static_cast<int64_t>(mCacheSize) - created - static_cast<int64_t>(usedSlots);
        const int64_t count = room <= 0 ? 0 : std::min(room, want);
        for (int64_t k = 0; k < count; ++k)
        {
            CacheJob job;
            job.processorId = processorId;
            job.catalogueIndex = CatalogueIndexOf(processorId);
            jobs.push_back(std::move(job));
        }
        created += count;
    }

    {
        CTiming timing("Create " + std::to_string(jobs.size()) + " engines in cache", CLog::kNotice, true, "timing");
        std::atomic<size_t> next { 0 };
        auto work = [this, &jobs, &next]
        {
            for (size_t j = next.fetch_add(1); j < jobs.size(); j = next.fetch_add(1))
            {
                CacheJob& job = jobs[j];
                try
                {
                    job.created = InitEngine(job.record, job.processorId, job.catalogueIndex, false);
                }
                catch (const std::exception& e)
                {
                    CLog::GetInstance()->LogIfEnabled("init", CLog::kError, "engine creation failed: ", e.what());
                    job.created = false;
                }
                if (!job.created)
                {
                    const ProcessorDescriptor& desc =
                        ProcessorDescriptors::GetInstance()->Get(static_cast<size_t>(job.processorId));
                    CLog::GetInstance()->LogIfEnabled("init", CLog::kError, "Failed to create processor for ",
                                                      desc.mProcessorInstanceName);
                }
            }
        };
        std::vector<std::thread> pool;
        const size_t threadCount = std::min<size_t>(kCacheThreadCount, jobs.size());
        for (size_t t = 0; t < threadCount; ++t)
        {
            try
            {
                pool.push_back(StartCacheThread(work));
            }
            catch (const std::exception& e)
            {
                // Fewer threads (or none) only slow the pre-fill down; engines missing from the
                // cache are created when a slot needs them.
                log->LogIfEnabled("init", CLog::kError, "Engine cache: could not start a creation thread: ", e.what());
                break;
            }
        }
        if (pool.empty() && !jobs.empty())
            log->LogIfEnabled("init", CLog::kError, "Engine cache not pre-filled: engines are created when needed");
        for (std::thread& thread : pool)
            thread.join();
    }

    for (CacheJob& job : jobs)
        if (job.created)
            mCache->Insert(std::move(job.record));
}

bool PlugInsManager::AddToCacheOrDestroy(ProcessorSlot& record)
{
    CTiming timing("AddToCacheOrDestroy " + (record.HasInstance() ? record.handler->GetName() : std::string("Unknown")),
                   CLog::kNotice, true, "timing");
    if (!record.HasInstance())
    {
        record.Reset();
        return false;
    }
    const int32_t processorId = record.processorId;
    const size_t instances = CountInstances(processorId);
    size_t total = mCache->Size();
    for (std::vector<ProcessorSlot>* slots : AllSlotVectors())
        for (const ProcessorSlot& other : *slots)
            total += other.HasInstance() ? 1 : 0;

    const ProcessorDescriptors& descriptors = *ProcessorDescriptors::GetInstance();
    const ProcessorDescriptor* main = descriptors.FindMain();
    if (main == nullptr)
    {
        CLog::GetInstance()->LogIfEnabled("description", CLog::kError,
                                          "ProcessorDescriptors: main processor not found.");
        main = &descriptors.GetDefault();
    }
    const bool isMain = processorId == main->mProcessorId;

    if (!isMain && !(mCacheSize != 0 && instances < GetQuota(processorId).maxCount))
    {
        mCache->GetGC().Add(std::move(record));
        return false;
    }
    if (total >= mCacheSize && !MakeRoomInCache() && !isMain)
    {
        mCache->GetGC().Add(std::move(record));
        return false;
    }
    mCache->Insert(std::move(record));
    return true;
}

bool PlugInsManager::MakeRoomInCache()
{
    for (size_t i = 0; i < mCache->Size(); ++i)
    {
        const int32_t processorId = mCache->At(i).processorId;
        if (GetQuota(processorId).minCount < CountInstances(processorId))
        {
            mCache->RemoveAt(i);
            return true;
        }
    }
    return false;
}

} // namespace Halvorn::WrapperLib
