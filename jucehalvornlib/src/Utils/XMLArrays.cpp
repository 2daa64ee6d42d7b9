#include "Utils/XMLArrays.h"

#include "CException.h"
#include "Log.h"
#include "NumberText.h"
#include "Utils/XMLAttributes.h"
#include "Utils/XMLConstants.h"
#include "math/ArithmeticExpression.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>

namespace Halvorn
{

namespace
{
constexpr std::string_view kLogCategory = "gui";

/** How an alias writes its values. */
enum class AliasKind
{
    kNumber,
    kLower,
    kUpper,
};

struct SecondaryAlias
{
    int64_t mOffset = 0; // start - from of the main range
    AliasKind mKind = AliasKind::kNumber;
};

bool IsElement(const XmlNode* node)
{
    return node->type() == rapidxml::node_element;
}

std::string TagOf(const XmlNode* node)
{
    return std::string(node->name(), node->name_size());
}

std::string_view ValueOf(const XmlAttribute* attribute)
{
    return std::string_view(attribute->value(), attribute->value_size());
}

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

/** A text that is exactly one letter. */
bool IsSingleLetter(const XmlAttribute* attribute)
{
    return attribute != nullptr && attribute->value_size() == 1 && IsAsciiLetter(attribute->value()[0]);
}

AliasKind LetterKind(char c)
{
    return (c >= 'a' && c <= 'z') ? AliasKind::kLower : AliasKind::kUpper;
}

/** Alphabet position of a letter, ignoring case (a and A are 0). */
int64_t LetterPosition(char c)
{
    return (c >= 'a' && c <= 'z') ? c - 'a' : c - 'A';
}

std::string WriteValue(int64_t value, AliasKind kind)
{
    switch (kind)
    {
    case AliasKind::kLower:
        return std::string(1, static_cast<char>('a' + value));
    case AliasKind::kUpper:
        return std::string(1, static_cast<char>('A' + value));
    case AliasKind::kNumber:
        break;
    }
    return std::to_string(value);
}

/** An integer bound of a `replace`: its expression over the double constants, 0 when absent. */
int64_t ReadIntegerBound(const XmlNode* arrayNode, const XmlAttribute* attribute, const BasicShared& context)
{
    if (attribute == nullptr)
        return 0;
    const double value = ArithmeticExpression::Evaluate(ValueOf(attribute), context.mDoubleConstants);
    return XMLUtils::TruncateToInt32(value, "Array " + TagOf(arrayNode) + ": replace attribute " +
                                                std::string(attribute->name(), attribute->name_size()));
}

std::string ExpandAgainst(std::string_view text, const StringConstantMap& aliases, bool bracketSyntax)
{
    return bracketSyntax ? ExpandVariables(text, aliases) : ReplaceConstants(text, aliases);
}

const XmlAttribute* RequiredAttribute(const XmlNode* node, const std::string& name)
{
    const XmlAttribute* attribute = XMLUtils::FindAttribute(node, name);
    XMLUtils::ThrowRequiredAttributeMissing(attribute, __FILE__, __LINE__, name, {});
    return attribute;
}

/** The array element and its `group` children; anything after the first group breaks the rule. */
std::vector<const XmlNode*> CollectOwners(const XmlNode* arrayNode)
{
    std::vector<const XmlNode*> owners { arrayNode };
    bool seenGroup = false;
    for (const XmlNode* child : XMLUtils::GetChildNodes(arrayNode, {}))
    {
        if (!IsElement(child))
            continue;
        if (XMLUtils::HasName(*child, "group"))
        {
            owners.push_back(child);
            seenGroup = true;
        }
        else if (seenGroup)
        {
            throw CException("Group failed in " + TagOf(arrayNode) +
                                 ": as soon as there is a group, we cant have different children - move it to a "
                                 "group wihtout replace",
                             "ReplaceNodeGetListOfAliasMap", __LINE__);
        }
    }
    return owners;
}

/** Appends the copies of one `replace` element. */
void ExpandReplace(const XmlNode* replace, const XmlNode* owner, const XmlNode* arrayNode, BasicShared& context,
                   std::vector<ArrayItem>& copies)
{
    const XmlAttribute* sourceAttribute = XMLUtils::FindAttribute(replace, "src");
    const std::string source = sourceAttribute != nullptr ? std::string(ValueOf(sourceAttribute)) : std::string();
    const XmlAttribute* fromAttribute = XMLUtils::FindAttribute(replace, "from");
    const XmlAttribute* toAttribute = XMLUtils::FindAttribute(replace, "to");

    AliasKind mainKind = AliasKind::kNumber;
    int64_t from = 0;
    int64_t to = 0;
    if (IsSingleLetter(fromAttribute) && IsSingleLetter(toAttribute))
    {
        mainKind = LetterKind(fromAttribute->value()[0]);
        from = LetterPosition(fromAttribute->value()[0]);
        to = LetterPosition(toAttribute->value()[0]);
    }
    else
    {
        from = ReadIntegerBound(arrayNode, fromAttribute, context);
        to = ReadIntegerBound(arrayNode, toAttribute, context);
    }
    const int64_t span = to - from;

    std::map<std::string, SecondaryAlias, std::less<>> secondaries;
    for (int k = 2;; ++k)
    {
        const std::string suffix = std::to_string(k);
        const XmlAttribute* nameAttribute = XMLUtils::FindAttribute(replace, "src" + suffix);
        if (nameAttribute == nullptr)
            break;
        const XmlAttribute* startAttribute = XMLUtils::FindAttribute(replace, "from" + suffix);
        SecondaryAlias alias;
        int64_t start = 0;
        if (IsSingleLetter(startAttribute))
        {
            alias.mKind = LetterKind(startAttribute->value()[0]);
            start = LetterPosition(startAttribute->value()[0]);
            // The alias runs from start to start + span, whichever way the main range goes.
            if (start + span >= 26)
                HALVORN_THROW("Can't use letters in array node because it would go after Z.");
            if (start + span < 0)
                HALVORN_THROW("Can't use letters in array node because it would go before A.");
        }
        else
        {
            start = ReadIntegerBound(arrayNode, startAttribute, context);
        }
        alias.mOffset = start - from;
        secondaries[std::string(ValueOf(nameAttribute))] = alias;
    }

    std::vector<const XmlNode*> items;
    for (const XmlNode* item : XMLUtils::GetChildNodes(replace, "item"))
        items.push_back(item);

    const int64_t low = std::min(from, to);
    const int64_t high = std::max(from, to);
    const int64_t perValue = std::max<int64_t>(1, static_cast<int64_t>(items.size()));
    const int64_t total = static_cast<int64_t>(copies.size()) + (high - low + 1) * perValue;
    if (total > static_cast<int64_t>(kMaxArrayCopies))
    {
        HALVORN_THROW("Array " + TagOf(arrayNode) + " would make " + std::to_string(total) + " copies, more than " +
                      std::to_string(kMaxArrayCopies) + ".");
    }

    CLog* log = CLog::GetInstance();
    for (int64_t i = low; i <= high; ++i)
    {
        // The main alias runs from `from` to `to`; secondary aliases keep their distance to it.
        const int64_t mainValue = to >= from ? i : from + to - i;
        StringConstantMap aliases;
        if (!source.empty())
            aliases[source] = WriteValue(mainValue, mainKind);
        for (const auto& [name, alias] : secondaries)
            aliases[name] = WriteValue(mainValue + alias.mOffset, alias.mKind);

        if (items.empty())
        {
            log->LogIfEnabled(kLogCategory, CLog::kNotice,
                              "[XML] Array - Duplicate node - No item - Add one duplicate. Src = ", source,
                              " Dest = ", i);
            copies.push_back({ aliases, owner });
            continue;
        }
        for (const XmlNode* item : items)
        {
            const std::string itemSource(ValueOf(RequiredAttribute(item, "src")));
            const std::string_view itemDest = ValueOf(RequiredAttribute(item, "dest"));
            std::string expanded = ExpandAgainst(itemDest, aliases, context.mBracketSyntax);
            aliases[itemSource] = std::move(expanded);
            for (int k = 2;; ++k)
            {
                const std::string suffix = std::to_string(k);
                const XmlAttribute* extraSource = XMLUtils::FindAttribute(item, "src" + suffix);
                if (extraSource == nullptr)
                    break;
                const XmlAttribute* extraDest = RequiredAttribute(item, "dest" + suffix);
                expanded = ExpandAgainst(ValueOf(extraDest), aliases, context.mBracketSyntax);
                aliases[std::string(ValueOf(extraSource))] = std::move(expanded);
            }
            log->LogIfEnabled(kLogCategory, CLog::kNotice,
                              "[XML] Array - Duplicate node - Item - Add one duplicate. Src = ", itemSource,
                              " Dest = ", itemDest);
            copies.push_back({ aliases, owner });
        }
    }
}

/** Whether strtod reads the whole (non-empty) text, in the "C" locale whatever the process locale. */
bool ReadWholeDouble(const std::string& text, double& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    value = NumberText::ToDouble(text.c_str(), &end);
    return end != text.c_str() && *end == '\0';
}
} // namespace

std::vector<ArrayItem> ReplaceNodeGetListOfAliasMap(const XmlNode* arrayNode, BasicShared& context)
{
    std::vector<ArrayItem> copies;
    for (const XmlNode* owner : CollectOwners(arrayNode))
    {
        const auto replaces = XMLUtils::GetChildNodes(owner, "replace");
        if (replaces.empty())
        {
            if (copies.size() >= kMaxArrayCopies)
            {
                HALVORN_THROW("Array " + TagOf(arrayNode) + " would make more than " + std::to_string(kMaxArrayCopies) +
                              " copies.");
            }
            copies.push_back({ {}, owner });
            continue;
        }
        for (const XmlNode* replace : replaces)
            ExpandReplace(replace, owner, arrayNode, context, copies);
    }
    CLog::GetInstance()->LogIfEnabled(kLogCategory, CLog::kNotice, "[XML] Array - Duplicate node ", copies.size(),
                                      " times.");
    return copies;
}

namespace XMLUtils
{

void ForEachArrayItem(const XmlNode* arrayNode, BasicShared& context, std::string_view childName,
                      const std::function<void(XmlNode*)>& build, bool setDoubleConstants)
{
    for (const ArrayItem& copy : ReplaceNodeGetListOfAliasMap(arrayNode, context))
    {
        SetExistingStringConstants(copy.mAliases, context.mStringConstants, context.mBracketSyntax);
        if (setDoubleConstants)
        {
            for (const auto& [name, text] : copy.mAliases)
            {
                double value = 0.0;
                if (ReadWholeDouble(text, value))
                    context.mDoubleConstants[name] = value;
            }
        }
        for (XmlNode* child : GetChildNodes(copy.mOwner, childName))
        {
            if (IsElement(child) && !HasName(*child, "replace"))
                build(child);
        }
    }
}

} // namespace XMLUtils

} // namespace Halvorn
