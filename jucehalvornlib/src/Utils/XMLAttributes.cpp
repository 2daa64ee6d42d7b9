#include "Utils/XMLAttributes.h"

#include "CException.h"
#include "NumberText.h"
#include "math/ArithmeticExpression.h"

#include <cmath>
#include <optional>
#include <type_traits>

namespace Halvorn
{

namespace
{
std::string_view NameOf(const XmlAttribute& attribute)
{
    return std::string_view(attribute.name(), attribute.name_size());
}

std::string ValueOf(const XmlAttribute& attribute)
{
    return std::string(attribute.value(), attribute.value_size());
}

/** Whether the attribute is named prefix + name, compared in place. */
bool HasPrefixedName(const XmlAttribute& attribute, std::string_view prefix, std::string_view name)
{
    const std::string_view full = NameOf(attribute);
    return full.size() == prefix.size() + name.size() && full.substr(0, prefix.size()) == prefix &&
           full.substr(prefix.size()) == name;
}

XmlAttribute* FindPrefixed(const XmlNode* node, std::string_view prefix, std::string_view name)
{
    for (XmlAttribute* attribute = node->first_attribute(); attribute != nullptr;
         attribute = attribute->next_attribute())
    {
        if (HasPrefixedName(*attribute, prefix, name))
            return attribute;
    }
    return nullptr;
}

XmlAttribute* Lookup(const XmlNode* node, const XmlNode* fallback, std::string_view prefix, std::string_view name)
{
    if (name.empty())
    {
        XmlAttribute* first = node->first_attribute();
        if (first == nullptr && fallback != nullptr)
            first = fallback->first_attribute();
        return first;
    }
    XmlAttribute* found = FindPrefixed(node, prefix, name);
    if (found == nullptr && fallback != nullptr)
        found = FindPrefixed(fallback, prefix, name);
    return found;
}

bool AnyNameStartsWith(const XmlNode* node, std::string_view prefix)
{
    if (node == nullptr)
        return false;
    for (const XmlAttribute* attribute = node->first_attribute(); attribute != nullptr;
         attribute = attribute->next_attribute())
    {
        if (NameOf(*attribute).substr(0, prefix.size()) == prefix)
            return true;
    }
    return false;
}

const DoubleConstantTable& NoVariables()
{
    static const DoubleConstantTable empty;
    return empty;
}

/**
 * Digits of a double as a reader would want them: exact ("3000000000", "1e+20", "nan"), with a
 * point whatever the process locale.
 */
std::string PreciseText(double value)
{
    return NumberText::FormatGeneral(value, 17);
}

/** std::to_string's six decimals, a point whatever the locale. */
std::string BoundText(double value)
{
    return NumberText::FormatFixed(value, 6);
}
std::string BoundText(float value)
{
    return NumberText::FormatFixed(value, 6);
}
std::string BoundText(int32_t value)
{
    return std::to_string(value);
}

/** Evaluates the attribute's raw value and converts it to T as the bounded readers do. */
template <typename T>
T EvaluateBounded(const XmlAttribute& attribute, const DoubleConstantTable& variables, T maximum,
                  const std::string& messageHead)
{
    const double value =
        ArithmeticExpression::Evaluate(std::string_view(attribute.value(), attribute.value_size()), variables);
    if constexpr (std::is_same_v<T, int32_t>)
    {
        // Above the maximum is the ordinary bound error; only then is the rest of the range checked.
        const double truncated = std::trunc(value);
        if (truncated > static_cast<double>(maximum))
        {
            HALVORN_THROW(messageHead + std::string(NameOf(attribute)) + " too big: " +
                          NumberText::FormatFixed(truncated, 0) + " (max " + BoundText(maximum) + ")");
        }
        return XMLUtils::TruncateToInt32(value, "attribute " + std::string(NameOf(attribute)));
    }
    else
    {
        const T typed = static_cast<T>(value);
        if (typed > maximum)
        {
            HALVORN_THROW(messageHead + std::string(NameOf(attribute)) + " too big: " + BoundText(typed) + " (max " +
                          BoundText(maximum) + ")");
        }
        return typed;
    }
}

/** The name inside a whole text "${name}", or nothing. */
std::optional<std::string_view> BracketedName(std::string_view text)
{
    if (text.size() <= 1 || text.substr(0, 2) != "${" || text.back() != '}')
        return std::nullopt;
    return text.substr(2, text.size() - 3);
}

/** The text the double constant `name` stands for in a boolean: its value rounded, as an integer text. */
bool RoundedConstantText(std::string_view name, const DoubleConstantTable& doubleConstants, std::string& out)
{
    const auto found = doubleConstants.find(name);
    if (found == doubleConstants.end())
        return false;
    const double rounded = std::round(found->second); // halves away from zero
    if (rounded == 0.0)
    {
        out = "0"; // also for -0.4, which rounds to minus zero
        return true;
    }
    out = NumberText::FormatFixed(rounded, 0);
    return true;
}
} // namespace

namespace XMLUtils
{

std::string ExpandStringConstants(const BasicShared& context, std::string_view text)
{
    return context.mBracketSyntax ? ExpandVariables(text, context.mStringConstants)
                                  : ReplaceConstants(text, context.mStringConstants);
}

XmlAttribute* GetAttribute(std::string_view name, const XmlNode* node, const XmlNode* fallback)
{
    if (node == nullptr)
        HALVORN_THROW("Node null when accessing to attribute " + std::string(name));
    return Lookup(node, fallback, {}, name);
}

XmlAttribute* GetPrefixedAttribute(std::string_view name, std::string_view prefix, const XmlNode* node,
                                   const XmlNode* fallback)
{
    if (node == nullptr)
        HALVORN_THROW("Node null when accessing to attribute " + std::string(prefix) + std::string(name));
    return Lookup(node, fallback, prefix, name);
}

bool HasAttributeWithPrefix(std::string_view prefix, const XmlNode* node, const XmlNode* fallback)
{
    return AnyNameStartsWith(node, prefix) || AnyNameStartsWith(fallback, prefix);
}

std::string GetAttributeString(std::string_view name, const XmlNode* node, const XmlNode* fallback,
                               std::string_view defaultText)
{
    const XmlAttribute* attribute = GetAttribute(name, node, fallback);
    return attribute != nullptr ? ValueOf(*attribute) : std::string(defaultText);
}

std::string GetPrefixedAttributeString(const BasicShared& context, std::string_view name, std::string_view prefix,
                                       const XmlNode* node, const XmlNode* fallback, std::string_view defaultText)
{
    const XmlAttribute* attribute = GetPrefixedAttribute(name, prefix, node, fallback);
    if (attribute == nullptr)
        return std::string(defaultText);
    return ExpandStringConstants(context, std::string_view(attribute->value(), attribute->value_size()));
}

std::string ReadStringAttribute(const BasicShared& context, std::string_view name, const XmlNode* node,
                                const XmlNode* fallback, std::string_view defaultText)
{
    return GetPrefixedAttributeString(context, name, {}, node, fallback, defaultText);
}

bool GetBoolAttribute(std::string_view name, const XmlNode* node, const XmlNode* fallback, bool defaultValue,
                      const DoubleConstantTable& doubleConstants)
{
    const XmlAttribute* attribute = GetAttribute(name, node, fallback);
    if (attribute == nullptr)
        return defaultValue;
    return ParseBoolWithConstants(std::string_view(attribute->value(), attribute->value_size()), NameOf(*attribute),
                                  NameOf(*attribute), doubleConstants);
}

std::pair<bool, double> GetAttributeNumber(std::string_view name, const XmlNode* node, const XmlNode* fallback)
{
    const XmlAttribute* attribute = GetAttribute(name, node, fallback);
    if (attribute == nullptr)
        return { false, 0.0 };
    return { true, ArithmeticExpression::Evaluate(std::string_view(attribute->value(), attribute->value_size()),
                                                  NoVariables()) };
}

template <typename T>
T ReadBoundedAttribute(std::string_view name, const XmlNode* node, const XmlNode* fallback,
                       const DoubleConstantTable& variables, T defaultValue, T maximum)
{
    const XmlAttribute* attribute = GetAttribute(name, node, fallback);
    if (attribute == nullptr)
        return defaultValue;
    return EvaluateBounded<T>(*attribute, variables, maximum, "attribute ");
}

template double ReadBoundedAttribute<double>(std::string_view, const XmlNode*, const XmlNode*,
                                             const DoubleConstantTable&, double, double);
template float ReadBoundedAttribute<float>(std::string_view, const XmlNode*, const XmlNode*, const DoubleConstantTable&,
                                           float, float);
template int32_t ReadBoundedAttribute<int32_t>(std::string_view, const XmlNode*, const XmlNode*,
                                               const DoubleConstantTable&, int32_t, int32_t);

int32_t ReadIntAttribute(std::string_view name, const XmlNode* node, const XmlNode* fallback,
                         const DoubleConstantTable& variables, int32_t defaultValue, int32_t maximum)
{
    return ReadBoundedAttribute<int32_t>(name, node, fallback, variables, defaultValue, maximum);
}

float ReadFloatAttribute(std::string_view name, const XmlNode* node, const XmlNode* fallback,
                         const DoubleConstantTable& variables, float defaultValue, float maximum)
{
    return ReadBoundedAttribute<float>(name, node, fallback, variables, defaultValue, maximum);
}

double ReadRequiredNumberAttribute(std::string_view name, const XmlNode* node, const XmlNode* fallback,
                                   const DoubleConstantTable& variables, double maximum, std::string_view contextText)
{
    const XmlAttribute* attribute = GetAttribute(name, node, fallback);
    ThrowRequiredAttributeMissing(attribute, __FILE__, __LINE__, name, contextText);
    return EvaluateBounded<double>(*attribute, variables, maximum, std::string(contextText) + ": attribute ");
}

int32_t TruncateToInt32(double value, std::string_view what)
{
    // Every double strictly between these two truncates to a representable int32.
    constexpr double kBelow = -2147483649.0;
    constexpr double kAbove = 2147483648.0;
    if (!(value > kBelow && value < kAbove))
        HALVORN_THROW(std::string(what) + " is not a 32-bit integer: " + PreciseText(value));
    return static_cast<int32_t>(value);
}

} // namespace XMLUtils

namespace xml_tools
{
namespace
{
using BoolResolver = bool (*)(std::string_view, std::string_view, std::string_view, const DoubleConstantTable&);

/** The two constants-aware attribute readers, which differ only in how the expanded text is resolved. */
bool ReadBool(const XmlAttribute* attribute, std::string_view elementName, const DoubleConstantTable& doubleConstants,
              const StringConstantMap& stringConstants, bool bracketSyntax, BoolResolver resolve)
{
    if (attribute == nullptr)
        HALVORN_THROW("Attribute empty for node " + std::string(elementName));
    const std::string_view value(attribute->value(), attribute->value_size());
    if (value == "false" || value == "0")
        return false;
    if (value == "true" || value == "1")
        return true;
    const std::string expanded =
        bracketSyntax ? ExpandVariables(value, stringConstants) : ReplaceConstants(value, stringConstants);
    return resolve(expanded, elementName, NameOf(*attribute), doubleConstants);
}
} // namespace

bool ReadBoolWithConstants(const XmlAttribute* attribute, std::string_view elementName,
                           const DoubleConstantTable& doubleConstants, const StringConstantMap& stringConstants,
                           bool bracketSyntax)
{
    return ReadBool(attribute, elementName, doubleConstants, stringConstants, bracketSyntax, &ParseBoolWithConstants);
}

bool GetBoolValue(const XmlAttribute* attribute, std::string_view nodeName, const DoubleConstantTable& numericConstants,
                  const StringConstantMap& stringConstants, bool expand)
{
    return ReadBool(attribute, nodeName, numericConstants, stringConstants, expand, &ResolveIntConstant);
}
} // namespace xml_tools

bool ParseBoolWithConstants(std::string_view text, std::string_view elementName, std::string_view attributeName,
                            const DoubleConstantTable& doubleConstants)
{
    std::string rounded;
    const std::optional<std::string_view> name = BracketedName(text);
    if (name && RoundedConstantText(*name, doubleConstants, rounded))
        return xml_tools::ParseBool(rounded, elementName, attributeName);
    return xml_tools::ParseBool(text, elementName, attributeName);
}

bool ResolveIntConstant(std::string_view text, std::string_view nodeNameText, std::string_view attributeName,
                        const DoubleConstantTable& numericConstants)
{
    std::string rounded;
    if (RoundedConstantText(BracketedName(text).value_or(text), numericConstants, rounded))
        return xml_tools::ParseBool(rounded, nodeNameText, attributeName);
    return xml_tools::ParseBool(text, nodeNameText, attributeName);
}

} // namespace Halvorn
