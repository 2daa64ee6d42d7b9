// ContentLoader: named item lists, the content of a list, generated runs of items and mapping tables.

#include "Params/ContentLoader.h"

#include "LogMacros.h"
#include "NumberText.h"
#include "Params/DescriptionXml.h"
#include "Utils/XMLAttributes.h"
#include "math/mapping/TablePotardMapping.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace Halvorn::WrapperLib
{

using namespace DescriptionXml;

namespace
{
constexpr size_t kMaxItemTextBytes = 256;

/** The value of item `index`: explicit, or its position while the list has no values. */
int32_t ValueAt(const ItemList& list, size_t index)
{
    return index < list.mValues.size() ? list.mValues[index] : static_cast<int32_t>(index);
}

/** The value after the list's last one: where the next item's value starts (0 for an empty list). */
int32_t NextValue(const ItemList& list)
{
    return list.Size() == 0 ? 0 : ValueAt(list, list.Size() - 1) + 1;
}

/**
 * Appends `source` to `target`: both must have implicit values; the appended values are shifted by
 * the number of values the target held. Copies first, so a list may be appended to itself.
 */
void AppendList(ItemList& target, const ItemList& source)
{
    if (!target.mAutomatic || !source.mAutomatic)
        HALVORN_THROW("Can't use item_list with processor_value attributes when it's not the only node.");
    const std::vector<std::string> texts = source.mTexts;
    std::vector<int32_t> values(texts.size());
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = ValueAt(source, i);
    const auto shift = static_cast<int32_t>(target.mValues.size());
    target.mTexts.insert(target.mTexts.end(), texts.begin(), texts.end());
    for (int32_t value : values)
        target.mValues.push_back(value + shift);
}

/** The named list, or "Item List " + name + " not existing". */
ItemList* FindNamedList(const std::string& name, const ContentLoader::SPredefinedInfo& info)
{
    const auto found = info.mItemLists.find(name);
    if (found == info.mItemLists.end())
        HALVORN_THROW("Item List " + name + " not existing");
    return found->second;
}

/** One plain `item`: its text and its engine value (explicit `processorvalue` or the counter). */
void ReadItem(const XmlNode& item, ItemList& list, const std::string& listName, bool strict, int32_t& counter)
{
    const std::string text = RequiredText(item, "text");
    if (text.size() > kMaxItemTextBytes)
        HALVORN_THROW("Item too long " + text);
    list.mTexts.push_back(text);

    int32_t value = counter;
    if (const XmlAttribute* valueAttribute = FindAttribute(item, "processorvalue"))
    {
        list.mAutomatic = false;
        const std::string valueText(ValueOf(*valueAttribute));
        char* end = nullptr;
        const double number = NumberText::ToDouble(valueText.c_str(), &end);
        // The engine receives item values as floats: only integers a float holds exactly survive.
        const bool inRange = end != valueText.c_str() && number >= std::numeric_limits<int32_t>::min() &&
                             number <= std::numeric_limits<int32_t>::max();
        const auto truncated = inRange ? static_cast<int32_t>(number) : 0;
        if (!inRange || static_cast<double>(static_cast<float>(truncated)) != number)
        {
            const std::string message = "Node " + std::string(NameOf(item)) + " in " + listName +
                                        " uses a non int discrete value, the items should be mapped to int values for "
                                        "the processor";
            HLOG_ERROR("description", message);
            HALVORN_THROW(message);
        }
        value = truncated;
    }
    else if (!list.mAutomatic)
    {
        HLOG_ERROR("description", "Node " + std::string(NameOf(item)) + " in " + listName +
                                      " uses item without specifying the value for the processor\nIf you prefer to "
                                      "have automatic values use just never set the processor value for any of the "
                                      "items and values will be starting at zero like an enumeration ");
        if (strict)
            XMLUtils::ThrowRequiredAttributeMissing(nullptr, __FILE__, __LINE__, "processorvalue", {});
    }
    list.mValues.push_back(value);
    ++counter;
}

/** Reads the children of a list element (or of an `if` inside it) into `list`. */
void ReadListChildren(const XmlNode& element, ItemList& list, const std::string& listName, bool strict,
                      ContentLoader::SPredefinedInfo& info, int32_t& counter)
{
    ForEachElement(element,
                   [&](const XmlNode& child)
                   {
                       const std::string_view kind = NameOf(child);
                       if (kind == "item")
                       {
                           if (FindAttribute(child, "from") != nullptr)
                               ContentLoader::GetPrecomputedFromToList(&list, child, listName, info, counter);
                           else
                               ReadItem(child, list, listName, strict, counter);
                       }
                       else if (kind == "if")
                       {
                           if (ContentLoader::EvaluateIfCondition(child, info))
                               ReadListChildren(child, list, listName, strict, info, counter);
                       }
                       else if (kind == "item_list")
                       {
                           if (FindAttribute(child, "version") != nullptr)
                               HALVORN_THROW(listName + ": can't have versionned item_list inside another item_list.");
                           const ItemList* named = FindNamedList(RequiredText(child, "name"), info);
                           AppendList(list, *named);
                           counter = NextValue(list);
                       }
                   });
}

/** from/to/step evaluated as expressions over the numeric constants. */
double EvaluateAttribute(const XmlNode& element, std::string_view name, const ContentLoader::SPredefinedInfo& info)
{
    return Evaluate(ValueOf(*FindAttribute(element, name)), info.mDoubleConstants);
}

/** A generated item's number as a float stream writes it (0.5, 1, 1e+06), whatever the locale. */
std::string FloatText(float value)
{
    return NumberText::FormatGeneral(value);
}
} // namespace

void ContentLoader::ReadItemLists(const XmlNode& element, SPredefinedInfo& info, bool clear)
{
    if (clear)
        info.mItemLists.clear();
    ForEachElement(element,
                   [&](const XmlNode& child)
                   {
                       if (NameOf(child) != "item_list")
                           return;
                       const std::string name = RequiredText(child, "name");
                       if (info.mItemLists.find(name) != info.mItemLists.end())
                           HALVORN_THROW("Duplicated Item List name " + name);
                       ItemList* list = ReadUnversionnedItemList(child, info, name, false);
                       info.mItemLists.emplace(name, list);
                   });
}

ItemList* ContentLoader::ReadUnversionnedItemList(const XmlNode& element, SPredefinedInfo& info,
                                                  const std::string& listName, bool strict)
{
    const size_t childCount = CountElements(element);
    if (childCount == 1)
    {
        XmlNode* only = nullptr;
        ForEachElement(element, [&](XmlNode& child) { only = &child; });
        if (NameOf(*only) == "item_list")
            return FindNamedList(RequiredText(*only, "name"), info);
        if (FindAttribute(*only, "from") != nullptr)
        {
            int32_t counter = 0;
            return GetPrecomputedFromToList(nullptr, *only, listName, info, counter);
        }
    }
    ItemList& list = info.mDescriptors->CreateItemList();
    list.mTexts.reserve(childCount);
    list.mValues.reserve(childCount);
    int32_t counter = 0;
    ReadListChildren(element, list, listName, strict, info, counter);
    return &list;
}

ItemList* ContentLoader::GetPrecomputedFromToList(ItemList* building, const XmlNode& element,
                                                  const std::string& listName, SPredefinedInfo& info, int32_t& counter)
{
    if (FindAttribute(element, "from") == nullptr)
        HALVORN_THROW("Internal error in GetPrecomputedFromToList.");
    const bool hasTo = FindAttribute(element, "to") != nullptr;
    const bool hasNb = FindAttribute(element, "nb") != nullptr;
    const bool hasStep = FindAttribute(element, "step") != nullptr;

    std::string key;
    int32_t from = 0;
    int32_t to = 0;
    double fromValue = 0.0;
    double step = 1.0;
    int64_t nb = 0;
    bool integers = true;
    if (hasTo)
    {
        if (hasNb)
            HALVORN_THROW(listName + ": 'to' and 'nb' are mutually exclusive.");
        if (hasStep)
            HALVORN_THROW(listName + ": 'to' and 'step' can't be used together. Use 'step' and 'nb' instead.");
        from = XMLUtils::TruncateToInt32(EvaluateAttribute(element, "from", info), "from");
        to = XMLUtils::TruncateToInt32(EvaluateAttribute(element, "to", info), "to");
        key = "__From" + std::to_string(from) + "_To" + std::to_string(to);
    }
    else if (hasNb)
    {
        fromValue = EvaluateAttribute(element, "from", info);
        if (hasStep)
            step = EvaluateAttribute(element, "step", info);
        const double count = std::trunc(EvaluateAttribute(element, "nb", info));
        // Every item is built and kept: a count from the file must stay reasonable.
        if (!(count >= 0.0 && count <= static_cast<double>(kMaxGeneratedItems)))
            HALVORN_THROW(listName + ": 'nb' must be between 0 and " + std::to_string(kMaxGeneratedItems) + ", not " +
                          FloatText(static_cast<float>(count)));
        nb = static_cast<int64_t>(count);
        const auto fromFloat = static_cast<float>(fromValue);
        integers = std::trunc(step) == step && std::trunc(fromFloat) == fromFloat;
        if (integers)
        {
            key = "__From" + std::to_string(XMLUtils::TruncateToInt32(fromFloat, "from")) + "_Step" +
                  std::to_string(XMLUtils::TruncateToInt32(step, "step")) + "_Nb" + std::to_string(nb);
        }
        else
            key = "__From" + NumberText::FormatFixed(fromFloat, 6) + "_Step" + NumberText::FormatFixed(step, 6) +
                  "_Nb" + std::to_string(nb);
    }
    const std::string text = TextOf(FindAttribute(element, "text"));
    if (!text.empty())
        key += "_" + text;

    const auto cached = info.mItemLists.find(key);
    if (cached != info.mItemLists.end())
    {
        ItemList* result = cached->second;
        if (building != nullptr)
        {
            AppendList(*building, *result);
            result = building;
        }
        counter = NextValue(*result);
        return result;
    }

    if (!hasTo && !hasNb)
        HALVORN_THROW(listName + ": 'from' requires 'to' or 'nb'.");
    if (hasTo && std::abs(static_cast<int64_t>(to) - from) + 1 > kMaxGeneratedItems)
        HALVORN_THROW(listName + ": 'from' " + std::to_string(from) + " 'to' " + std::to_string(to) +
                      " gives more than " + std::to_string(kMaxGeneratedItems) + " items");

    ItemList* result = building;
    if (result == nullptr)
    {
        result = &info.mDescriptors->CreateItemList();
        info.mItemLists.emplace(key, result);
    }
    const XmlAttribute* firstAttribute = FindAttribute(element, "first-processor-value");
    int32_t value = firstAttribute != nullptr ? std::atoi(std::string(ValueOf(*firstAttribute)).c_str()) : counter;
    if (hasTo)
    {
        // Compared as integers: two large numbers can be equal as floats and still differ.
        const int32_t direction = from <= to ? 1 : -1;
        for (int64_t i = from;; i += direction)
        {
            result->mTexts.push_back(text + std::to_string(i));
            result->mValues.push_back(value++);
            if (i == to)
                break;
        }
    }
    else
    {
        double x = static_cast<float>(fromValue);
        for (int64_t i = 0; i < nb; ++i, x += step)
        {
            const double shown = integers ? std::trunc(x) : x;
            result->mTexts.push_back(text + FloatText(static_cast<float>(shown)));
            result->mValues.push_back(value++);
        }
    }
    counter = value;
    return result;
}

void ContentLoader::ReadMappingTables(const XmlNode& element, SPredefinedInfo& info)
{
    ForEachElement(element,
                   [&](const XmlNode& child)
                   {
                       if (NameOf(child) != "mapping-table")
                           return;
                       const std::string name = RequiredText(child, "name");
                       const std::string text = RequiredText(child, "values");
                       std::vector<float> values;
                       const char* at = text.c_str();
                       while (*at != '\0')
                       {
                           if (*at == 'f' || *at == ',' || *at == ' ' || *at == '\t')
                           {
                               ++at;
                               continue;
                           }
                           char* end = nullptr;
                           const float value = NumberText::ToFloat(at, &end);
                           if (end == at)
                               HALVORN_THROW("mapping-table '" + name +
                                             "': Can't convert value to float: " + std::string(at));
                           values.push_back(value);
                           at = end;
                       }
                       auto table = std::make_unique<MappingTools::TablePotardMapping>(std::move(values));
                       info.mDescriptors->AddCustomMapping(name, std::move(table));
                   });
}

} // namespace Halvorn::WrapperLib
