#pragma once

#include "DeclarativeUI/DrawableShape.h"
#include "DeclarativeUI/FilledDrawable.h"
#include "DeclarativeUI/IDrawable.h"
#include "DeclarativeUI/StrokeDrawable.h"
#include "DeclarativeUI/TextDrawable.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Halvorn::JuceHalvornLib::DeclarativeUI
{

class AttributesMap;

/**
 * The styling object of a widget: a background fill ("bg-"), a border ("border-"), a text and a
 * foreground fill ("fg-", painted over the text), held by value, plus six optional settings of its
 * own (corner radius, rounded corners, border switch, text switch, border offset, border sides).
 * A smart component holds one for its normal look and two more for hover and disabled; a
 * component's "graphics" node adds named ones.
 *
 * Every property starts unset and is taken from the parent drawable while unset (SetParent links the
 * four parts to the parent's parts of the same kind), else from the drawing defaults. A new drawable
 * allocates nothing beyond its name. Setters store only a changed value and then ask the nearest
 * repaint handler to repaint. Lengths are stored unscaled and multiplied by the UI scale when used.
 * Message thread; no locks.
 */
class ADrawable : public IDrawable
{
public:
    /** Side bits: the border sides that are stroked, or the sides whose corners are rounded. */
    using Sides = uint32_t;
    static constexpr Sides kTop = 1;
    static constexpr Sides kBottom = 2;
    static constexpr Sides kLeft = 4;
    static constexpr Sides kRight = 8;
    static constexpr Sides kAllSides = 15;

    /** The default drawable: empty name, everything unset, no links. */
    ADrawable() = default;
    /** The same with a name (a component's drawable base, a "graphics" element's title). */
    explicit ADrawable(const std::string& name) : IDrawable(name) {}
    ADrawable(const ADrawable&) = default;
    ADrawable& operator=(const ADrawable&) = default;
    ~ADrawable() override = default;

    // ---- IDrawable ---------------------------------------------------------------------------

    /** The table "drawable" (built once): the parts' tables under "bg-", "fg-", "border-" and the text's, then the own entries. */
    const AttributesMap& GetAttributesMap() const override;
    static const AttributesMap& Table();

    /** Background fill over the area, then text, then border, then foreground fill over the area. */
    void Paint(juce::Graphics& g) override;

    /**
     * Reads the parts and the own settings from the attributes that begin with `prefix` (node first,
     * then the style node); the font size, ellipsis, underline and upper-case attributes only
     * without a prefix. Malformed values throw CException with the messages of the XML readers, the
     * colour syntax and the side and justification texts; values read before stay.
     */
    void LoadFromXML(const XmlNode* node, const XmlNode* styleNode, BasicShared& shared, std::string_view prefix,
                     bool readPosition) override;

    /** Stores the area, turns a pending place into fractions of it and lays the parts out in the drawable's place. */
    void SetBounds(Rectangle area) override;
    /** Stores the drawable's own place and hands it to the parts as their area. */
    void ResolveBounds(Rectangle place) override;
    /** Links the drawable to `parent` (an ADrawable, else none) and each part to the parent's part of its kind. */
    void SetParent(IDrawable* parent) override;
    ADrawable* GetParent() const override { return static_cast<ADrawable*>(mParent); }
    void SetRenderContext(HalvornContext* context) override;
    void SetRepaintHandler(RepaintHandler* handler) override;

    // ---- Own virtual operations -----------------------------------------------------------------

    /** The shape the fills cover (ComputeArea without a rectangle). A smart component gives its current look's. */
    virtual DrawableShape GetArea() const;
    /** The shape inside the border. */
    virtual DrawableShape GetInnerArea() const;
    /** Sets the text part's text. */
    virtual void SetText(std::string_view text);
    /** The text of the nearest text part in the chain that has one; empty otherwise. */
    virtual std::string GetText() const;
    /** Sets the text part's own colour; an equal colour changes nothing. */
    virtual void SetTextStyle(juce::Colour colour);
    /** Sets the text part's font; with `alsoSetSize` also its size from the font's height (unscaled). */
    virtual void SetFont(const juce::Font& font, bool alsoSetSize);

    // ---- Areas and painting -------------------------------------------------------------------

    /**
     * The painting area: `explicitRectangle`, else the drawable's base rectangle, inset by the border
     * offset; with rounded corners a rounded-rectangle path whose radius grows by a visible border's
     * thickness (so the fill's corner meets the border's outer edge).
     */
    DrawableShape ComputeArea(std::optional<Rectangle> explicitRectangle = std::nullopt) const;
    /** The border outline: the base rectangle inset by half the stroke, rounded as the area, along the border sides. */
    DrawableShape MakeBorderPath(std::optional<float> thickness = std::nullopt,
                                 std::optional<Rectangle> explicitRectangle = std::nullopt) const;
    /** Where the drawable paints: its pending place, else the nearest relative place times the nearest area's size. */
    Rectangle GetBaseRectangle() const { return GetPaintRectangle(); }

    void PaintText(juce::Graphics& g);
    void PaintBorder(juce::Graphics& g);
    /** Fills the area with one colour (overlays); nothing for alpha 0. */
    void PaintBackground(juce::Graphics& g, juce::Colour colour) const;
    /** Strokes the border outline with a colour and thickness (highlight frames), inheriting the rest from the border part. */
    void PaintOutline(juce::Graphics& g, juce::Colour colour, Rectangle rectangle, float thickness) const;

    // ---- Parts and settings ------------------------------------------------------------------

    FilledDrawable& GetBackground() { return mBackground; }
    const FilledDrawable& GetBackground() const { return mBackground; }
    StrokeDrawable& GetBorder() { return mBorder; }
    const StrokeDrawable& GetBorder() const { return mBorder; }
    TextDrawable& GetTextPart() { return mTextPart; }
    const TextDrawable& GetTextPart() const { return mTextPart; }
    FilledDrawable& GetForeground() { return mForeground; }
    const FilledDrawable& GetForeground() const { return mForeground; }

    void SetBackgroundColour(juce::Colour colour) { mBackground.SetColour(colour); }

    /** Corner radius of the chain times the scale; 0 when none is set. */
    float GetCornerRadius() const;
    /** Stores `radius` divided by the scale. */
    void SetCornerRadius(float radius);
    Sides GetRoundedCorners() const;
    void SetRoundedCorners(Sides corners) { StoreAndNotify(mRoundedCorners, corners & kAllSides); }
    bool GetShowBorder() const;
    void SetShowBorder(bool show) { StoreAndNotify(mShowBorder, show); }
    bool GetShowText() const;
    void SetShowText(bool show) { StoreAndNotify(mShowText, show); }
    /** Border offset of the chain times the scale; 0 when none is set. */
    float GetBorderOffset() const;
    void SetBorderOffset(float offset);
    /** Border sides of the chain; all four when none is set. */
    Sides GetBorderSides() const;
    void SetBorderSides(Sides sides) { StoreAndNotify(mBorderSides, sides & kAllSides); }

    /** Whether the nearest drawable in the chain that sets rounded corners / border sides exists. */
    bool HasRoundedCornersInChain() const;
    bool HasBorderSidesInChain() const;

private:
    /** The border thickness to use in the area: 0 unless the border is shown on some side and visible. */
    float GetVisibleBorderThickness() const;

    FilledDrawable mBackground;
    StrokeDrawable mBorder;
    TextDrawable mTextPart;
    FilledDrawable mForeground;

    std::optional<float> mCornerRadius;
    std::optional<Sides> mRoundedCorners;
    std::optional<bool> mShowBorder;
    std::optional<bool> mShowText;
    std::optional<float> mBorderOffset;
    std::optional<Sides> mBorderSides;
};

/**
 * Sides from an attribute text: a leading integer (automatic base) gives all sides for 1 and none
 * for any other number; otherwise at most `maxLetters` of t, b, l, r, a (all), case-insensitive.
 * Throws CException "Bad corner flag for drawable " + title + ": "text"." for an empty or too long
 * word and "Unknown Corner flag 'c' for drawable " + title + ": "text"." for another character.
 */
ADrawable::Sides GetSidesFromAttribute(const std::string& text, const std::string& title, size_t maxLetters);

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI
