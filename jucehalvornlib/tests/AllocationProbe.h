#pragma once

#include <cstddef>

namespace Halvorn::Testing
{

/**
 * Records the largest single allocation made through operator new on the calling thread while
 * it exists (the test executable replaces the global operator new for this).
 */
class AllocationProbe
{
public:
    AllocationProbe();
    ~AllocationProbe();

    AllocationProbe(const AllocationProbe&) = delete;
    AllocationProbe& operator=(const AllocationProbe&) = delete;

    /** The largest request seen so far, in bytes. */
    size_t GetLargest() const;
};

} // namespace Halvorn::Testing
