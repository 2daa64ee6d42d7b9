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
