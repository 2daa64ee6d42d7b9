#pragma once

#include "DeclarativeUI/ArgbColour.h"
#include "DeclarativeUI/AttributeValueTraits.h"

#include <juce_graphics/juce_graphics.h>

namespace Halvorn::JuceHalvornLib::DeclarativeUI
{

/**
 * The bridge between the attribute values' ArgbColour and the toolkit's juce::Colour: both are the
 * same 32-bit ARGB word, alpha in the top byte. Code that paints works with juce::Colour; attribute
 * values, colour constants and code without the graphics module keep ArgbColour. Any thread.
 */
inline juce::Colour ToJuceColour(ArgbColour colour)
{
    return juce::Colour(colour.GetArgb());
}

inline ArgbColour ToArgbColour(juce::Colour colour)
{
    return ArgbColour(colour.getARGB());
}

/** juce::Colour members, getters and setters travel as colour values (tag 6). */
template <>
struct AttributeValueTraits<juce::Colour>
{
    static constexpr AttributeType kType = AttributeType::Colour;
    static AttributeValue ToValue(juce::Colour value) { return AttributeValue(ToArgbColour(value)); }
    static juce::Colour FromValue(const AttributeValue& value) { return ToJuceColour(static_cast<ArgbColour>(value)); }
};

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI
