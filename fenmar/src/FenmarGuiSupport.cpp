// The bundle's GUI support: no host thread runs JUCE's message loop on Linux, so the first
// controller of the process starts the plug-in's own message thread and the last one stops it.
// Compiled into the module itself (not a static library) so that the linker keeps the registration.
#include "BaseControllerInitFirst.h"
#include "MessageThread.h"

namespace Halvorn::Fenmar
{

namespace
{
/** Installs the message-thread start and stop as the controllers' GUI-support hooks at load time. */
struct GuiSupportRegistration
{
    GuiSupportRegistration()
    {
        WrapperLib::BaseControllerInitFirst::SetGuiSupportHooks(&WrapperLib::MessageThread::Start,
                                                                &WrapperLib::MessageThread::Stop);
    }
};

const GuiSupportRegistration gGuiSupportRegistration;
} // namespace

} // namespace Halvorn::Fenmar
