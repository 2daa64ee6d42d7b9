#pragma once

#include "Utils/BasicShared.h"
#include "xml_tools/XmlTools.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <string>
#include <string_view>

/**
 * How the drawables read their attributes: prefix + name on the node, else on its style node. Each
 * reader gives nothing for an absent attribute and throws CException for a malformed one (the
 * messages of the XML readers and of the colour syntax). Message thread, like the build context.
 */
namespace Halvorn::JuceHalvornLib::DeclarativeUI::DrawableXML
{

/** The attribute prefix + name of the node, else of the style node; null when neither has it. */
const XmlAttribute* Find(const XmlNode* node, const XmlNode* styleNode, std::string_view prefix,
                         std::string_view name);

/** Whether an attribute name of the node (or, when the node has none, of the style node) begins with `prefix`. */
bool HasAttributesStartingWith(const XmlNode* node, const XmlNode* styleNode, std::string_view prefix);

/**
 * A number: the text with the string constants expanded, evaluated over the build's numeric
 * constants and narrowed to a float. Above the float range: "attribute " + name + " too big: " +
 * value + " (max " + largest float + ")", the name without the prefix, numbers with six decimals.
 */
std::optional<float> ReadNumber(BasicShared& shared, const XmlNode* node, const XmlNode* styleNode,
                                std::string_view prefix, std::string_view name);

/** A bool: "0", "false", "1", "true", or "${NAME}" of a numeric constant (rounded). */
std::optional<bool> ReadBool(const BasicShared& shared, const XmlNode* node, const XmlNode* styleNode,
                             std::string_view prefix, std::string_view name);

/** A colour in the colour syntax (AColour::GetColourFromAttribute). */
std::optional<juce::Colour> ReadColour(const BasicShared& shared, const XmlNode* node, const XmlNode* styleNode,
                                       std::string_view prefix, std::string_view name);

/** A text with the string constants expanded. */
std::optional<std::string> ReadText(const BasicShared& shared, const XmlNode* node, const XmlNode* styleNode,
                                    std::string_view prefix, std::string_view name);

/**
 * The integer at the start of `text` in automatic base (decimal, "0x" hexadecimal, leading-0
 * octal; leading blanks skipped), as the C library reads it; `consumed` tells whether any
 * character was read.
 */
long ReadLeadingInteger(const std::string& text, bool& consumed);

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI::DrawableXML
