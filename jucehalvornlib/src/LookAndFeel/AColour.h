#pragma once

#include "Utils/BasicShared.h"
#include "xml_tools/XmlTools.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <string>
#include <string_view>

namespace Halvorn::JuceHalvornLib
{

/**
 * The one place where the user interface turns colour text into colours. Every colour attribute of
 * the GUI XML, the colour constants and the <with> variables use this syntax: toolkit colour names
 * ("red", "transparentwhite"), hexadecimal RRGGBB or AARRGGBB after an optional "#" or "0x",
 * references to the build context's colour constants (NAME, {NAME}, ${NAME}, or a string constant
 * naming one), a constant with its alpha scaled by a percentage ("NAME/50"), and a mix of two colours
 * ("mix(colorA,colorB,amountOfB)"). Failures throw CException and change nothing.
 *
 * The process-wide table of named interface colours joins this class with the look-and-feel. The
 * context is the build's constants (the GUI builder's context derives from BasicShared). Message
 * thread, like the build context.
 */
class AColour
{
public:
    /**
     * The colour that `text` denotes. The forms are tried in this order: empty text ("Attribute
     * color empty"), a mix (any text containing "mix"), a constant with alpha (any text containing
     * "/"), a colour constant, a toolkit name or hexadecimal colour, and last the text with the
     * string constants expanded, read as a name or hexadecimal colour ("Attribute color malformed "
     * + the expanded text). Errors of the constant expansion pass through unchanged.
     */
    static juce::Colour ParseColour(const BasicShared& context, const std::string& text);

    /** A toolkit colour name (white space around it and letter case ignored) or hexadecimal digits; else nothing. */
    static std::optional<juce::Colour> ParseColourText(std::string_view text);

    /** ParseColourText, or CException "Attribute color malformed " + text. */
    static juce::Colour ParseColourOrThrow(const std::string& text);

    /** The colour constant that `text` names: NAME, {NAME}, ${NAME}, or a string constant whose value names one. */
    static std::optional<juce::Colour> FindColourConstant(const BasicShared& context, const std::string& text);

    /**
     * ParseColour of the attribute's value. A null attribute throws "Attribute color empty - should be
     * tested before calling function": callers test for the attribute first.
     */
    static juce::Colour GetColourFromAttribute(const XmlAttribute* attribute, const BasicShared& context);

    /** The colour of the attribute `name` of the node, else of the fallback node; nothing when neither has it. */
    static std::optional<juce::Colour> GetOptionalColourAttribute(std::string_view name, const XmlNode* node,
                                                                  const XmlNode* fallback,
                                                                  const BasicShared& context);
};

} // namespace Halvorn::JuceHalvornLib
