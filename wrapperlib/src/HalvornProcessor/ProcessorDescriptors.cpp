#include "HalvornProcessor/ProcessorDescriptors.h"

#include "LogMacros.h"

namespace Halvorn::WrapperLib
{

bool ProcessorDescriptors::AddDescriptor(const std::string& fullName, const std::string& instanceName, bool isMain)
{
    return Add(fullName, instanceName, isMain, false) == AddResult::kAdded;
}

ProcessorDescriptors::AddResult ProcessorDescriptors::AddDescriptorIfNew(const std::string& fullName,
                                                                         const std::string& instanceName, bool isMain)
{
    return Add(fullName, instanceName, isMain, true);
}

ProcessorDescriptors::AddResult ProcessorDescriptors::Add(const std::string& fullName, const std::string& instanceName,
                                                          bool isMain, bool unique)
{
    std::lock_guard lock(mAddMutex);
    const size_t count = mCount.load(std::memory_order_relaxed);
    if (unique)
    {
        for (size_t i = 0; i < count; ++i)
        {
            if (mEntries[i]->mProcessorInstanceName == instanceName)
                return AddResult::kDuplicateInstance;
        }
    }
    if (fullName.empty() || instanceName.empty())
    {
        HLOG_ERROR("description", "empty id or type of descriptor");
        return AddResult::kRefused;
    }
    if (count == kCapacity)
    {
        HLOG_ERROR("description", "no room for another processor descriptor", HLOG_VAR(instanceName));
        return AddResult::kRefused;
    }
    auto descriptor = std::make_unique<ProcessorDescriptor>();
    descriptor->mProcessorFullName = fullName;
    descriptor->mProcessorInstanceName = instanceName;
    descriptor->mProcessorId = static_cast<int32_t>(count);
    descriptor->mIsMain = isMain;
    mEntries[count] = std::move(descriptor);
    mCount.store(count + 1, std::memory_order_release);
    return AddResult::kAdded;
}

const ProcessorDescriptor& ProcessorDescriptors::Get(size_t index) const
{
    return index < GetCount() ? *mEntries[index] : mDefault;
}

const ProcessorDescriptor* ProcessorDescriptors::FindByInstanceName(std::string_view instanceName) const
{
    const size_t count = GetCount();
    for (size_t i = 0; i < count; ++i)
    {
        if (mEntries[i]->mProcessorInstanceName == instanceName)
            return mEntries[i].get();
    }
    return nullptr;
}

const ProcessorDescriptor& ProcessorDescriptors::FindByInstanceNameOrDefault(const std::string& instanceName) const
{
    if (const ProcessorDescriptor* found = FindByInstanceName(instanceName))
        return *found;
    HLOG_ERROR("description", "ProcessorDescriptors: processor not found: " + instanceName);
    return GetDefault();
}

const ProcessorDescriptor* ProcessorDescriptors::FindMain() const
{
    const size_t count = GetCount();
    for (size_t i = 0; i < count; ++i)
    {
        if (mEntries[i]->mIsMain)
            return mEntries[i].get();
    }
    return nullptr;
}

const ProcessorDescriptor& ProcessorDescriptors::FindByFullName(const std::string& name) const
{
    const size_t count = GetCount();
    for (size_t i = 0; i < count; ++i)
    {
        if (name.empty() || mEntries[i]->mProcessorFullName.find(name) != std::string::npos)
            return *mEntries[i];
    }
    HLOG_ERROR("description", "The processor fullname has not been found in any libpath xml tags for " + name);
    return mDefault;
}

} // namespace Halvorn::WrapperLib
