#include "DeclarativeUI/FilledDrawable.h"

#include "DeclarativeUI/AttributesMap.h"
#include "DeclarativeUI/DrawableXMLReaders.h"
#include "DeclarativeUI/JuceColour.h"

namespace Halvorn::JuceHalvornLib::DeclarativeUI
{

const AttributesMap& FilledDrawable::Table()
{
    static const AttributesMap map = AttributesMap("filled-drawable")
                                         .Def("color",
                                              AttributesMap::WrapGetter(&FilledDrawable::GetColour,
                                                                        member_function_pointer_tag()),
                                              AttributesMap::WrapSetter(&FilledDrawable::SetColour,
                                                                        member_function_pointer_tag()),
                                              kNoColour);
    return map;
}

const AttributesMap& FilledDrawable::GetAttributesMap() const
{
    return Table();
}

void FilledDrawable::LoadFromXML(const XmlNode* node, const XmlNode* styleNode, BasicShared& shared,
                                 std::string_view prefix, bool readPosition)
{
    const std::optional<juce::Colour> colour = DrawableXML::ReadColour(shared, node, styleNode, prefix, "color");
    if (colour != mColour)
    {
        mColour = colour;
        NotifyChanged();
    }
    if (readPosition)
        LoadPosition(node, styleNode, shared, prefix);
}

void FilledDrawable::SetParent(IDrawable* parent)
{
    mParent = dynamic_cast<FilledDrawable*>(parent);
}

juce::Colour FilledDrawable::GetColour() const
{
    return Resolve(this, &FilledDrawable::mColour, juce::Colour());
}

std::optional<DrawableShape> FilledDrawable::GetShape() const
{
    const FilledDrawable* supplier = FindSupplier(this, &FilledDrawable::mShape);
    return supplier != nullptr ? supplier->mShape : std::nullopt;
}

void FilledDrawable::SetShape(DrawableShape shape)
{
    mShape = std::move(shape);
    NotifyChanged();
}

void FilledDrawable::Paint(juce::Graphics& g)
{
    const std::optional<DrawableShape> shape = GetShape();
    PaintInArea(g, shape ? *shape : DrawableShape::FromRectangle(GetPaintRectangle()));
}

void FilledDrawable::PaintInArea(juce::Graphics& g, const DrawableShape& shape) const
{
    if (shape.mRectangle.getWidth() <= 0.0f || shape.mRectangle.getHeight() <= 0.0f)
        return;
    const juce::Colour colour = GetColour();
    if (colour.getAlpha() == 0)
        return;
    juce::Graphics::ScopedSaveState state(g);
    g.setColour(colour);
    switch (shape.mKind)
    {
    case DrawableShape::Kind::Rectangle:
        g.fillRect(shape.mRectangle);
        break;
    case DrawableShape::Kind::Ellipse:
        g.fillEllipse(shape.mRectangle);
        break;
    case DrawableShape::Kind::Path:
        if (!g.getClipBounds().isEmpty() && !shape.mPath.isEmpty())
        {
            juce::Path path = shape.mPath;
            path.setUsingNonZeroWinding(shape.mNonZeroWinding);
            g.fillPath(path);
        }
        break;
    }
}

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI
