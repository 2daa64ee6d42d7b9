#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Halvorn::JuceHalvornLib::DeclarativeUI
{

/**
 * What a fill covers or an outline strokes: a rectangle, the ellipse inside a rectangle, or a path.
 * The rectangle is also the paint rectangle of a path (gradients are laid over it). Plain value.
 */
struct DrawableShape
{
    enum class Kind
    {
        Rectangle,
        Ellipse,
        Path,
    };

    Kind mKind = Kind::Rectangle;
    juce::Path mPath;
    bool mNonZeroWinding = true;
    juce::Rectangle<float> mRectangle;

    /** A rectangle-kind shape. */
    static DrawableShape FromRectangle(juce::Rectangle<float> rectangle)
    {
        DrawableShape shape;
        shape.mRectangle = rectangle;
        return shape;
    }

    /** A path-kind shape over `rectangle` (the path's own bounds when the rectangle is empty). */
    static DrawableShape FromPath(juce::Path path, juce::Rectangle<float> rectangle)
    {
        DrawableShape shape;
        shape.mKind = Kind::Path;
        shape.mRectangle = rectangle.getWidth() > 0.0f && rectangle.getHeight() > 0.0f ? rectangle : path.getBounds();
        shape.mNonZeroWinding = path.isUsingNonZeroWinding();
        shape.mPath = std::move(path);
        return shape;
    }

    /** The outline of the shape as a path (the path itself, the ellipse or the rectangle). */
    juce::Path ToPath() const
    {
        if (mKind == Kind::Path)
            return mPath;
        juce::Path path;
        if (mKind == Kind::Ellipse)
            path.addEllipse(mRectangle);
        else
            path.addRectangle(mRectangle.withSize(std::abs(mRectangle.getWidth()), std::abs(mRectangle.getHeight())));
        return path;
    }
};

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI
