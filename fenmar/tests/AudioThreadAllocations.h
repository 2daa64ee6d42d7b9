#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Halvorn::Testing
{

/**
 * Counts heap allocations that code of one loaded module makes on a thread while counting is on.
 *
 * The test executable that links this replaces malloc and its kin (and thereby every operator new,
 * which calls malloc) with forwarders to the C library; a dlopened plug-in binds to them because the
 * executable exports them. While counting is on for a thread, each allocation there takes a raw
 * backtrace and is counted only when one of its frames lies in the watched module, so what the host
 * side allocates (JUCE's hosting code, the test itself) is never blamed on the plug-in. Under
 * AddressSanitizer or ThreadSanitizer the sanitizer owns malloc, and the count comes from its
 * allocation hook instead.
 */
class AudioThreadAllocations
{
public:
    /** What one counting span saw. */
    struct Report
    {
        /** Allocations made by the watched module on the counting thread. */
        size_t mCount = 0;
        /** The symbolised stacks of the first few of them, innermost frame first. */
        std::vector<std::string> mFirstStacks;
    };

    /**
     * Remembers the address ranges of the loaded module whose file is `modulePath` (the bundle's .so)
     * and replaces any module watched before; call after the module is loaded, and again if it is
     * loaded anew. False when it is not loaded. Any thread; not while another thread counts.
     */
    static bool WatchModule(const std::string& modulePath);

    /** Starts counting on the calling thread (allocations from other threads are never counted). */
    static void Begin();

    /** Stops counting on the calling thread and answers what was counted since Begin. */
    static Report End();
};

} // namespace Halvorn::Testing
