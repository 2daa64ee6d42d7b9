// ContentLoader: the item lists of a parameter (plain or versioned), its default item and its mappings.

#include "Params/ContentLoader.h"

#include "Params/DescriptionXml.h"
#include "StringUtils.h"
#include "Utils/XMLAttributes.h"
#include "math/mapping/PotardMappingUtils.h"

#include <cstdlib>

namespace Halvorn::WrapperLib
{

using namespace DescriptionXml;

namespace
{
/** The version of a versioned child: required, text constants substituted, read by ParseVersion. */
VersionedDefinition ReadVersion(const XmlNode& child, const ContentLoader::SPredefinedInfo& info,
                                std::string_view context)
{
    const std::string text = RequiredText(child, "version", context);
    return VersionedDefinition(ReplaceConstants(text, info.mStringConstants));
}

/** Whether `next` comes before the last versioned definition of `descriptor`. */
bool IsOutOfOrder(const ParamDescriptor& descriptor, const VersionedDefinition& next)
{
    if (descriptor.mVersionedDefinitions.empty())
        return false;
    const VersionedDefinition& last = descriptor.mVersionedDefinitions.back();
    const Version lastVersion { last.mMajor, last.mMinor, last.mBugfix };
    const Version nextVersion { next.mMajor, next.mMinor, next.mBugfix };
    return nextVersion < lastVersion;
}

/** `default_item` (first occurrence) as a normalised default over the item list. */
void ReadDefaultItem(const XmlNode& node, ParamDescriptor& descriptor, const ContentLoader::SPredefinedInfo& info)
{
    const XmlAttribute* attribute = FindAttribute(node, "default_item");
    const size_t count = descriptor.GetItemCount();
    if (attribute == nullptr || count == 0)
    {
        descriptor.mDefaultValue = ParamValue(0.0f);
        return;
    }
    const int32_t item =
        XMLUtils::TruncateToInt32(Evaluate(ValueOf(*attribute), info.mDoubleConstants), "default_item");
    if (item < 0 || static_cast<size_t>(item) >= count)
        HALVORN_THROW(descriptor.mName + ": default_item " + std::to_string(item) + " invalid. Parameter has " +
                      std::to_string(count) + " discrete values.");
    const float value = count == 1 ? 0.0f : static_cast<float>(item) / static_cast<float>(count - 1);
    descriptor.mDefaultValue = ParamValue(value);
    descriptor.mResetValue = value;
}
} // namespace

void ContentLoader::ReadParamItemLists(const XmlNode& node, ParamDescriptor& descriptor, SPredefinedInfo& info)
{
    if (FirstElement(node, "item") == nullptr && FirstElement(node, "item_list") == nullptr)
        return;
    descriptor.mIsList = true;
    descriptor.mItemList = nullptr;
    descriptor.mVersionedDefinitions.clear();

    bool versioned = false;
    bool plain = false;
    ForEachElement(node,
                   [&](const XmlNode& child)
                   {
                       if (NameOf(child) == "item_list" && FindAttribute(child, "version") != nullptr)
                           versioned = true;
                       else
                           plain = true;
                   });
    if (versioned && plain)
        HALVORN_THROW(descriptor.mName + ": can't have versionned item_list and normal items in the same param.");

    if (versioned)
    {
        ForEachElement(node,
                       [&](const XmlNode& child)
                       {
                           ItemList* list = nullptr;
                           const std::string listName = RequiredText(child, "name");
                           const auto found = info.mItemLists.find(listName);
                           if (found == info.mItemLists.end())
                               HALVORN_THROW("Item List " + listName + " not existing");
                           list = found->second;
                           VersionedDefinition definition = ReadVersion(child, info, {});
                           if (IsOutOfOrder(descriptor, definition))
                               HALVORN_THROW("Versionned item lists must be ordered by version number");
                           definition.mItemList = list;
                           descriptor.mVersionedDefinitions.push_back(std::move(definition));
                           descriptor.mItemList = list;
                       });
    }
    else
    {
        descriptor.mItemList = ReadUnversionnedItemList(node, info, descriptor.mName, descriptor.IsTransmitted());
    }
    ReadDefaultItem(node, descriptor, info);
}

std::optional<MappingTools::MappingHolder> ContentLoader::ReadMapping(const MappingAttributes& attributes,
                                                                      const std::string& paramName,
                                                                      const SPredefinedInfo& info)
{
    std::optional<MappingTools::MappingHolder> holder;
    if (attributes.mMapping != nullptr || attributes.mMin != nullptr || attributes.mMax != nullptr)
    {
        if (attributes.mTable != nullptr)
            HALVORN_THROW("mapping-table is not compatible with mapping, mapping-min, and mapping-max.");
        const std::string kind = attributes.mMapping != nullptr ? TextOf(attributes.mMapping) : "linear";
        holder = info.mLoader != nullptr ? info.mLoader->CreateMapping(kind)
                                         : MappingTools::PotardMappingUtils::CreateMapping(kind, -1, 0.0f, 1.0f);
        if (!holder->IsAbsolute())
        {
            XMLUtils::ThrowRequiredAttributeMissing(attributes.mMin, __FILE__, __LINE__, "mapping-min", paramName);
            XMLUtils::ThrowRequiredAttributeMissing(attributes.mMax, __FILE__, __LINE__, "mapping-max", paramName);
            const double min = Evaluate(ValueOf(*attributes.mMin), info.mDoubleConstants);
            const double max = Evaluate(ValueOf(*attributes.mMax), info.mDoubleConstants);
            holder->SetRange(static_cast<float>(min), static_cast<float>(max));
        }
    }
    else if (attributes.mTable != nullptr)
    {
        const std::string name = TextOf(attributes.mTable);
        const MappingTools::IPotardMappingCustom* table =
            info.mDescriptors != nullptr ? info.mDescriptors->FindCustomMapping(name) : nullptr;
        if (table == nullptr)
            HALVORN_THROW("mapping-table '" + name + "' not found.");
        // Refers to the shared table, which the descriptors keep alive.
        holder.emplace(*table, -1, table->GetMinValue(), table->GetMaxValue());
    }
    else
        return std::nullopt;

    if (attributes.mPrecision != nullptr)
    {
        const int32_t precision = std::atoi(TextOf(attributes.mPrecision).c_str());
        const int32_t fine =
            attributes.mPrecisionFinetune != nullptr ? std::atoi(TextOf(attributes.mPrecisionFinetune).c_str()) : -1;
        holder->SetSteps(precision);
        holder->SetFineSteps(fine == -1 ? precision : fine);
    }
    if (attributes.mFlipped != nullptr)
        holder->SetReverse(
            xml_tools::ParseBool(ValueOf(*attributes.mFlipped), attributes.mNodeName, "mapping-flipped"));
    return holder;
}

std::optional<MappingTools::MappingHolder>
ContentLoader::ReadMappingNode(const XmlNode& element, const std::string& paramName, const SPredefinedInfo& info)
{
    MappingAttributes attributes;
    attributes.mNodeName = NameOf(element);
    attributes.mMapping = FindAttribute(element, "mapping");
    attributes.mMin = FindAttribute(element, "mapping-min");
    attributes.mMax = FindAttribute(element, "mapping-max");
    attributes.mPrecision = FindAttribute(element, "mapping-precision");
    attributes.mPrecisionFinetune = FindAttribute(element, "mapping-precision-finetune");
    attributes.mFlipped = FindAttribute(element, "mapping-flipped");
    attributes.mTable = FindAttribute(element, "mapping-table");
    return ReadMapping(attributes, paramName, info);
}

void ContentLoader::ReadParamMapping(const XmlNode& node, const MappingAttributes& attributes,
                                     ParamDescriptor& descriptor, const SPredefinedInfo& info)
{
    const std::string& name = descriptor.mName;
    if (std::optional<MappingTools::MappingHolder> holder = ReadMapping(attributes, name, info))
    {
        descriptor.mMapping = *holder;
        if (FirstElement(node, "mapping") != nullptr)
            HALVORN_THROW(name + ": can't have <mapping> child node if the param already has mapping attributes");
        return;
    }
    bool any = false;
    ForEachElement(node,
                   [&](const XmlNode& child)
                   {
                       if (NameOf(child) != "mapping")
                           return;
                       VersionedDefinition definition = ReadVersion(child, info, name);
                       std::optional<MappingTools::MappingHolder> mapping = ReadMappingNode(child, name, info);
                       if (!mapping)
                           HALVORN_THROW(name + ": missing mapping info in <mapping> child node.");
                       if (IsOutOfOrder(descriptor, definition))
                           HALVORN_THROW("Versionned mappings must be ordered by version number");
                       definition.mMapping = *mapping;
                       descriptor.mVersionedDefinitions.push_back(std::move(definition));
                       any = true;
                   });
    if (any)
        descriptor.mMapping = descriptor.mVersionedDefinitions.back().mMapping;
}

} // namespace Halvorn::WrapperLib
