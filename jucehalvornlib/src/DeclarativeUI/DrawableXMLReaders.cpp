#include "DeclarativeUI/DrawableXMLReaders.h"

#include "CException.h"
#include "LookAndFeel/AColour.h"
#include "NumberText.h"
#include "Utils/XMLAttributes.h"
#include "Utils/XMLConstants.h"

#include <cfloat>
#include <cstdlib>

namespace Halvorn::JuceHalvornLib::DeclarativeUI::DrawableXML
{

namespace
{
std::string_view ValueOf(const XmlAttribute& attribute)
{
    return std::string_view(attribute.value(), attribute.value_size());
}
} // namespace

const XmlAttribute* Find(const XmlNode* node, const XmlNode* styleNode, std::string_view prefix,
                         std::string_view name)
{
    return XMLUtils::GetPrefixedAttribute(name, prefix, node, styleNode);
}

bool HasAttributesStartingWith(const XmlNode* node, const XmlNode* styleNode, std::string_view prefix)
{
    return XMLUtils::HasAttributeWithPrefix(prefix, node, styleNode);
}

std::optional<float> ReadNumber(BasicShared& shared, const XmlNode* node, const XmlNode* styleNode,
                                std::string_view prefix, std::string_view name)
{
    const XmlAttribute* attribute = Find(node, styleNode, prefix, name);
    if (attribute == nullptr)
        return std::nullopt;
    const float value = static_cast<float>(XMLUtils::EvaluateNumber(shared, ValueOf(*attribute)));
    if (value > FLT_MAX)
    {
        HALVORN_THROW("attribute " + std::string(name) + " too big: " + NumberText::FormatFixed(value, 6) + " (max " +
                      NumberText::FormatFixed(FLT_MAX, 6) + ")");
    }
    return value;
}

std::optional<bool> ReadBool(const BasicShared& shared, const XmlNode* node, const XmlNode* styleNode,
                             std::string_view prefix, std::string_view name)
{
    const XmlAttribute* attribute = Find(node, styleNode, prefix, name);
    if (attribute == nullptr)
        return std::nullopt;
    const std::string attributeName = std::string(prefix) + std::string(name);
    const std::string_view nodeName = node != nullptr ? std::string_view(node->name(), node->name_size()) : "";
    return ParseBoolWithConstants(ValueOf(*attribute), nodeName, attributeName, shared.mDoubleConstants);
}

std::optional<juce::Colour> ReadColour(const BasicShared& shared, const XmlNode* node, const XmlNode* styleNode,
                                       std::string_view prefix, std::string_view name)
{
    const XmlAttribute* attribute = Find(node, styleNode, prefix, name);
    if (attribute == nullptr)
        return std::nullopt;
    return AColour::GetColourFromAttribute(attribute, shared);
}

std::optional<std::string> ReadText(const BasicShared& shared, const XmlNode* node, const XmlNode* styleNode,
                                    std::string_view prefix, std::string_view name)
{
    const XmlAttribute* attribute = Find(node, styleNode, prefix, name);
    if (attribute == nullptr)
        return std::nullopt;
    return XMLUtils::ExpandStringConstants(shared, ValueOf(*attribute));
}

long ReadLeadingInteger(const std::string& text, bool& consumed)
{
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 0);
    consumed = end != text.c_str();
    return value;
}

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI::DrawableXML
