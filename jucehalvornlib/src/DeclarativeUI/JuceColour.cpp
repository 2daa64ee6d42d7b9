#include "DeclarativeUI/JuceColour.h"

#include "DeclarativeUI/AttributeValue.h"

namespace Halvorn::JuceHalvornLib::DeclarativeUI
{

AttributeValue::AttributeValue(const juce::Colour& colour) : AttributeValue(ToArgbColour(colour)) {}

AttributeValue::operator juce::Colour() const
{
    return ToJuceColour(static_cast<ArgbColour>(*this));
}

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI
