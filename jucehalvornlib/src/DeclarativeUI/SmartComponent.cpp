#include "DeclarativeUI/SmartComponent.h"

namespace Halvorn::JuceHalvornLib::DeclarativeUI
{

bool SmartComponent::SetImage(std::string_view role, const std::string& path, [[maybe_unused]] bool reloadFlag)
{
    if (path.empty())
        return false;
    mImages.insert_or_assign(std::string(role), path);
    return true;
}

std::string SmartComponent::GetImagePath(std::string_view role) const
{
    const auto found = mImages.find(role);
    return found != mImages.end() ? found->second : std::string();
}

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI
