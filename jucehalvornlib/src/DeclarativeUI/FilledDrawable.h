#pragma once

#include "DeclarativeUI/DrawableShape.h"
#include "DeclarativeUI/IDrawable.h"

#include <optional>

namespace Halvorn::JuceHalvornLib::DeclarativeUI
{

class AttributesMap;

/**
 * A fill: the background ("bg-") and foreground ("fg-") parts of a composite drawable. It paints its
 * colour over a shape: its own shape when one is set in the chain, else the rectangle of its place.
 * Unset values come from the parent fill; a colour set nowhere is transparent black, which paints
 * nothing. Gradients join the fill with the gradient support. Message thread.
 */
class FilledDrawable : public IDrawable
{
public:
    FilledDrawable() = default;
    explicit FilledDrawable(std::string name) : IDrawable(std::move(name)) {}
    FilledDrawable(const FilledDrawable&) = default;
    FilledDrawable& operator=(const FilledDrawable&) = default;
    ~FilledDrawable() override = default;

    /** The table "filled-drawable": "color" (colour, default transparent white; reads the resolved colour). */
    const AttributesMap& GetAttributesMap() const override;
    static const AttributesMap& Table();

    void Paint(juce::Graphics& g) override;

    /** "color" (colour syntax). An absent attribute unsets the colour, so it is inherited again. */
    void LoadFromXML(const XmlNode* node, const XmlNode* styleNode, BasicShared& shared, std::string_view prefix,
                     bool readPosition) override;

    /** The parent must be a fill too (another kind is refused: no parent). */
    void SetParent(IDrawable* parent) override;
    FilledDrawable* GetParent() const override { return static_cast<FilledDrawable*>(mParent); }

    /** Fills `shape` with the resolved colour; nothing for an empty rectangle or a colour with alpha 0. */
    void PaintInArea(juce::Graphics& g, const DrawableShape& shape) const;

    /** The colour of the nearest fill in the chain that sets one; transparent black when none does. */
    juce::Colour GetColour() const;
    bool HasOwnColour() const { return mColour.has_value(); }
    /** Stores the colour and asks for a repaint, unless the fill already holds exactly this colour. */
    void SetColour(juce::Colour colour) { StoreAndNotify(mColour, colour); }

    /** The shape of the nearest fill in the chain that sets one (set in code only). */
    std::optional<DrawableShape> GetShape() const;
    void SetShape(DrawableShape shape);

private:
    std::optional<juce::Colour> mColour;
    std::optional<DrawableShape> mShape;
};

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI
