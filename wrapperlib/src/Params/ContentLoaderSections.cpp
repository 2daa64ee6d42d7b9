// ContentLoader: the walk over a parameter section, its blocks, conditions and included files.

#include "Params/ContentLoader.h"

#include "LogMacros.h"
#include "Params/DescriptionXml.h"
#include "Utils/XMLAttributes.h"

#include <algorithm>

#include <cmath>

namespace Halvorn::WrapperLib
{

using namespace DescriptionXml;

namespace
{
/** `nbblock` (default 1) truncated toward zero; negative counts are refused. */
int32_t ReadBlockCount(const XmlNode& block, const ContentLoader::SPredefinedInfo& info)
{
    const XmlAttribute* attribute = FindAttribute(block, "nbblock");
    if (attribute == nullptr)
        return 1;
    const double count = std::trunc(Evaluate(ValueOf(*attribute), info.mDoubleConstants));
    if (std::isnan(count) || count < 0.0)
        HALVORN_THROW(
            "Bad nbblock in block " + TextOf(FindAttribute(block, "name")) + ": " +
            (std::isnan(count) ? std::string("nan") : std::to_string(static_cast<int64_t>(std::max(count, -9e18)))));
    // Beyond the largest section nothing can be read anyway: the count check refuses it.
    return count > static_cast<double>(ContentLoader::kMaxSectionParams)
               ? static_cast<int32_t>(ContentLoader::kMaxSectionParams + 1)
               : static_cast<int32_t>(count);
}

/** The block attribute "block" + k + suffix, or null. */
const XmlAttribute* FindInstanceAttribute(const XmlNode& block, int32_t k, const char* suffix)
{
    return FindAttribute(block, "block" + std::to_string(k) + suffix);
}

/** The item list that a block's `name_list` or `display_name_list` names, checked against nbblock. */
const ItemList* FindBlockList(const XmlNode& block, const char* attributeName, const std::string& blockName,
                              int32_t count, const ContentLoader::SPredefinedInfo& info)
{
    const XmlAttribute* attribute = FindAttribute(block, attributeName);
    if (attribute == nullptr)
        return nullptr;
    const std::string listName(ValueOf(*attribute));
    const auto found = info.mItemLists.find(listName);
    if (found == info.mItemLists.end())
        HALVORN_THROW("can't find item_list " + listName + " for block " + blockName);
    if (found->second->Size() != static_cast<size_t>(count))
        HALVORN_THROW("item_list " + listName + " has " + std::to_string(found->second->Size()) + " values but block " +
                      blockName + " expects " + std::to_string(count));
    return found->second;
}

/** The parent group and group of one block instance (see the block rules of the description format). */
void ComputeGroups(const XmlNode& block, const std::string& newNamePrefix, const std::string& displayName,
                   const std::string& blockName, const ContentLoader::BlockContext& outer,
                   ContentLoader::BlockContext& inner)
{
    const XmlAttribute* groupAttribute = FindAttribute(block, "group_name");
    const XmlAttribute* parentAttribute = FindAttribute(block, "parent_group_name");
    const std::string g = displayName.empty() ? blockName : displayName;
    const std::string h =
        groupAttribute != nullptr ? ContentLoader::SubstituteBlockIndex(TextOf(groupAttribute), newNamePrefix, 0) : g;
    const std::string& p = outer.mParentGroup;
    if (parentAttribute == nullptr)
    {
        if (p.empty())
        {
            inner.mParentGroup = h;
            inner.mGroup = outer.mGroup;
        }
        else
        {
            inner.mParentGroup = p;
            inner.mGroup = groupAttribute != nullptr ? h : (outer.mGroup.empty() ? g : outer.mGroup);
        }
        return;
    }
    const std::string v = TextOf(parentAttribute);
    if (!v.empty())
    {
        inner.mParentGroup = v;
        inner.mGroup = h;
    }
    else
    {
        inner.mParentGroup = p.empty() ? h : p + " " + h;
        inner.mGroup.clear();
    }
}

/** Reads every instance of one `block` element. */
void ReadBlock(const XmlNode& block, ContentLoader::SPredefinedInfo& info,
               ContentLoader::ParametersParsingHelper& helper, const ContentLoader::BlockContext& outer)
{
    const std::string name = RequiredText(block, "name");
    const XmlAttribute* displayAttribute = FindAttribute(block, "display_name");
    const bool hasGroups =
        FindAttribute(block, "group_name") != nullptr || FindAttribute(block, "parent_group_name") != nullptr;
    const int32_t count = ReadBlockCount(block, info);
    const XmlAttribute* firstAttribute = FindAttribute(block, "firstblock");
    const int32_t first =
        firstAttribute != nullptr
            ? XMLUtils::TruncateToInt32(Evaluate(ValueOf(*firstAttribute), info.mDoubleConstants), "firstblock")
            : 1;
    const XmlAttribute* underscoreAttribute = FindAttribute(block, "underscore");
    const bool underscore = underscoreAttribute != nullptr
                                ? xml_tools::ParseBool(ValueOf(*underscoreAttribute), "block", "underscore")
                                : true;
    // A nameless single block that only sets groups must leave its parameters' names alone.
    const bool childSeparator = (name.empty() && count == 1 && hasGroups) ? false : underscore;
    const XmlAttribute* noPrefixAttribute = FindAttribute(block, "block_procname_no_prefix");
    const bool keepEngineName = noPrefixAttribute != nullptr ? xml_tools::ParseBool(ValueOf(*noPrefixAttribute),
                                                                                    "block", "block_procname_no_prefix")
                                                             : false;
    const ItemList* nameList = FindBlockList(block, "name_list", name, count, info);
    const ItemList* displayList = FindBlockList(block, "display_name_list", name, count, info);
    const std::string procName = TextOf(FindAttribute(block, "block_procname"));

    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t k = i + 1;
        const std::string suffix = count == 1 ? std::string() : std::to_string(static_cast<int64_t>(first) + i);

        std::string blockName;
        if (const XmlAttribute* own = FindInstanceAttribute(block, k, "_name"))
            blockName = TextOf(own);
        else if (nameList != nullptr)
            blockName = nameList->mTexts[static_cast<size_t>(i)];
        else
            blockName = name + suffix;

        ContentLoader::BlockContext inner;
        inner.mNamePrefix =
            outer.mNamePrefix.empty() ? blockName : outer.mNamePrefix + (outer.mSeparator ? "_" : "") + blockName;

        std::string displayName;
        if (const XmlAttribute* own = FindInstanceAttribute(block, k, "_displayname"))
            displayName = ContentLoader::SubstituteBlockIndex(TextOf(own), inner.mNamePrefix, 0);
        else if (displayList != nullptr)
            displayName = displayList->mTexts[static_cast<size_t>(i)];
        else if (displayAttribute != nullptr)
        {
            displayName = ContentLoader::SubstituteBlockIndex(TextOf(displayAttribute), inner.mNamePrefix, 0);
            if (!displayName.empty())
                displayName += suffix;
        }
        else
            displayName = blockName;

        if (displayName.empty())
            inner.mDisplayPrefix = outer.mDisplayPrefix;
        else if (outer.mDisplayPrefix.empty())
            inner.mDisplayPrefix = displayName;
        else
            inner.mDisplayPrefix = outer.mDisplayPrefix + (outer.mSeparator ? " " : "") + displayName;

        const std::string procPart = procName.empty() ? std::string() : procName + suffix;
        inner.mEnginePrefix =
            outer.mEnginePrefix.empty() ? procPart : outer.mEnginePrefix + (outer.mSeparator ? "_" : "") + procPart;

        ComputeGroups(block, inner.mNamePrefix, displayName, blockName, outer, inner);
        inner.mSeparator = childSeparator;
        inner.mKeepEngineName = keepEngineName;
        ContentLoader::ReadAndInsertParamsTags(block, info, helper, inner);
    }
}
} // namespace

int64_t ContentLoader::CountParams(const XmlNode& element, ParametersParsingHelper& helper, SPredefinedInfo& info)
{
    int64_t count = 0;
    ForEachElement(element,
                   [&](const XmlNode& child)
                   {
                       const std::string_view kind = NameOf(child);
                       if (kind == "param")
                           ++count;
                       else if (kind == "block")
                       {
                           // Counted once, whatever the number of instances.
                           const int32_t instances = ReadBlockCount(child, info);
                           count += CountParams(child, helper, info) * instances;
                       }
                       else if (kind == "if")
                       {
                           if (EvaluateIfCondition(child, info))
                               count += CountParams(child, helper, info);
                       }
                       else if (kind == "xmlfile_parameters")
                       {
                           std::string canonical;
                           XmlNode* root = LoadXmlFile(child, info, canonical);
                           IncludeScope scope(info, canonical);
                           // The included file's constants must be known before any parameter is read.
                           ParseConstants(*root, info);
                           count += CountParams(*root, helper, info);
                       }
                       // Nested blocks multiply: stop before the products leave the range of ids.
                       if (count > kMaxSectionParams)
                           HALVORN_THROW("Too many parameters under " + std::string(NameOf(element)) + ": more than " +
                                         std::to_string(kMaxSectionParams));
                   });
    helper.mParamCounts[&element] = count;
    return count;
}

void ContentLoader::ReadAndInsertParamsTags(const XmlNode& element, SPredefinedInfo& info,
                                            ParametersParsingHelper& helper, const BlockContext& block)
{
    CLog::GetInstance()->LogIfEnabled("description", CLog::kInfo, "ReadAndInsertParamsTags ", NameOf(element),
                                      ", inBlockNodeName:", block.mNamePrefix);
    ForEachElement(element,
                   [&](const XmlNode& child)
                   {
                       const std::string_view kind = NameOf(child);
                       if (kind == "param")
                       {
                           ParamDescriptor descriptor =
                               ReadParam(child, info, helper.mVstSection, block, helper.mMainProcessorInstance,
                                         helper.mAllowAssignableInternal, helper.mMidiAssignableByDefault);
                           if (descriptor.mName == "PluginEnabled")
                               HLOG_WARNING("description",
                                            "Deprecated mandatory parameter PluginEnabled found in xml parameters "
                                            "file, consider removing it.");
                           helper.OnParameterRead(descriptor);
                           CheckAutomatableOrder(helper, std::move(descriptor));
                       }
                       else if (kind == "block")
                           ReadBlock(child, info, helper, block);
                       else if (kind == "if")
                       {
                           if (EvaluateIfCondition(child, info))
                               ReadAndInsertParamsTags(child, info, helper, block);
                       }
                       else if (kind == "xmlfile_parameters")
                       {
                           std::string canonical;
                           XmlNode* root = LoadXmlFile(child, info, canonical);
                           IncludeScope scope(info, canonical);
                           ReadItemLists(*root, info, false);
                           ReadMappingTables(*root, info);
                           ReadAndInsertParamsTags(*root, info, helper, block);
                       }
                       else if (kind != "constants" && kind != "item_list" && kind != "mapping-table")
                           HALVORN_THROW("Node not enabled " + std::string(kind) + " under parent " +
                                         std::string(NameOf(element)));
                   });
}

} // namespace Halvorn::WrapperLib
