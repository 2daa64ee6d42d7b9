#include "DeclarativeUI/AttributesMap.h"

#include <stdexcept>
#include <vector>

namespace Halvorn::JuceHalvornLib::DeclarativeUI
{

AttributesMap::AttributesMap(std::string_view name) : mName(name) {}

AttributesMap::AttributesMap(std::string_view name, const AttributesMap& base) : mName(name), mEntries(base.mEntries) {}

AttributesMap& AttributesMap::DefEntry(std::string_view name, AttributeEntry entry)
{
    mEntries.insert_or_assign(std::string(name), std::move(entry));
    return *this;
}

AttributesMap& AttributesMap::DefConstant(std::string_view name, AttributeValue value)
{
    AttributeEntry entry;
    entry.mType = value.GetType();
    entry.mDefault = value;
    entry.mGetter = [value](const AttributesHolder&) { return value; };
    entry.mSetter = [](AttributesHolder&, const AttributeValue&) {};
    entry.mFlags = AttributeFlags::ReadOnly | AttributeFlags::NotCopied;
    return DefEntry(name, std::move(entry));
}

AttributesMap& AttributesMap::DefForwarding(std::string_view prefix, const AttributesMap& inner, InnerReader reader,
                                            InnerWriter writer)
{
    // The entries are made first and written afterwards: `inner` may be this very table, whose
    // hash table must not grow while it is walked.
    std::vector<std::pair<std::string, AttributeEntry>> made;
    made.reserve(inner.size());
    for (const auto& innerEntry : inner)
    {
        const std::string& name = innerEntry.first;
        const AttributeEntry& original = innerEntry.second;
        AttributeEntry forwarded;
        forwarded.mType = original.mType;
        forwarded.mDefault = original.mDefault;
        forwarded.mParser = original.mParser;
        forwarded.mFlags = original.mFlags;
        // Looked up again at every access in the member's own table, which may be a more derived
        // class's than `inner`.
        forwarded.mGetter = [reader, name](const AttributesHolder& holder)
        {
            const AttributesHolder& member = reader(holder);
            return member.GetAttributesMap().GetAttribute(name).mGetter(member);
        };
        forwarded.mSetter = [writer, name](AttributesHolder& holder, const AttributeValue& value)
        {
            AttributesHolder& member = writer(holder);
            member.GetAttributesMap().GetAttribute(name).mSetter(member, value);
        };
        made.emplace_back(std::string(prefix) + name, std::move(forwarded));
    }
    for (auto& [name, entry] : made)
        DefEntry(name, std::move(entry));
    return *this;
}

const AttributeEntry& AttributesMap::GetAttribute(std::string_view name) const
{
    const AttributeEntry* entry = FindAttribute(name);
    if (entry == nullptr)
        throw std::out_of_range("attribute " + std::string(name) + " not found.");
    return *entry;
}

const AttributeEntry* AttributesMap::FindAttribute(std::string_view name) const
{
    const auto found = mEntries.find(name);
    return found != mEntries.end() ? &found->second : nullptr;
}

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI
