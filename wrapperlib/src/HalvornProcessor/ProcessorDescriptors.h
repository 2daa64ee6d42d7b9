#pragma once

#include "Singleton.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace Halvorn::WrapperLib
{

/** One engine library instance declared by a processor description. */
struct ProcessorDescriptor
{
    /** The engine library's full path (libpath + "/lib" + libname + ".so"). */
    std::string mProcessorFullName;
    std::string mProcessorInstanceName;
    /** Position in the list; -1 in the default descriptor. */
    int32_t mProcessorId = -1;
    /** The processor installed in slot 0 at load time. */
    bool mIsMain = false;
};

/**
 * The process-wide list of engine library instances, filled by the description loaders and read by
 * the engine loader and the parameter binding. Descriptors are only ever appended; each keeps its
 * position (its id) and its address for the life of the list.
 *
 * Loads of different descriptions may run at the same time, and other threads may read meanwhile:
 * additions take a mutex, reads take none. A descriptor is complete before the count that makes it
 * visible is published (release), and readers load that count (acquire) first, so a reader sees
 * only complete descriptors that never change. The list has room for kCapacity descriptors.
 */
class ProcessorDescriptors : public CSingleton<ProcessorDescriptors>
{
public:
    /** More descriptors than any set of descriptions needs (an instrument runs at most three). */
    static constexpr size_t kCapacity = 1024;

    enum class AddResult
    {
        kAdded,
        /** Empty full name or instance name, or the list is full (logged). */
        kRefused,
        /** A descriptor with the same instance name exists (nothing logged). */
        kDuplicateInstance,
    };

    /**
     * Appends a descriptor with id = its position. An empty text logs "empty id or type of
     * descriptor" (category "description", error) and answers false. Any thread.
     */
    bool AddDescriptor(const std::string& fullName, const std::string& instanceName, bool isMain);

    /** AddDescriptor, unless a descriptor of the same instance name exists: the test and the addition are one step. */
    AddResult AddDescriptorIfNew(const std::string& fullName, const std::string& instanceName, bool isMain);

    /** Number of descriptors. Any thread. */
    size_t GetCount() const { return mCount.load(std::memory_order_acquire); }

    /** The descriptor at `index`, or the default descriptor beyond the list. Any thread. */
    const ProcessorDescriptor& Get(size_t index) const;

    /** The first descriptor of that instance name (exact comparison), or null. Any thread. */
    const ProcessorDescriptor* FindByInstanceName(std::string_view instanceName) const;

    /**
     * The first descriptor of that instance name; when none has it, logs "ProcessorDescriptors:
     * processor not found: " + name (category "description", error) and answers the default
     * descriptor. Any thread.
     */
    const ProcessorDescriptor& FindByInstanceNameOrDefault(const std::string& instanceName) const;

    /** The first descriptor flagged main, or null. Any thread. */
    const ProcessorDescriptor* FindMain() const;

    /**
     * The first descriptor whose full name contains `name` (the first descriptor for an empty name);
     * when none does, logs "The processor fullname has not been found in any libpath xml tags for " +
     * name (category "description", error) and answers the default descriptor. Any thread.
     */
    const ProcessorDescriptor& FindByFullName(const std::string& name) const;

    /** Empty texts, id -1, not main: the answer of failed lookups. */
    const ProcessorDescriptor& GetDefault() const { return mDefault; }

protected:
    friend class CSingleton<ProcessorDescriptors>;
    ProcessorDescriptors() = default;

private:
    AddResult Add(const std::string& fullName, const std::string& instanceName, bool isMain, bool unique);

    std::mutex mAddMutex;
    std::array<std::unique_ptr<const ProcessorDescriptor>, kCapacity> mEntries;
    std::atomic<size_t> mCount { 0 };
    const ProcessorDescriptor mDefault {};
};

} // namespace Halvorn::WrapperLib
