#include "AudioThreadAllocations.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>
#include <memory>
#include <sstream>

// The sanitizers that replace malloc themselves: under them the count comes from their hook, and the
// C library's allocator must not be called behind their back.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define FENMAR_ALLOCATIONS_FROM_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define FENMAR_ALLOCATIONS_FROM_SANITIZER 1
#endif
#endif

namespace Halvorn::Testing
{
namespace
{

constexpr int kMaxRanges = 16;
constexpr int kMaxFrames = 64;
constexpr int kKeptStacks = 4;

/** One executable segment of the watched module. */
struct Range
{
    uintptr_t mBegin;
    uintptr_t mEnd;
};

Range gRanges[kMaxRanges];
std::atomic<int> gRangeCount { 0 };

/** What the counting thread has seen; plain data, so reaching it never allocates. */
struct ThreadState
{
    bool mCounting;
    bool mInside;
    size_t mCount;
    int mKept;
    int mDepth[kKeptStacks];
    void* mFrames[kKeptStacks][kMaxFrames];
};

thread_local ThreadState tState;

/** Loads the unwinder that backtrace() opens on first use, so that no later call allocates. */
void WarmUpUnwinder()
{
    void* frames[4];
    backtrace(frames, 4);
}

bool InWatchedModule(const void* returnAddress)
{
    // A return address points past its call; the call itself may be the segment's last instruction.
    const uintptr_t address = reinterpret_cast<uintptr_t>(returnAddress) - 1;
    const int count = gRangeCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
        if (address >= gRanges[i].mBegin && address < gRanges[i].mEnd)
            return true;
    return false;
}

/** Called after every allocation of the process: must never allocate itself. */
void OnAllocation() noexcept
{
    ThreadState& state = tState;
    if (!state.mCounting || state.mInside)
        return;
    state.mInside = true;
    void* frames[kMaxFrames];
    const int depth = backtrace(frames, kMaxFrames);
    bool fromModule = false;
    for (int i = 0; i < depth && !fromModule; ++i)
        fromModule = InWatchedModule(frames[i]);
    if (fromModule)
    {
        if (state.mKept < kKeptStacks)
        {
            std::memcpy(state.mFrames[state.mKept], frames, sizeof(void*) * static_cast<size_t>(depth));
            state.mDepth[state.mKept] = depth;
            ++state.mKept;
        }
        ++state.mCount;
    }
    state.mInside = false;
}

#ifdef FENMAR_ALLOCATIONS_FROM_SANITIZER
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                         void (*freeHook)(const volatile void*));

void SanitizerMallocHook(const volatile void*, size_t)
{
    OnAllocation();
}

void SanitizerFreeHook(const volatile void*) {}

void InstallHooks()
{
    static const bool installed =
        __sanitizer_install_malloc_and_free_hooks(&SanitizerMallocHook, &SanitizerFreeHook) != 0;
    (void)installed;
}
#else
void InstallHooks() {}
#endif

/** The file behind a path with links and relative parts resolved; empty when there is none. */
std::string Canonical(const char* path)
{
    char resolved[PATH_MAX];
    return path != nullptr && realpath(path, resolved) != nullptr ? std::string(resolved) : std::string();
}

struct Search
{
    std::string mPath;
    Range mFound[kMaxRanges];
    int mCount = 0;
    bool mMatched = false;
};

int CollectSegments(dl_phdr_info* info, size_t, void* data)
{
    auto* search = static_cast<Search*>(data);
    if (info->dlpi_name == nullptr || info->dlpi_name[0] == '\0' || Canonical(info->dlpi_name) != search->mPath)
        return 0;
    search->mMatched = true;
    for (int i = 0; i < info->dlpi_phnum && search->mCount < kMaxRanges; ++i)
    {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD || (header.p_flags & PF_X) == 0)
            continue;
        const uintptr_t begin = info->dlpi_addr + header.p_vaddr;
        search->mFound[search->mCount++] = { begin, begin + header.p_memsz };
    }
    return 1;
}

std::string Describe(void* const* frames, int depth)
{
    std::ostringstream text;
    for (int i = 0; i < depth; ++i)
    {
        text << "  #" << i << ' ' << frames[i];
        Dl_info info {};
        if (dladdr(static_cast<char*>(frames[i]) - 1, &info) != 0)
        {
            if (info.dli_fname != nullptr)
                text << ' ' << info.dli_fname;
            if (info.dli_sname != nullptr)
            {
                int status = 0;
                std::unique_ptr<char, decltype(&std::free)> demangled(
                    abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status), &std::free);
                text << " (" << (status == 0 && demangled ? demangled.get() : info.dli_sname) << ')';
            }
            if (InWatchedModule(frames[i]))
                text << " [watched]";
        }
        text << '\n';
    }
    return text.str();
}

} // namespace

bool AudioThreadAllocations::WatchModule(const std::string& modulePath)
{
    WarmUpUnwinder();
    InstallHooks();
    Search search;
    search.mPath = Canonical(modulePath.c_str());
    if (!search.mPath.empty())
        dl_iterate_phdr(&CollectSegments, &search);
    gRangeCount.store(0, std::memory_order_release);
    for (int i = 0; i < search.mCount; ++i)
        gRanges[i] = search.mFound[i];
    gRangeCount.store(search.mCount, std::memory_order_release);
    return search.mMatched && search.mCount > 0;
}

void AudioThreadAllocations::Begin()
{
    WarmUpUnwinder();
    ThreadState& state = tState;
    state.mCount = 0;
    state.mKept = 0;
    state.mCounting = true;
}

AudioThreadAllocations::Report AudioThreadAllocations::End()
{
    ThreadState& state = tState;
    state.mCounting = false;
    Report report;
    report.mCount = state.mCount;
    for (int i = 0; i < state.mKept; ++i)
        report.mFirstStacks.push_back(Describe(state.mFrames[i], state.mDepth[i]));
    state.mCount = 0;
    state.mKept = 0;
    return report;
}

} // namespace Halvorn::Testing

#ifndef FENMAR_ALLOCATIONS_FROM_SANITIZER
// The C library's own allocator, under names that cannot be replaced.
extern "C"
{
    void* __libc_malloc(size_t size);
    void* __libc_calloc(size_t count, size_t size);
    void* __libc_realloc(void* pointer, size_t size);
    void* __libc_memalign(size_t alignment, size_t size);
    void* __libc_valloc(size_t size);
    void* __libc_pvalloc(size_t size);
}

// The process's allocation entries: each forwards to the C library, then lets the counter look.
// Exported from the executable (see the library's link options), so a dlopened module binds to them.
#define FENMAR_EXPORTED extern "C" __attribute__((visibility("default")))

FENMAR_EXPORTED void* malloc(size_t size) noexcept
{
    void* pointer = __libc_malloc(size);
    Halvorn::Testing::OnAllocation();
    return pointer;
}

FENMAR_EXPORTED void* calloc(size_t count, size_t size) noexcept
{
    void* pointer = __libc_calloc(count, size);
    Halvorn::Testing::OnAllocation();
    return pointer;
}

FENMAR_EXPORTED void* realloc(void* pointer, size_t size) noexcept
{
    void* moved = __libc_realloc(pointer, size);
    if (size != 0)
        Halvorn::Testing::OnAllocation();
    return moved;
}

FENMAR_EXPORTED void* reallocarray(void* pointer, size_t count, size_t size) noexcept
{
    size_t bytes = 0;
    if (__builtin_mul_overflow(count, size, &bytes))
    {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(pointer, bytes);
}

FENMAR_EXPORTED void* memalign(size_t alignment, size_t size) noexcept
{
    void* pointer = __libc_memalign(alignment, size);
    Halvorn::Testing::OnAllocation();
    return pointer;
}

FENMAR_EXPORTED void* aligned_alloc(size_t alignment, size_t size) noexcept
{
    void* pointer = __libc_memalign(alignment, size);
    Halvorn::Testing::OnAllocation();
    return pointer;
}

FENMAR_EXPORTED int posix_memalign(void** result, size_t alignment, size_t size) noexcept
{
    if (alignment == 0 || alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* pointer = __libc_memalign(alignment, size);
    Halvorn::Testing::OnAllocation();
    if (pointer == nullptr)
        return ENOMEM;
    *result = pointer;
    return 0;
}

FENMAR_EXPORTED void* valloc(size_t size) noexcept
{
    void* pointer = __libc_valloc(size);
    Halvorn::Testing::OnAllocation();
    return pointer;
}

FENMAR_EXPORTED void* pvalloc(size_t size) noexcept
{
    void* pointer = __libc_pvalloc(size);
    Halvorn::Testing::OnAllocation();
    return pointer;
}
#endif
