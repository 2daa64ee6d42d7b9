// The attribute table of the composite drawable.
#include "DeclarativeUI/ADrawable.h"
#include "DeclarativeUI/AttributesMap.h"
#include "DeclarativeUI/JuceColour.h"

namespace Halvorn::JuceHalvornLib::DeclarativeUI
{

namespace
{

using Rectangle = IDrawable::Rectangle;

/** One coordinate of the text part's place: read from its paint rectangle, written by placing it again. */
AttributeGetter TextPlaceGetter(float (Rectangle::*coordinate)() const noexcept)
{
    return AttributesMap::WrapGetter([coordinate](const ADrawable& drawable)
                                     { return (drawable.GetTextPart().GetPaintRectangle().*coordinate)(); },
                                     classic_function_tag());
}

AttributeSetter TextPlaceSetter(Rectangle (Rectangle::*replace)(float) const noexcept)
{
    return AttributesMap::WrapSetter(
        [replace](ADrawable& drawable, float value)
        {
            TextDrawable& text = drawable.GetTextPart();
            text.ResolveBounds((text.GetPaintRectangle().*replace)(value));
            text.NotifyChanged();
        },
        classic_function_tag());
}

} // namespace

const AttributesMap& ADrawable::Table()
{
    const auto getter = [](auto function) { return AttributesMap::WrapGetter(function, member_function_pointer_tag()); };
    const auto setter = [](auto function) { return AttributesMap::WrapSetter(function, member_function_pointer_tag()); };
    const auto textGetter = [](auto read)
    { return AttributesMap::WrapGetter([read](const ADrawable& d) { return (d.mTextPart.*read)(); }, classic_function_tag()); };

    static const AttributesMap map = [&]
    {
        AttributesMap table("drawable");
        table.DefSubMap("bg-", &ADrawable::mBackground, FilledDrawable::Table())
            .DefSubMap("fg-", &ADrawable::mForeground, FilledDrawable::Table())
            .DefSubMap("", &ADrawable::mTextPart, TextDrawable::Table())
            .DefSubMap("border-", &ADrawable::mBorder, StrokeDrawable::Table())
            .Def("title", getter(&ADrawable::GetName), setter(&ADrawable::SetName), "", AttributeFlags::NotCopied)
            .Def("border", getter(&ADrawable::GetShowBorder), setter(&ADrawable::SetShowBorder), false)
            .Def("border-style", getter(&ADrawable::GetBorderSides), setter(&ADrawable::SetBorderSides), kAllSides);

        AttributeEntry corners;
        corners.mType = AttributeType::Unsigned;
        corners.mDefault = AttributeValue(Sides(0));
        corners.mGetter = getter(&ADrawable::GetRoundedCorners);
        corners.mSetter = setter(&ADrawable::SetRoundedCorners);
        corners.mParser = AttributesMap::WrapParser([](const std::string& text, const std::string& context)
                                                    { return GetSidesFromAttribute(text, context, 2); });
        table.DefEntry("rounded-corners", std::move(corners));

        table.Def("rounded-corners-size", getter(&ADrawable::GetCornerRadius), setter(&ADrawable::SetCornerRadius), 0.0)
            .Def("border-offset", getter(&ADrawable::GetBorderOffset), setter(&ADrawable::SetBorderOffset), 0.0)
            .Def("text", getter(&ADrawable::GetText),
                 AttributesMap::WrapSetter([](ADrawable& d, std::string_view text) { d.SetText(text); },
                                           classic_function_tag()),
                 "")
            .Def("ellipsize", textGetter(&TextDrawable::GetEllipsize),
                 AttributesMap::WrapSetter([](ADrawable& d, bool on) { d.mTextPart.SetEllipsize(on); },
                                           classic_function_tag()),
                 false)
            .Def("text-x", TextPlaceGetter(&Rectangle::getX), TextPlaceSetter(&Rectangle::withX), 0.0)
            .Def("text-y", TextPlaceGetter(&Rectangle::getY), TextPlaceSetter(&Rectangle::withY), 0.0)
            .Def("text-w", TextPlaceGetter(&Rectangle::getWidth), TextPlaceSetter(&Rectangle::withWidth), 0.0)
            .Def("text-h", TextPlaceGetter(&Rectangle::getHeight), TextPlaceSetter(&Rectangle::withHeight), 0.0)
            .Def("text-color", textGetter(&TextDrawable::GetColour),
                 AttributesMap::WrapSetter([](ADrawable& d, juce::Colour colour) { d.SetTextStyle(colour); },
                                           classic_function_tag()),
                 ArgbColour(0xFF000000))
            .Def("text-display", getter(&ADrawable::GetShowText), setter(&ADrawable::SetShowText), true)
            .Def("fontsize", textGetter(&TextDrawable::GetFontSize),
                 AttributesMap::WrapSetter([](ADrawable& d, float size) { d.mTextPart.SetFontSize(size); },
                                           classic_function_tag()),
                 static_cast<double>(TextDrawable::kDefaultFontSize))
            .Def("underline", textGetter(&TextDrawable::GetUnderline),
                 AttributesMap::WrapSetter([](ADrawable& d, bool on) { d.mTextPart.SetUnderline(on); },
                                           classic_function_tag()),
                 false)
            .Def("uppercase",
                 AttributesMap::WrapGetter([](const ADrawable& d)
                                           { return d.mTextPart.GetCaseMode() == TextDrawable::CaseMode::Upper; },
                                           classic_function_tag()),
                 AttributesMap::WrapSetter(
                     [](ADrawable& d, bool on)
                     {
                         if (on)
                             d.mTextPart.SetCaseMode(TextDrawable::CaseMode::Upper);
                     },
                     classic_function_tag()),
                 false);
        return table;
    }();
    return map;
}

const AttributesMap& ADrawable::GetAttributesMap() const
{
    return Table();
}

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI
