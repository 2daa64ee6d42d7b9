#pragma once

#include <cstddef>

namespace Halvorn::WrapperLib
{

/**
 * The shared objects of the toolkit that the controllers of a process use together: the default
 * look-and-feel and the image manager. The first running controller installs the look-and-feel,
 * the last one to stop destroys both. The GUI side is not built yet, so the installed
 * implementation does nothing until it is.
 */
class IToolkitSharedObjects
{
public:
    virtual ~IToolkitSharedObjects() = default;

    /** Makes the shared default look-and-feel the toolkit's default. Message thread. */
    virtual void InstallDefaultLookAndFeel() = 0;

    /** Destroys the shared look-and-feel and the shared image manager, when they exist. Message thread. */
    virtual void DestroySharedObjects() = 0;
};

/**
 * The process-wide list of running controllers, in the order they started. `initialize` appends a
 * controller, `terminate` removes it; the count tells whether the toolkit's shared objects must be
 * installed (first controller) or released (last one).
 *
 * Threads: message thread only, as every controller start and stop runs there; no lock.
 */
class RunningControllers
{
public:
    /** The number of controllers in the list. */
    static size_t GetCount();

    /** Whether `controller` is in the list. */
    static bool Contains(const void* controller);

    /**
     * Appends `controller` unless it is in the list already (a repeated initialize); whether it
     * was appended.
     */
    static bool Append(const void* controller);

    /** Removes the first occurrence of `controller`; whether it was in the list. */
    static bool Remove(const void* controller);

    /** The toolkit's shared objects (a do-nothing implementation unless another was installed). */
    static IToolkitSharedObjects& GetToolkitObjects();

    /** Installs the shared objects' implementation (not owned; null restores the do-nothing one). */
    static void SetToolkitObjects(IToolkitSharedObjects* objects);
};

} // namespace Halvorn::WrapperLib
