#include "AllocationProbe.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local bool tProbing = false;
thread_local size_t tLargest = 0;

void* Allocate(size_t size)
{
    if (tProbing && size > tLargest)
        tLargest = size;
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}
} // namespace

void* operator new(size_t size)
{
    return Allocate(size);
}

void* operator new[](size_t size)
{
    return Allocate(size);
}

// The nothrow forms must come from the same heap as the deletes above (the standard library's
// temporary buffers use them); otherwise a sanitizer sees malloc'd memory freed as new'd, or back.
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return Allocate(size);
    }
    catch (...)
    {
        return nullptr;
    }
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return Allocate(size);
    }
    catch (...)
    {
        return nullptr;
    }
}

void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, size_t) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, size_t) noexcept
{
    std::free(memory);
}

namespace Halvorn::Testing
{

AllocationProbe::AllocationProbe()
{
    tLargest = 0;
    tProbing = true;
}

AllocationProbe::~AllocationProbe()
{
    tProbing = false;
}

size_t AllocationProbe::GetLargest() const
{
    return tLargest;
}

} // namespace Halvorn::Testing
