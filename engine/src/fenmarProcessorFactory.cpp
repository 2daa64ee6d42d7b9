#include "fenmarProcessorFactory.h"

#include "fenmarProcessor.h"

#include <cstdio>
#include <new>

namespace Ostrand::FenmarSynth
{

fenmarProcessorFactory::fenmarProcessorFactory()
{
    std::snprintf(mVersion, sizeof(mVersion), "%s", "1.10.0");
    std::snprintf(mVendor, sizeof(mVendor), "%s", "Halvorn");
    std::snprintf(mName, sizeof(mName), "%s", "Fenmar V");
}

int32_t fenmarProcessorFactory::GetHighestVersion()
{
    return kHighestVersion;
}

Halvorn::Processor::IProcessor* fenmarProcessorFactory::CreateProcessor()
{
    // No exception may cross the library boundary.
    try
    {
        return new fenmarProcessor();
    }
    catch (...)
    {
        return nullptr;
    }
}

} // namespace Ostrand::FenmarSynth
