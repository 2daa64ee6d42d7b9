#include "LookAndFeel/AColour.h"

#include "CException.h"
#include "NumberText.h"
#include "Utils/XMLAttributes.h"

#include <algorithm>
#include <cmath>
#include <regex>
#include <stdexcept>
#include <vector>

namespace Halvorn::JuceHalvornLib
{

namespace
{

/** NAME from ${NAME} or {NAME}; the text itself otherwise. */
std::string_view StripReference(std::string_view text)
{
    if (text.size() >= 2 && text.substr(0, 2) == "${" && text.back() == '}')
        return text.substr(2, text.size() - 3);
    if (!text.empty() && text.front() == '{' && text.back() == '}')
        return text.substr(1, text.size() - 2);
    return text;
}

std::optional<juce::Colour> LookUpConstant(const BasicShared& context, std::string_view name)
{
    const auto found = context.mColourConstants.find(name);
    if (found == context.mColourConstants.end())
        return std::nullopt;
    return juce::Colour(found->second);
}

bool IsHexDigit(char character)
{
    return (character >= '0' && character <= '9') || (character >= 'a' && character <= 'f') ||
           (character >= 'A' && character <= 'F');
}

uint32_t HexValue(std::string_view digits)
{
    uint32_t value = 0;
    for (const char character : digits)
    {
        const uint32_t digit = character <= '9'   ? static_cast<uint32_t>(character - '0')
                               : character <= 'F' ? static_cast<uint32_t>(character - 'A' + 10)
                                                  : static_cast<uint32_t>(character - 'a' + 10);
        value = (value << 4) | digit;
    }
    return value;
}

juce::Colour ParseMix(const BasicShared& context, const std::string& text)
{
    static const std::regex kMix(R"(mix\((.*),(.*),([+-]?([0-9]*[.])?[0-9]+)\))", std::regex::ECMAScript);
    std::smatch match;
    if (!std::regex_match(text, match, kMix))
        HALVORN_THROW("Attribute color malformed " + text + ". Expecting color formated as mix(colorA,colorB,amountOfB).");
    const juce::Colour first = AColour::ParseColour(context, match[1].str());
    const juce::Colour second = AColour::ParseColour(context, match[2].str());
    float amount = 0.0f;
    NumberText::ReadLeading(match[3].str(), amount);
    return first.interpolatedWith(second, std::clamp(amount, 0.0f, 1.0f));
}

juce::Colour ParseConstantWithAlpha(const BasicShared& context, const std::string& text)
{
    std::vector<std::string_view> pieces;
    for (size_t start = 0; start <= text.size();)
    {
        const size_t slash = std::min(text.find('/', start), text.size());
        if (slash > start)
            pieces.push_back(std::string_view(text).substr(start, slash - start));
        start = slash + 1;
    }
    if (pieces.size() != 2)
        HALVORN_THROW("Attribute color malformed " + text + ". Expecting color formated as COLOR_NAME/alpha_value.");

    const std::optional<juce::Colour> constant = AColour::FindColourConstant(context, std::string(pieces[0]));
    if (!constant)
        HALVORN_THROW(std::string(pieces[0]) + " is not a valid color constant name.");

    // The percentage reads like a C library float: blanks first, anything after the number ignored.
    float percentage = 0.0f;
    if (!NumberText::ReadLeading(pieces[1], percentage))
        throw std::invalid_argument("stof");
    percentage = std::clamp(percentage, 0.0f, 100.0f);
    const float alpha = std::nearbyint(static_cast<float>(constant->getAlpha()) * 0.01f * percentage);
    return constant->withAlpha(static_cast<uint8_t>(std::min(alpha, 255.0f)));
}

} // namespace

juce::Colour AColour::ParseColour(const BasicShared& context, const std::string& text)
{
    if (text.empty())
        HALVORN_THROW("Attribute color empty");
    if (text.find("mix") != std::string::npos)
        return ParseMix(context, text);
    if (text.find('/') != std::string::npos)
        return ParseConstantWithAlpha(context, text);
    if (const std::optional<juce::Colour> constant = FindColourConstant(context, text))
        return *constant;
    if (const std::optional<juce::Colour> colour = ParseColourText(text))
        return *colour;
    return ParseColourOrThrow(XMLUtils::ExpandStringConstants(context, text));
}

std::optional<juce::Colour> AColour::ParseColourText(std::string_view text)
{
    // No toolkit name is this colour, so it tells "not a name" apart from every named colour.
    const juce::Colour notAName(0x01020304);
    const juce::Colour named =
        juce::Colours::findColourForName(juce::String::fromUTF8(text.data(), static_cast<int>(text.size())), notAName);
    if (named != notAName)
        return named;

    if (!text.empty() && text.front() == '#')
        text.remove_prefix(1);
    else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    if (!std::all_of(text.begin(), text.end(), IsHexDigit))
        return std::nullopt;
    if (text.size() == 8)
        return juce::Colour(HexValue(text));
    if (text.size() == 6)
        return juce::Colour(0xFF000000u | HexValue(text));
    return std::nullopt;
}

juce::Colour AColour::ParseColourOrThrow(const std::string& text)
{
    if (const std::optional<juce::Colour> colour = ParseColourText(text))
        return *colour;
    HALVORN_THROW("Attribute color malformed " + text);
}

std::optional<juce::Colour> AColour::FindColourConstant(const BasicShared& context, const std::string& text)
{
    if (std::optional<juce::Colour> direct = LookUpConstant(context, StripReference(text)))
        return direct;
    const std::string expanded = XMLUtils::ExpandStringConstants(context, text);
    return LookUpConstant(context, StripReference(expanded));
}

juce::Colour AColour::GetColourFromAttribute(const XmlAttribute* attribute, const BasicShared& context)
{
    if (attribute == nullptr)
        HALVORN_THROW("Attribute color empty - should be tested before calling function");
    return ParseColour(context, std::string(attribute->value(), attribute->value_size()));
}

std::optional<juce::Colour> AColour::GetOptionalColourAttribute(std::string_view name, const XmlNode* node,
                                                                const XmlNode* fallback, const BasicShared& context)
{
    const XmlAttribute* attribute = XMLUtils::GetAttribute(name, node, fallback);
    if (attribute == nullptr)
        return std::nullopt;
    return GetColourFromAttribute(attribute, context);
}

} // namespace Halvorn::JuceHalvornLib
