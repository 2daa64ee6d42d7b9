// The areas, outlines and painting of the composite drawable.
#include "DeclarativeUI/ADrawable.h"

#include <algorithm>

namespace Halvorn::JuceHalvornLib::DeclarativeUI
{

namespace
{

/** Control points of a rounded corner lie this fraction of the corner size from the corner, as the toolkit's rounded rectangle. */
constexpr float kCornerControl = 0.45f;

juce::Rectangle<float> Inset(juce::Rectangle<float> rectangle, float amount)
{
    return {rectangle.getX() + amount, rectangle.getY() + amount, std::max(0.0f, rectangle.getWidth() - 2.0f * amount),
            std::max(0.0f, rectangle.getHeight() - 2.0f * amount)};
}

/** Which corners a set of sides rounds: a corner is rounded when either of its two sides is in the set. */
struct RoundedCorners
{
    bool mTopLeft = false;
    bool mTopRight = false;
    bool mBottomRight = false;
    bool mBottomLeft = false;

    static RoundedCorners Of(ADrawable::Sides sides, bool any)
    {
        if (!any)
            return {};
        const auto has = [sides](ADrawable::Sides side) { return (sides & side) != 0; };
        return {has(ADrawable::kTop) || has(ADrawable::kLeft), has(ADrawable::kTop) || has(ADrawable::kRight),
                has(ADrawable::kBottom) || has(ADrawable::kRight), has(ADrawable::kBottom) || has(ADrawable::kLeft)};
    }
};

/**
 * The open outline along the selected sides, clockwise from the top. Consecutive selected sides form
 * one sub-path (the top always starts one); a rounded corner between two selected sides is a curve,
 * a square corner a joint; a side whose neighbour is not drawn runs on by half the stroke, to the
 * outer edge.
 */
juce::Path OpenBorderPath(juce::Rectangle<float> inset, float halfStroke, ADrawable::Sides sides,
                          const RoundedCorners& rounded, float cornerX, float cornerY)
{
    const float x0 = inset.getX();
    const float y0 = inset.getY();
    const float x1 = inset.getRight();
    const float y1 = inset.getBottom();
    const float controlX = kCornerControl * cornerX;
    const float controlY = kCornerControl * cornerY;
    const bool top = (sides & ADrawable::kTop) != 0;
    const bool right = (sides & ADrawable::kRight) != 0;
    const bool bottom = (sides & ADrawable::kBottom) != 0;
    const bool left = (sides & ADrawable::kLeft) != 0;

    juce::Path path;
    bool running = false;
    const auto startOrContinue = [&](float x, float y)
    {
        if (running)
            path.lineTo(x, y);
        else
            path.startNewSubPath(x, y);
        running = true;
    };

    if (top)
    {
        path.startNewSubPath(rounded.mTopLeft ? x0 + cornerX : left ? x0 : x0 - halfStroke, y0);
        running = true;
        path.lineTo(rounded.mTopRight ? x1 - cornerX : right ? x1 : x1 + halfStroke, y0);
        if (right && rounded.mTopRight)
            path.cubicTo(x1 - controlX, y0, x1, y0 + controlY, x1, y0 + cornerY);
    }
    running = running && right;
    if (right)
    {
        startOrContinue(x1, rounded.mTopRight ? y0 + cornerY : top ? y0 : y0 - halfStroke);
        path.lineTo(x1, rounded.mBottomRight ? y1 - cornerY : bottom ? y1 : y1 + halfStroke);
        if (bottom && rounded.mBottomRight)
            path.cubicTo(x1, y1 - controlY, x1 - controlX, y1, x1 - cornerX, y1);
    }
    running = running && bottom;
    if (bottom)
    {
        startOrContinue(rounded.mBottomRight ? x1 - cornerX : right ? x1 : x1 + halfStroke, y1);
        path.lineTo(rounded.mBottomLeft ? x0 + cornerX : left ? x0 : x0 - halfStroke, y1);
        if (left && rounded.mBottomLeft)
            path.cubicTo(x0 + controlX, y1, x0, y1 - controlY, x0, y1 - cornerY);
    }
    running = running && left;
    if (left)
    {
        startOrContinue(x0, rounded.mBottomLeft ? y1 - cornerY : bottom ? y1 : y1 + halfStroke);
        path.lineTo(x0, rounded.mTopLeft ? y0 + cornerY : top ? y0 : y0 - halfStroke);
        if (top && rounded.mTopLeft)
            path.cubicTo(x0, y0 + controlY, x0 + controlX, y0, x0 + cornerX, y0);
    }
    return path;
}

} // namespace

float ADrawable::GetVisibleBorderThickness() const
{
    if (!GetShowBorder() || GetBorderSides() == 0 || mBorder.IsInvisible())
        return 0.0f;
    return mBorder.GetPaintThickness();
}

DrawableShape ADrawable::ComputeArea(std::optional<Rectangle> explicitRectangle) const
{
    const Rectangle base = explicitRectangle.value_or(GetPaintRectangle());
    float radius = GetCornerRadius();
    const Sides corners = GetRoundedCorners();
    const float offset = GetBorderOffset();
    if (corners == 0 || radius <= 0.0f)
        return DrawableShape::FromRectangle(Inset(base, offset));

    const Rectangle inset = Inset(base, offset);
    // The fill reaches under a visible border, so its corner follows the border's outer edge.
    if (const float thickness = GetVisibleBorderThickness(); thickness > 0.0f)
        radius = std::max(0.0f, radius - offset + thickness);
    const RoundedCorners rounded = RoundedCorners::Of(corners, true);
    juce::Path path;
    path.addRoundedRectangle(inset.getX(), inset.getY(), inset.getWidth(), inset.getHeight(), radius, radius,
                             rounded.mTopLeft, rounded.mTopRight, rounded.mBottomLeft, rounded.mBottomRight);
    return DrawableShape::FromPath(std::move(path), base);
}

DrawableShape ADrawable::MakeBorderPath(std::optional<float> thickness, std::optional<Rectangle> explicitRectangle) const
{
    const Rectangle base = explicitRectangle.value_or(GetPaintRectangle());
    const float stroke = thickness.value_or(mBorder.GetPaintThickness());
    const Rectangle inset = Inset(base, stroke / 2.0f);
    const float radius = GetCornerRadius();
    const Sides corners = GetRoundedCorners();
    const bool anyRounded = corners != 0 && radius > 0.0f;
    const RoundedCorners rounded = RoundedCorners::Of(corners, anyRounded);
    const float cornerX = std::min(radius, inset.getWidth() / 2.0f);
    const float cornerY = std::min(radius, inset.getHeight() / 2.0f);

    juce::Path path;
    const Sides sides = GetBorderSides();
    if (!HasBorderSidesInChain() || sides == kAllSides)
    {
        if (anyRounded)
            path.addRoundedRectangle(inset.getX(), inset.getY(), inset.getWidth(), inset.getHeight(), radius, radius,
                                     rounded.mTopLeft, rounded.mTopRight, rounded.mBottomLeft, rounded.mBottomRight);
        else
            path.addRectangle(inset);
    }
    else
    {
        path = OpenBorderPath(inset, stroke / 2.0f, sides, rounded, anyRounded ? cornerX : 0.0f,
                              anyRounded ? cornerY : 0.0f);
    }
    return DrawableShape::FromPath(std::move(path), base);
}

DrawableShape ADrawable::GetInnerArea() const
{
    const float thickness = GetShowBorder() ? mBorder.GetPaintThickness() : 0.0f;
    DrawableShape shape = GetArea();
    if (thickness <= 0.0f)
        return shape;
    if (shape.mKind != DrawableShape::Kind::Path)
    {
        shape.mRectangle = Inset(shape.mRectangle, thickness);
        return shape;
    }
    const juce::Rectangle<float> bounds = shape.mPath.getBounds();
    shape.mPath.applyTransform(juce::AffineTransform::scale(1.0f - 2.0f * thickness / std::max(bounds.getWidth(), 1.0f),
                                                            1.0f - 2.0f * thickness / std::max(bounds.getHeight(), 1.0f))
                                   .translated(thickness, thickness));
    return shape;
}

void ADrawable::Paint(juce::Graphics& g)
{
    mBackground.PaintInArea(g, ComputeArea());
    PaintText(g);
    PaintBorder(g);
    mForeground.PaintInArea(g, ComputeArea());
}

void ADrawable::PaintText(juce::Graphics& g)
{
    if (!GetShowText() || mTextPart.IsInvisible())
        return;
    const juce::Point<float> origin = GetPaintRectangle().getPosition();
    if (origin.isOrigin())
    {
        mTextPart.Paint(g);
        return;
    }
    juce::Graphics::ScopedSaveState state(g);
    g.addTransform(juce::AffineTransform::translation(origin));
    mTextPart.Paint(g);
}

void ADrawable::PaintBorder(juce::Graphics& g)
{
    if (!GetShowBorder() || (HasBorderSidesInChain() && GetBorderSides() == 0) || mBorder.IsInvisible())
        return;
    mBorder.PaintInArea(g, MakeBorderPath());
}

void ADrawable::PaintBackground(juce::Graphics& g, juce::Colour colour) const
{
    if (colour.getAlpha() == 0)
        return;
    const DrawableShape area = ComputeArea();
    juce::Graphics::ScopedSaveState state(g);
    g.setColour(colour);
    switch (area.mKind)
    {
    case DrawableShape::Kind::Rectangle: g.fillRect(area.mRectangle); break;
    case DrawableShape::Kind::Ellipse: g.fillEllipse(area.mRectangle); break;
    case DrawableShape::Kind::Path: g.fillPath(area.mPath); break;
    }
}

void ADrawable::PaintOutline(juce::Graphics& g, juce::Colour colour, Rectangle rectangle, float thickness) const
{
    // A temporary outline below the border part inherits its dash length and the like.
    // Its values are set before it is linked, so that setting them asks nobody to repaint.
    StrokeDrawable outline;
    outline.SetColour(colour);
    outline.SetUnscaledThickness(thickness / GetScale());
    outline.SetParent(const_cast<StrokeDrawable*>(&mBorder));
    const bool useRectangle = rectangle.getWidth() > 0.0f && rectangle.getHeight() > 0.0f;
    outline.PaintInArea(g, MakeBorderPath(thickness, useRectangle ? std::optional<Rectangle>(rectangle) : std::nullopt));
}

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI
