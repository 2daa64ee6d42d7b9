#include "DeclarativeUI/IDrawable.h"

#include "DeclarativeUI/DrawableXMLReaders.h"
#include "DeclarativeUI/HalvornContext.h"

namespace Halvorn::JuceHalvornLib::DeclarativeUI
{

void IDrawable::LoadPosition(const XmlNode* node, const XmlNode* styleNode, BasicShared& shared,
                             std::string_view prefix)
{
    const std::optional<float> x = DrawableXML::ReadNumber(shared, node, styleNode, prefix, "x");
    const std::optional<float> y = DrawableXML::ReadNumber(shared, node, styleNode, prefix, "y");
    const std::optional<float> w = DrawableXML::ReadNumber(shared, node, styleNode, prefix, "w");
    const std::optional<float> h = DrawableXML::ReadNumber(shared, node, styleNode, prefix, "h");
    if (!x && !y && !w && !h)
        return;
    const Rectangle area = GetNearestArea();
    const float left = x.value_or(0.0f);
    const float top = y.value_or(0.0f);
    ResolveBounds(Rectangle(left, top, w.value_or(area.getWidth() - left), h.value_or(area.getHeight() - top)));
}

void IDrawable::SetBounds(Rectangle area)
{
    mArea = area;
    if (mPendingArea)
    {
        Rectangle place = *mPendingArea;
        // A size still unknown when the place was read (defaulted from an empty area) takes the new area's.
        if (place.getWidth() <= 0.0f)
            place.setWidth(area.getWidth());
        if (place.getHeight() <= 0.0f)
            place.setHeight(area.getHeight());
        ResolveBounds(place);
    }
}

void IDrawable::ResolveBounds(Rectangle place)
{
    const Rectangle area = GetNearestArea();
    if (area.getWidth() > 0.0f && area.getHeight() > 0.0f)
    {
        mRelativeArea = Rectangle(place.getX() / area.getWidth(), place.getY() / area.getHeight(),
                                  place.getWidth() / area.getWidth(), place.getHeight() / area.getHeight());
        mPendingArea.reset();
    }
    else
    {
        mPendingArea = place;
        mRelativeArea.reset();
    }
}

IDrawable::Rectangle IDrawable::GetNearestArea() const
{
    for (const IDrawable* drawable = this; drawable != nullptr; drawable = drawable->GetParent())
        if (drawable->mArea)
            return *drawable->mArea;
    return {};
}

IDrawable::Rectangle IDrawable::GetPaintRectangle() const
{
    if (mPendingArea)
        return *mPendingArea;
    Rectangle relative(0.0f, 0.0f, 1.0f, 1.0f);
    for (const IDrawable* drawable = this; drawable != nullptr; drawable = drawable->GetParent())
    {
        if (drawable->mRelativeArea)
        {
            relative = *drawable->mRelativeArea;
            break;
        }
    }
    const Rectangle area = GetNearestArea();
    return {relative.getX() * area.getWidth(), relative.getY() * area.getHeight(),
            relative.getWidth() * area.getWidth(), relative.getHeight() * area.getHeight()};
}

HalvornContext* IDrawable::FindRenderContext() const
{
    for (const IDrawable* drawable = this; drawable != nullptr; drawable = drawable->GetParent())
        if (drawable->mRenderContext != nullptr)
            return drawable->mRenderContext;
    return nullptr;
}

float IDrawable::GetScale() const
{
    const HalvornContext* context = FindRenderContext();
    return context != nullptr ? context->mUiScale : 1.0f;
}

void IDrawable::NotifyChanged()
{
    for (IDrawable* drawable = this; drawable != nullptr; drawable = drawable->GetParent())
    {
        if (drawable->mRepaintHandler != nullptr)
        {
            drawable->mRepaintHandler->OnDrawableChanged(*this);
            return;
        }
    }
}

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI
