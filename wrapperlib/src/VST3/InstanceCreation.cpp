#include "InstanceCreation.h"

#include "Log.h"

namespace Halvorn::WrapperLib
{

Steinberg::FUnknown* CreateInstanceOrLog(const std::function<Steinberg::FUnknown*()>& create)
{
    try
    {
        return create();
    }
    catch (...)
    {
        // No exception may reach the host; logging itself must not throw either.
        try
        {
            CLog::GetInstance()->LogIfEnabled("internal", CLog::kError, "could not create instance of controller\n");
        }
        catch (...)
        {
        }
        return nullptr;
    }
}

} // namespace Halvorn::WrapperLib
