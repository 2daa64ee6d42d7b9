#include "actions/ActionsBuildContext.h"

namespace Halvorn::WrapperLib
{

Signals* ActionsBuildContext::FindConnectorSource(const std::string&)
{
    return nullptr;
}

Slots* ActionsBuildContext::FindConnectorDestination(const std::string&)
{
    return nullptr;
}

} // namespace Halvorn::WrapperLib
