// The image attributes of smart components, apart from the rest of the table code so that only
// this unit depends on the widget base.

#include "DeclarativeUI/AttributesMap.h"
#include "DeclarativeUI/SmartComponent.h"

namespace Halvorn::JuceHalvornLib::DeclarativeUI
{

AttributesMap& AttributesMap::DefImage(std::string_view name)
{
    const std::string role(name);
    AttributeEntry entry;
    entry.mType = AttributeType::String;
    entry.mDefault = AttributeValue(std::string());
    entry.mFlags = AttributeFlags::Image;
    // Owned text: the image table may change under a reference while the value is still in use.
    entry.mGetter = [role](const AttributesHolder& holder)
    { return AttributeValue(HolderAs<SmartComponent>(holder).GetImagePath(role)); };
    entry.mSetter = [role](AttributesHolder& holder, const AttributeValue& value)
    {
        SmartComponent& component = HolderAs<SmartComponent>(holder);
        const std::string& path = value; // refuses a value that is not text before anything is stored
        component.SetImage(role, path, true);
    };
    return DefEntry(name, std::move(entry));
}

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI
