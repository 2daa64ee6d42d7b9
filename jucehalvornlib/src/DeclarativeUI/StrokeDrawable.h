#pragma once

#include "DeclarativeUI/DrawableShape.h"
#include "DeclarativeUI/IDrawable.h"

#include <optional>

namespace Halvorn::JuceHalvornLib::DeclarativeUI
{

class AttributesMap;

/**
 * An outline: the border part ("border-") of a composite drawable, and the base of the line
 * drawable. It strokes a shape with its thickness and colour, dashed when it has a dash length.
 * Lengths are stored unscaled and multiplied by the UI scale when used or read through the table
 * (values written through the table are divided by it). Unset values come from the parent outline.
 * Gradients join it with the gradient support. Message thread.
 */
class StrokeDrawable : public IDrawable
{
public:
    StrokeDrawable() = default;
    explicit StrokeDrawable(std::string name) : IDrawable(std::move(name)) {}
    StrokeDrawable(const StrokeDrawable&) = default;
    StrokeDrawable& operator=(const StrokeDrawable&) = default;
    ~StrokeDrawable() override = default;

    /** The table "stroke-drawable": "thickness" and "dash-length" (scaled numbers, default 0) and "color". */
    const AttributesMap& GetAttributesMap() const override;
    static const AttributesMap& Table();

    void Paint(juce::Graphics& g) override;

    /** "thickness", "color", "dash-length"; an absent attribute unsets its value, so it is inherited again. */
    void LoadFromXML(const XmlNode* node, const XmlNode* styleNode, BasicShared& shared, std::string_view prefix,
                     bool readPosition) override;

    /** The parent must be an outline too (another kind is refused: no parent). */
    void SetParent(IDrawable* parent) override;
    StrokeDrawable* GetParent() const override { return static_cast<StrokeDrawable*>(mParent); }

    /**
     * Strokes `shape` (mitered joints, butt ends) with the scaled thickness, raised to 0.1 when it is
     * thinner; nothing for an empty rectangle, no thickness or a colour with alpha 0.
     */
    void PaintInArea(juce::Graphics& g, const DrawableShape& shape) const;

    /** Whether the outline would paint nothing: no thickness in the chain, a scaled thickness of 0 or less, or a colour with alpha 0. */
    bool IsInvisible() const;

    /** The stroke width in pixels: the scaled thickness raised to 0.1 when above 0 and below 0.1; 0 when none is set. */
    float GetPaintThickness() const;

    /** The thickness of the nearest outline that sets one, times the scale of that outline; 0 when none does. */
    float GetThickness() const;
    /** Stores `thickness` divided by the scale. */
    void SetThickness(float thickness);
    /** Stores an unscaled thickness. */
    void SetUnscaledThickness(float thickness) { StoreAndNotify(mThickness, thickness); }
    bool HasThickness() const { return FindSupplier(this, &StrokeDrawable::mThickness) != nullptr; }

    juce::Colour GetColour() const;
    bool HasOwnColour() const { return mColour.has_value(); }
    void SetColour(juce::Colour colour) { StoreAndNotify(mColour, colour); }

    /** Dash length as the thickness: scaled, 0 when none is set (a solid line). */
    float GetDashLength() const;
    void SetDashLength(float length);

    std::optional<DrawableShape> GetShape() const;
    void SetShape(DrawableShape shape);

private:
    std::optional<float> mThickness;
    std::optional<juce::Colour> mColour;
    std::optional<float> mDashLength;
    std::optional<DrawableShape> mShape;
};

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI
