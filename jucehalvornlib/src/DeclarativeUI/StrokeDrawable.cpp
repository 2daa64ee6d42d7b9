#include "DeclarativeUI/StrokeDrawable.h"

#include "DeclarativeUI/AttributesMap.h"
#include "DeclarativeUI/DrawableXMLReaders.h"
#include "DeclarativeUI/JuceColour.h"

namespace Halvorn::JuceHalvornLib::DeclarativeUI
{

namespace
{
constexpr float kThinnestStroke = 0.1f;

/** A length of the nearest outline that sets it, times the scale seen from that outline. */
float ScaledLength(const StrokeDrawable* start, std::optional<float> StrokeDrawable::*member)
{
    const StrokeDrawable* supplier = FindSupplier(start, member);
    return supplier != nullptr ? *(supplier->*member) * supplier->GetScale() : 0.0f;
}

template <typename Value>
void Reload(std::optional<Value>& slot, const std::optional<Value>& value, bool& changed)
{
    if (slot != value)
    {
        slot = value;
        changed = true;
    }
}
} // namespace

const AttributesMap& StrokeDrawable::Table()
{
    static const AttributesMap map =
        AttributesMap("stroke-drawable")
            .Def("thickness", AttributesMap::WrapGetter(&StrokeDrawable::GetThickness, member_function_pointer_tag()),
                 AttributesMap::WrapSetter(&StrokeDrawable::SetThickness, member_function_pointer_tag()), 0.0)
            .Def("color", AttributesMap::WrapGetter(&StrokeDrawable::GetColour, member_function_pointer_tag()),
                 AttributesMap::WrapSetter(&StrokeDrawable::SetColour, member_function_pointer_tag()), kNoColour)
            .Def("dash-length",
                 AttributesMap::WrapGetter(&StrokeDrawable::GetDashLength, member_function_pointer_tag()),
                 AttributesMap::WrapSetter(&StrokeDrawable::SetDashLength, member_function_pointer_tag()), 0.0);
    return map;
}

const AttributesMap& StrokeDrawable::GetAttributesMap() const
{
    return Table();
}

void StrokeDrawable::LoadFromXML(const XmlNode* node, const XmlNode* styleNode, BasicShared& shared,
                                 std::string_view prefix, bool readPosition)
{
    // Read everything first, so a malformed value leaves the outline as it was.
    const std::optional<float> thickness = DrawableXML::ReadNumber(shared, node, styleNode, prefix, "thickness");
    const std::optional<juce::Colour> colour = DrawableXML::ReadColour(shared, node, styleNode, prefix, "color");
    const std::optional<float> dashLength = DrawableXML::ReadNumber(shared, node, styleNode, prefix, "dash-length");
    bool changed = false;
    Reload(mThickness, thickness, changed);
    Reload(mColour, colour, changed);
    Reload(mDashLength, dashLength, changed);
    if (changed)
        NotifyChanged();
    if (readPosition)
        LoadPosition(node, styleNode, shared, prefix);
}

void StrokeDrawable::SetParent(IDrawable* parent)
{
    mParent = dynamic_cast<StrokeDrawable*>(parent);
}

float StrokeDrawable::GetThickness() const
{
    return ScaledLength(this, &StrokeDrawable::mThickness);
}

void StrokeDrawable::SetThickness(float thickness)
{
    StoreAndNotify(mThickness, thickness / GetScale());
}

juce::Colour StrokeDrawable::GetColour() const
{
    return Resolve(this, &StrokeDrawable::mColour, juce::Colour());
}

float StrokeDrawable::GetDashLength() const
{
    return ScaledLength(this, &StrokeDrawable::mDashLength);
}

void StrokeDrawable::SetDashLength(float length)
{
    StoreAndNotify(mDashLength, length / GetScale());
}

std::optional<DrawableShape> StrokeDrawable::GetShape() const
{
    const StrokeDrawable* supplier = FindSupplier(this, &StrokeDrawable::mShape);
    return supplier != nullptr ? supplier->mShape : std::nullopt;
}

void StrokeDrawable::SetShape(DrawableShape shape)
{
    mShape = std::move(shape);
    NotifyChanged();
}

float StrokeDrawable::GetPaintThickness() const
{
    const float thickness = GetThickness();
    return thickness > 0.0f && thickness < kThinnestStroke ? kThinnestStroke : thickness;
}

bool StrokeDrawable::IsInvisible() const
{
    if (!HasThickness() || GetThickness() <= 0.0f)
        return true;
    return GetColour().getAlpha() == 0;
}

void StrokeDrawable::Paint(juce::Graphics& g)
{
    const std::optional<DrawableShape> shape = GetShape();
    PaintInArea(g, shape ? *shape : DrawableShape::FromRectangle(GetPaintRectangle()));
}

void StrokeDrawable::PaintInArea(juce::Graphics& g, const DrawableShape& shape) const
{
    const float thickness = GetPaintThickness();
    if (shape.mRectangle.getWidth() <= 0.0f || shape.mRectangle.getHeight() <= 0.0f || thickness <= 0.0f)
        return;
    const juce::Colour colour = GetColour();
    if (colour.getAlpha() == 0)
        return;

    juce::Graphics::ScopedSaveState state(g);
    g.setColour(colour);
    const juce::Path path = shape.ToPath();
    const juce::PathStrokeType stroke(thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    const float dashLength = GetDashLength();
    if (dashLength > 0.0f)
    {
        const float pattern[] = {dashLength, dashLength};
        juce::Path dashed;
        stroke.createDashedStroke(dashed, path, pattern, 2);
        if (!g.getClipBounds().isEmpty() && !dashed.isEmpty())
            g.fillPath(dashed);
    }
    else
    {
        g.strokePath(path, stroke);
    }
}

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI
