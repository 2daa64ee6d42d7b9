// Proves that block processing never touches the heap: every allocation of this test binary goes
// through the counting operator new (and, without a sanitizer, the counting malloc family) below.
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<bool> gCounting { false };
std::atomic<long> gAllocations { 0 };

void Count() noexcept
{
    if (gCounting.load(std::memory_order_relaxed))
        gAllocations.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
extern "C"
{
    void* __libc_malloc(size_t size);
    void* __libc_calloc(size_t count, size_t size);
    void* __libc_realloc(void* p, size_t size);

    void* malloc(size_t size)
    {
        Count();
        return __libc_malloc(size);
    }

    void* calloc(size_t count, size_t size)
    {
        Count();
        return __libc_calloc(count, size);
    }

    void* realloc(void* p, size_t size)
    {
        Count();
        return __libc_realloc(p, size);
    }
}
#endif

void* operator new(size_t size)
{
    Count();
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[](size_t size)
{
    return operator new(size);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, size_t) noexcept
{
    std::free(p);
}

namespace
{
using namespace Halvorn::Processor;
using namespace Ostrand::FenmarSynth;
using namespace Ostrand::FenmarSynth::Testing;

/** Allocations made by `blocks` blocks, the first with a chord and a parameter change before it. */
long AllocationsOfBlocks(fenmarProcessor& p, BlockRunner& runner, int blocks)
{
    runner.Note(60, 100);
    runner.Note(64, 90, 7);
    runner.Note(67, 80, 31);
    gAllocations = 0;
    gCounting = true;
    for (int b = 0; b < blocks; ++b)
    {
        if (b == 10)
            p.SetParameterValue(OperatorIndex(0, 152), 0.2f); // a pan ramp while rendering
        runner.Run(p, 32, 1, b < 50 ? 120.0f : 133.0f);
    }
    gCounting = false;
    return gAllocations.load();
}

/** Kept where the optimiser must assume it is read, so that the probe's allocation stays. */
int* volatile gProbe = nullptr;

TEST(ProcessorAllocationTest, ProcessAllocatesNothingFromTheFirstBlockAfterSetup)
{
    // Sanity: the counter sees allocations (an allocation nothing reads may be left out entirely
    // in an optimised build, hence the volatile pointer).
    gAllocations = 0;
    gCounting = true;
    gProbe = new int(1);
    gCounting = false;
    delete gProbe;
    ASSERT_GE(gAllocations.load(), 1);

    auto p = std::make_unique<fenmarProcessor>();
    ASSERT_TRUE(p->Init(nullptr));
    SetSimplePatch(*p);
    p->SetParameterValue(1679, 1.0f); // 32 voices
    SetHeavyEffects(*p);
    BlockRunner runner;
    for (const float rate : { 48000.0f, 96000.0f, 44100.0f, 22050.0f, 192000.0f, 32000.0f })
    {
        SCOPED_TRACE(rate);
        const ProcessSetup setup { rate };
        ASSERT_TRUE(p->Setup(&setup));
        EXPECT_EQ(AllocationsOfBlocks(*p, runner, 200), 0);
    }
}

} // namespace
