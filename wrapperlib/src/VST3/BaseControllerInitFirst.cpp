#include "BaseControllerInitFirst.h"

#include <utility>

namespace Halvorn::WrapperLib
{

namespace
{
int gLiveCount = 0;

BaseControllerInitFirst::Hook& StartHook()
{
    static BaseControllerInitFirst::Hook hook;
    return hook;
}

BaseControllerInitFirst::Hook& StopHook()
{
    static BaseControllerInitFirst::Hook hook;
    return hook;
}
} // namespace

BaseControllerInitFirst::BaseControllerInitFirst()
{
    if (gLiveCount++ == 0 && StartHook())
    {
        try
        {
            StartHook()();
        }
        catch (...)
        {
            // No destructor runs for a base that failed: undo the count ourselves.
            --gLiveCount;
            throw;
        }
    }
}

BaseControllerInitFirst::~BaseControllerInitFirst()
{
    if (--gLiveCount == 0 && StopHook())
        StopHook()();
}

int BaseControllerInitFirst::GetLiveCount()
{
    return gLiveCount;
}

void BaseControllerInitFirst::SetGuiSupportHooks(Hook start, Hook stop)
{
    StartHook() = std::move(start);
    StopHook() = std::move(stop);
}

} // namespace Halvorn::WrapperLib
