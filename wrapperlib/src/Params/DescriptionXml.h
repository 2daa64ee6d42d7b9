#pragma once

#include "CException.h"
#include "math/ArithmeticExpression.h"
#include "xml_tools/XmlTools.h"

#include <string>
#include <string_view>

namespace Halvorn::WrapperLib::DescriptionXml
{

/**
 * Small accessors shared by the readers of the processor description: names and values as views,
 * the element children of a node, required attributes and expressions. Pure functions over a
 * document that one thread reads.
 */

inline std::string_view NameOf(const XmlNode& node)
{
    return { node.name(), node.name_size() };
}

inline std::string_view NameOf(const XmlAttribute& attribute)
{
    return { attribute.name(), attribute.name_size() };
}

inline std::string_view ValueOf(const XmlAttribute& attribute)
{
    return { attribute.value(), attribute.value_size() };
}

/** The attribute's text, or the empty text for a missing attribute. */
inline std::string TextOf(const XmlAttribute* attribute)
{
    return attribute != nullptr ? std::string(ValueOf(*attribute)) : std::string();
}

/** The first attribute of that exact name, or null. */
inline const XmlAttribute* FindAttribute(const XmlNode& node, std::string_view name)
{
    return XMLUtils::FindAttribute(&node, name);
}

/** The text of a required attribute; a missing one throws (context + ": " when given) + "Attribute (name) required not
 * defined". */
inline std::string RequiredText(const XmlNode& node, std::string_view name, std::string_view context = {})
{
    const XmlAttribute* attribute = FindAttribute(node, name);
    XMLUtils::ThrowRequiredAttributeMissing(attribute, __FILE__, __LINE__, name, context);
    return std::string(ValueOf(*attribute));
}

/** Calls `visit` with each child element of `parent`, in document order (text nodes are skipped). */
template <typename Visit>
void ForEachElement(const XmlNode& parent, Visit&& visit)
{
    for (XmlNode* child = parent.first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() == rapidxml::node_element)
            visit(*child);
    }
}

/** The first child element named `name`, or null. */
inline XmlNode* FirstElement(const XmlNode& parent, std::string_view name)
{
    for (XmlNode* child = parent.first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() == rapidxml::node_element && NameOf(*child) == name)
            return child;
    }
    return nullptr;
}

/** The number of child elements of `parent` (all names). */
inline size_t CountElements(const XmlNode& parent)
{
    size_t count = 0;
    ForEachElement(parent, [&](const XmlNode&) { ++count; });
    return count;
}

/** The expression `text` evaluated over the numeric constants; its errors propagate. */
template <typename Table>
double Evaluate(std::string_view text, const Table& constants)
{
    return ArithmeticExpression::Evaluate(text, constants);
}

} // namespace Halvorn::WrapperLib::DescriptionXml
