// The VST2 effect around a VST3 class: the state chunk.
#include "Vst2Wrapper.h"

#include "Log.h"
#include "LogMacros.h"
#include "Vst2ChunkFormat.h"

#include <public.sdk/source/common/memorystream.h>

namespace Halvorn::WrapperLib::Vst2
{

using namespace Steinberg;

namespace
{
constexpr const char* kCategory = "vst2";

std::string_view StreamBytes(MemoryStream& stream)
{
    return std::string_view(stream.getData(), static_cast<size_t>(stream.getSize()));
}

/** Whether two interface pointers are views of one object (their FUnknown identity). */
bool IsSameObject(FUnknown* a, FUnknown* b)
{
    FUnknown* first = nullptr;
    FUnknown* second = nullptr;
    a->queryInterface(FUnknown::iid, reinterpret_cast<void**>(&first));
    b->queryInterface(FUnknown::iid, reinterpret_cast<void**>(&second));
    const bool same = first != nullptr && first == second;
    if (first != nullptr)
        first->release();
    if (second != nullptr)
        second->release();
    return same;
}
} // namespace

intptr_t Wrapper::GetChunk(void** data)
{
    if (data == nullptr)
        return 0;
    *data = nullptr;
    MemoryStream component;
    if (mComponent->getState(&component) != kResultOk)
    {
        HLOG_ERROR(kCategory, "the component could not save its state; no chunk given");
        return 0;
    }
    MemoryStream controller;
    if (mController != nullptr && mController->getState(&controller) != kResultOk)
    {
        HLOG_ERROR(kCategory, "the controller could not save its state; no chunk given");
        return 0;
    }
    // Kept until the next request: the host reads it after this call returns.
    mChunk = BuildChunk(StreamBytes(component), StreamBytes(controller));
    *data = mChunk.data();
    return static_cast<intptr_t>(mChunk.size());
}

intptr_t Wrapper::SetChunk(const void* data, intptr_t size)
{
    const std::optional<ChunkStates> states = size > 0 ? SplitChunk(data, static_cast<size_t>(size)) : std::nullopt;
    if (!states)
    {
        HLOG_ERROR(kCategory, "the host's chunk is truncated or corrupt; nothing applied", HLOG_VAR(size));
        return 0;
    }
    // Values the host set before are older than the state: the processor must not get them after it.
    DropPendingForProcess();
    MemoryStream component(const_cast<char*>(states->component.data()), static_cast<TSize>(states->component.size()));
    if (mComponent->setState(&component) != kResultOk)
    {
        HLOG_ERROR(kCategory, "the component refused the chunk's state");
        return 0;
    }
    if (mController == nullptr)
        return 1;
    int64 position = 0;
    component.seek(0, IBStream::kIBSeekSet, &position);
    mController->setComponentState(&component);
    // A class that is its own controller has just read this state: reading it again would apply it twice.
    if (!IsSameObject(mComponent, mController))
    {
        MemoryStream controller(const_cast<char*>(states->controller.data()),
                                static_cast<TSize>(states->controller.size()));
        if (mController->setState(&controller) != kResultOk)
        {
            HLOG_ERROR(kCategory, "the controller refused the chunk's state");
            return 0;
        }
    }
    return 1;
}

} // namespace Halvorn::WrapperLib::Vst2
