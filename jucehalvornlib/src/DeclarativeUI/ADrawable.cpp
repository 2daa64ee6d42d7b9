#include "DeclarativeUI/ADrawable.h"

namespace Halvorn::JuceHalvornLib::DeclarativeUI
{

void ADrawable::SetParent(IDrawable* parent)
{
    mParent = dynamic_cast<ADrawable*>(parent);
    ADrawable* linked = GetParent();
    mBackground.SetParent(linked != nullptr ? &linked->mBackground : nullptr);
    mBorder.SetParent(linked != nullptr ? &linked->mBorder : nullptr);
    mTextPart.SetParent(linked != nullptr ? &linked->mTextPart : nullptr);
    mForeground.SetParent(linked != nullptr ? &linked->mForeground : nullptr);
}

void ADrawable::SetRenderContext(HalvornContext* context)
{
    IDrawable::SetRenderContext(context);
    mBackground.SetRenderContext(context);
    mBorder.SetRenderContext(context);
    mTextPart.SetRenderContext(context);
    mForeground.SetRenderContext(context);
}

void ADrawable::SetRepaintHandler(RepaintHandler* handler)
{
    IDrawable::SetRepaintHandler(handler);
    mBackground.SetRepaintHandler(handler);
    mBorder.SetRepaintHandler(handler);
    mTextPart.SetRepaintHandler(handler);
    mForeground.SetRepaintHandler(handler);
}

void ADrawable::ResolveBounds(Rectangle place)
{
    IDrawable::ResolveBounds(place);
    for (IDrawable* part : {static_cast<IDrawable*>(&mBackground), static_cast<IDrawable*>(&mBorder),
                            static_cast<IDrawable*>(&mTextPart), static_cast<IDrawable*>(&mForeground)})
        part->SetBounds(place);
}

void ADrawable::SetBounds(Rectangle area)
{
    mArea = area;
    if (mPendingArea)
    {
        Rectangle place = *mPendingArea;
        if (place.getWidth() <= 0.0f)
            place.setWidth(area.getWidth());
        if (place.getHeight() <= 0.0f)
            place.setHeight(area.getHeight());
        IDrawable::ResolveBounds(place);
    }
    // The parts live in the drawable's own place; each keeps its own place inside it.
    const Rectangle layout = GetPaintRectangle();
    for (IDrawable* part : {static_cast<IDrawable*>(&mBackground), static_cast<IDrawable*>(&mBorder),
                            static_cast<IDrawable*>(&mTextPart), static_cast<IDrawable*>(&mForeground)})
        part->SetBounds(layout);
}

DrawableShape ADrawable::GetArea() const
{
    return ComputeArea();
}

void ADrawable::SetText(std::string_view text)
{
    mTextPart.SetText(text);
}

std::string ADrawable::GetText() const
{
    return mTextPart.GetText();
}

void ADrawable::SetTextStyle(juce::Colour colour)
{
    mTextPart.SetColour(colour);
}

void ADrawable::SetFont(const juce::Font& font, bool alsoSetSize)
{
    const std::optional<juce::Font>& own = mTextPart.GetOwnFont();
    if (!own || !(*own == font))
        mTextPart.SetFont(font);
    if (alsoSetSize)
        mTextPart.SetUnscaledFontSize(font.getHeightInPoints() / GetScale());
}

float ADrawable::GetCornerRadius() const
{
    const ADrawable* supplier = FindSupplier(this, &ADrawable::mCornerRadius);
    return supplier != nullptr ? *supplier->mCornerRadius * supplier->GetScale() : 0.0f;
}

void ADrawable::SetCornerRadius(float radius)
{
    StoreAndNotify(mCornerRadius, radius / GetScale());
}

ADrawable::Sides ADrawable::GetRoundedCorners() const
{
    return Resolve(this, &ADrawable::mRoundedCorners, Sides(0));
}

bool ADrawable::GetShowBorder() const
{
    return Resolve(this, &ADrawable::mShowBorder, false);
}

bool ADrawable::GetShowText() const
{
    return Resolve(this, &ADrawable::mShowText, true);
}

float ADrawable::GetBorderOffset() const
{
    const ADrawable* supplier = FindSupplier(this, &ADrawable::mBorderOffset);
    return supplier != nullptr ? *supplier->mBorderOffset * supplier->GetScale() : 0.0f;
}

void ADrawable::SetBorderOffset(float offset)
{
    StoreAndNotify(mBorderOffset, offset / GetScale());
}

ADrawable::Sides ADrawable::GetBorderSides() const
{
    return Resolve(this, &ADrawable::mBorderSides, kAllSides);
}

bool ADrawable::HasRoundedCornersInChain() const
{
    return FindSupplier(this, &ADrawable::mRoundedCorners) != nullptr;
}

bool ADrawable::HasBorderSidesInChain() const
{
    return FindSupplier(this, &ADrawable::mBorderSides) != nullptr;
}

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI
