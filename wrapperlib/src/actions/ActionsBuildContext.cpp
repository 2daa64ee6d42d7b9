#include "actions/ActionsBuildContext.h"

namespace Halvorn::WrapperLib
{

JuceHalvornLib::DeclarativeUI::Signals* ActionsBuildContext::FindConnectorSource(const std::string&)
{
    return nullptr;
}

JuceHalvornLib::DeclarativeUI::Slots* ActionsBuildContext::FindConnectorDestination(const std::string&)
{
    return nullptr;
}

} // namespace Halvorn::WrapperLib
