// Reading the composite drawable from its GUI XML node.
#include "DeclarativeUI/ADrawable.h"

#include "CException.h"
#include "DeclarativeUI/DrawableXMLReaders.h"

namespace Halvorn::JuceHalvornLib::DeclarativeUI
{

namespace
{
std::string Quoted(const std::string& text)
{
    return ": \"" + text + "\".";
}

std::string Join(std::string_view prefix, std::string_view name)
{
    return std::string(prefix) + std::string(name);
}
} // namespace

ADrawable::Sides GetSidesFromAttribute(const std::string& text, const std::string& title, size_t maxLetters)
{
    bool consumed = false;
    const long number = DrawableXML::ReadLeadingInteger(text, consumed);
    if (number != 0)
        return number == 1 ? ADrawable::kAllSides : ADrawable::Sides(0);
    if (consumed)
        return 0;
    if (text.empty() || text.size() > maxLetters)
        HALVORN_THROW("Bad corner flag for drawable " + title + Quoted(text));

    ADrawable::Sides sides = 0;
    for (const char character : text)
    {
        switch (character)
        {
        case 't': case 'T': sides |= ADrawable::kTop; break;
        case 'b': case 'B': sides |= ADrawable::kBottom; break;
        case 'l': case 'L': sides |= ADrawable::kLeft; break;
        case 'r': case 'R': sides |= ADrawable::kRight; break;
        case 'a': case 'A': sides |= ADrawable::kAllSides; break;
        default:
            HALVORN_THROW("Unknown Corner flag '" + std::string(1, character) + "' for drawable " + title +
                          Quoted(text));
        }
    }
    return sides;
}

void ADrawable::LoadFromXML(const XmlNode* node, const XmlNode* styleNode, BasicShared& shared,
                            std::string_view prefix, bool readPosition)
{
    if (DrawableXML::HasAttributesStartingWith(node, styleNode, Join(prefix, "bg-")))
        mBackground.LoadFromXML(node, styleNode, shared, Join(prefix, "bg-"), false);
    if (DrawableXML::HasAttributesStartingWith(node, styleNode, Join(prefix, "border-")))
        mBorder.LoadFromXML(node, styleNode, shared, Join(prefix, "border-"), false);
    if (DrawableXML::HasAttributesStartingWith(node, styleNode, Join(prefix, "text")))
        mTextPart.LoadFromXML(node, styleNode, shared, prefix, true);
    if (DrawableXML::HasAttributesStartingWith(node, styleNode, Join(prefix, "fg-")))
        mForeground.LoadFromXML(node, styleNode, shared, Join(prefix, "fg-"), false);

    if (const std::optional<std::string> corners =
            DrawableXML::ReadText(shared, node, styleNode, prefix, "rounded-corners");
        corners && !corners->empty())
        mRoundedCorners = GetSidesFromAttribute(*corners, mName, 2);

    mCornerRadius = DrawableXML::ReadNumber(shared, node, styleNode, prefix, "rounded-corners-size");
    if (mCornerRadius && *mCornerRadius > 0.0f)
    {
        // A radius alone rounds every corner, unless some drawable of the chain chose its corners.
        const ADrawable* chooser = FindSupplier(this, &ADrawable::mRoundedCorners);
        if (chooser == nullptr || *chooser->mRoundedCorners == 0)
            mRoundedCorners = kAllSides;
    }

    mBorderOffset = DrawableXML::ReadNumber(shared, node, styleNode, prefix, "border-offset");

    if (const std::optional<std::string> style = DrawableXML::ReadText(shared, node, styleNode, prefix, "border-style");
        style && !style->empty())
        mBorderSides = GetSidesFromAttribute(*style, mName, 3);

    mShowBorder = DrawableXML::ReadBool(shared, node, styleNode, prefix, "border");
    if (!mShowBorder && mBorder.GetThickness() > 0.0f)
    {
        // A thickness shows the border unless this drawable says "border" false itself; a parent's false does not hide it.
        const ADrawable* switcher = FindSupplier(this, &ADrawable::mShowBorder);
        if (switcher == nullptr || !*switcher->mShowBorder)
            mShowBorder = true;
    }

    mShowText = DrawableXML::ReadBool(shared, node, styleNode, prefix, "text-display");

    if (readPosition)
        LoadPosition(node, styleNode, shared, prefix);
    NotifyChanged();
    if (!prefix.empty())
        return;

    // The remaining attributes exist only without a prefix and serve a widget's main drawable.
    if (const std::optional<float> size = DrawableXML::ReadNumber(shared, node, styleNode, "", "fontsize"))
        mTextPart.SetUnscaledFontSize(*size / GetScale());
    if (const std::optional<bool> ellipsize = DrawableXML::ReadBool(shared, node, styleNode, "", "ellipsize"))
        mTextPart.SetEllipsize(*ellipsize);
    if (const std::optional<float> underline = DrawableXML::ReadNumber(shared, node, styleNode, "", "underline"))
        mTextPart.SetUnderline(*underline != 0.0f);
    if (const std::optional<float> uppercase = DrawableXML::ReadNumber(shared, node, styleNode, "", "uppercase"))
        mTextPart.SetCaseMode(*uppercase != 0.0f ? TextDrawable::CaseMode::Upper : TextDrawable::CaseMode::None);
}

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI
