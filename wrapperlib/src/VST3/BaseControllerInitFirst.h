#pragma once

#include <functional>

namespace Halvorn::WrapperLib
{

/**
 * The first base of every controller: counts the controllers alive in the process so that the
 * GUI support they share is brought up by the first one and taken down by the last one, after
 * everything else of that controller is gone.
 *
 * The plug-in module links JUCE's message loop but not its GUI module, so the start and stop
 * of the GUI support are hooks (none by default) that the module or a test installs. Host's
 * main thread only: a plain counter, as controllers are created and destroyed there.
 */
class BaseControllerInitFirst
{
public:
    using Hook = std::function<void()>;

    /** One more live controller; the first calls the start hook. Host's main thread. */
    BaseControllerInitFirst();

    /** One live controller less; the last calls the stop hook. Host's main thread. */
    virtual ~BaseControllerInitFirst();

    BaseControllerInitFirst(const BaseControllerInitFirst&) = delete;
    BaseControllerInitFirst& operator=(const BaseControllerInitFirst&) = delete;

    /** The number of controllers alive in the process. Host's main thread. */
    static int GetLiveCount();

    /**
     * Installs the GUI support hooks (empty ones do nothing). Set them while no controller is
     * alive, so that every start is matched by a stop. Host's main thread.
     */
    static void SetGuiSupportHooks(Hook start, Hook stop);
};

} // namespace Halvorn::WrapperLib
