#include "DeclarativeUI/CopyAttributes.h"

#include "DeclarativeUI/AttributesMap.h"

namespace Halvorn::JuceHalvornLib::DeclarativeUI
{

void CopyAttributes(AttributesHolder& target, const AttributesHolder& source)
{
    const AttributesMap& targetMap = target.GetAttributesMap();
    const AttributesMap& sourceMap = source.GetAttributesMap();
    const bool sameTable = &targetMap == &sourceMap;
    for (const auto& [name, entry] : targetMap)
    {
        if (!entry.IsCopied())
            continue;
        const AttributeEntry* sourceEntry = &entry;
        if (!sameTable)
        {
            sourceEntry = sourceMap.FindAttribute(name);
            if (sourceEntry == nullptr || sourceEntry->mType != entry.mType)
                continue;
        }
        const AttributeValue value = sourceEntry->mGetter(source);
        // Compared first so that an unchanged value is neither stored nor repainted.
        if (entry.mGetter(target) == value)
            continue;
        entry.mSetter(target, value);
    }
}

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI
