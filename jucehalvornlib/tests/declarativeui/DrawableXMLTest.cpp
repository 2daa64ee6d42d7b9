#include "DrawableTestSupport.h"
#include "Utils/XMLConstants.h"

#include <gtest/gtest.h>

#include <string>

using namespace Halvorn;
using namespace Halvorn::JuceHalvornLib::DeclarativeUI;
using namespace Halvorn::JuceHalvornLib::DeclarativeUI::Testing;
using Halvorn::Testing::ErrorOf;

namespace
{
/** Loads `attributes` into a drawable named "panel" and returns it. */
ADrawable Load(const std::string& attributes, const std::string& prefix = "")
{
    DrawableNode node("<panel " + attributes + "/>");
    XMLUtils::AddColorConstant(node.mShared, "ACCENT", 0xFF008FF7, false);
    XMLUtils::AddDoubleConstant(node.mShared, "ON", false, 1.0);
    ADrawable drawable("panel");
    node.LoadInto(drawable, prefix);
    return drawable;
}

std::string LoadError(const std::string& attributes)
{
    return ErrorOf([&] { Load(attributes); });
}
} // namespace

TEST(DrawableXML, ReadsTheFillsTheBorderAndTheText)
{
    const ADrawable drawable = Load(R"(bg-color="#102030" fg-color="ACCENT/50" border-color="white" )"
                                    R"(border-thickness="1 + 1" border-dash-length="4" text="Cutoff" )"
                                    R"(text-color="ff0000" text-fontsize="12" text-justify="l" text-underline="true")");
    EXPECT_EQ(drawable.GetBackground().GetColour(), juce::Colour(0xFF102030));
    EXPECT_EQ(drawable.GetForeground().GetColour(), juce::Colour(0x80008FF7));
    EXPECT_EQ(drawable.GetBorder().GetColour(), juce::Colours::white);
    EXPECT_EQ(drawable.GetBorder().GetThickness(), 2.0f) << "numbers are expressions";
    EXPECT_EQ(drawable.GetBorder().GetDashLength(), 4.0f);
    EXPECT_TRUE(drawable.GetShowBorder()) << "a thickness switches the border on";
    EXPECT_EQ(drawable.GetText(), "Cutoff");
    EXPECT_EQ(drawable.GetTextPart().GetColour(), juce::Colour(0xFFFF0000));
    EXPECT_EQ(drawable.GetTextPart().GetFontSize(), 12.0f);
    EXPECT_EQ(drawable.GetTextPart().GetJustification(), 33);
    EXPECT_TRUE(drawable.GetTextPart().GetUnderline());
}

TEST(DrawableXML, AttributesComeFromTheStyleNodeWhenTheNodeLacksThemAndPrefixesSelectTheLook)
{
    DrawableNode node(R"(<root><widget hover-bg-color="red" bg-color="blue"/><style bg-color="white" text="Style" )"
                      R"(hover-text="Over"/></root>)");
    const XmlNode* widget = node.Node()->first_node("widget");
    const XmlNode* style = node.Node()->first_node("style");

    ADrawable normal;
    normal.LoadFromXML(widget, style, node.mShared, "", false);
    EXPECT_EQ(normal.GetBackground().GetColour(), juce::Colours::blue) << "the node first";
    EXPECT_EQ(normal.GetText(), "Style") << "then the style node";

    ADrawable hover;
    hover.SetParent(&normal);
    hover.LoadFromXML(widget, style, node.mShared, "hover-", false);
    EXPECT_EQ(hover.GetBackground().GetColour(), juce::Colours::red);
    EXPECT_EQ(hover.GetText(), "Over");
    EXPECT_TRUE(hover.GetBackground().HasOwnColour());
}

TEST(DrawableXML, ReloadingWithoutAnAttributeUnsetsItsValueSoItIsInheritedAgain)
{
    ADrawable parent;
    parent.GetBackground().SetColour(juce::Colours::green);
    ADrawable child;
    child.SetParent(&parent);
    DrawableNode first(R"(<panel bg-color="red" rounded-corners-size="4" text="A"/>)");
    first.LoadInto(child);
    EXPECT_EQ(child.GetBackground().GetColour(), juce::Colours::red);

    DrawableNode second(R"(<panel bg-other="1" text-color="white"/>)");
    second.LoadInto(child);
    EXPECT_EQ(child.GetBackground().GetColour(), juce::Colours::green);
    EXPECT_EQ(child.GetCornerRadius(), 0.0f);
    EXPECT_EQ(child.GetText(), "") << "the text part was read again";
}

TEST(DrawableXML, RoundedCornersAndBorderSidesReadLettersAndNumbers)
{
    const std::pair<const char*, ADrawable::Sides> corners[] = {
        {R"(rounded-corners-size="6")", 15},
        {R"(rounded-corners="0" rounded-corners-size="6")", 15},
        {R"(rounded-corners="t" rounded-corners-size="6")", ADrawable::kTop},
        {R"(rounded-corners="tl")", ADrawable::kTop | ADrawable::kLeft},
        {R"(rounded-corners="A")", 15},
        {R"(rounded-corners="1")", 15},
        {R"(rounded-corners="2")", 0},
        {R"(rounded-corners="0x1")", 15},
        {R"(rounded-corners="0t")", 0},
    };
    for (const auto& [attributes, expected] : corners)
        EXPECT_EQ(Load(attributes).GetRoundedCorners(), expected) << attributes;

    EXPECT_EQ(Load(R"(border-style="TLR")").GetBorderSides(), ADrawable::kTop | ADrawable::kLeft | ADrawable::kRight);
    EXPECT_EQ(Load(R"(border-style="b")").GetBorderSides(), ADrawable::kBottom);
    EXPECT_EQ(Load(R"(border-style="")").GetBorderSides(), ADrawable::kAllSides) << "empty leaves the default";
}

TEST(DrawableXML, BadValuesThrowTheirExactMessages)
{
    const std::pair<const char*, const char*> cases[] = {
        {R"(rounded-corners="abc")", "Bad corner flag for drawable panel: \"abc\"."},
        {R"(rounded-corners="tx")", "Unknown Corner flag 'x' for drawable panel: \"tx\"."},
        {R"(border-style="tlrb")", "Bad corner flag for drawable panel: \"tlrb\"."},
        {R"(text-justify="lr")", "2 horizontal flags in justification type for drawable : \"lr\"."},
        {R"(text-justify="tb")", "2 vertical flags in justification type for drawable : \"tb\"."},
        {R"(text-justify="x")", "Unknown justification flag 'x' for drawable : \"x\"."},
        {R"(text-justify="left")", "Bad justification type for drawable : \"left\"."},
        {R"(text-multiline="true" text-fitted="1")",
         "[TextDrawable] Attributes text-multiline and text-fitted are exclusive."},
        {R"(text-uppercase="1" text-titlecase="true")",
         "[TextDrawable] Attributes text-uppercase and text-lowercase and text-titlecase are exclusive."},
        {R"(border-thickness="340282346638528859811704183484516925440 * 2")",
         "attribute thickness too big: inf (max 340282346638528859811704183484516925440.000000)"},
        {R"(bg-color="#fff")", "Attribute color malformed #fff"},
        {R"(bg-color="")", "Attribute color empty"},
        {R"(border="yes")",
         "Invalid argument for attribute border in node panel: required one of 0, false, 1, true instead of : yes"},
        {R"(border-offset="2 +")", "Unexpected end in expression"},
    };
    for (const auto& [attributes, message] : cases)
        EXPECT_EQ(LoadError(attributes).substr(0, std::string(message).size()), message) << attributes;

    DrawableNode node(R"(<panel bg-color="red" rounded-corners="abc"/>)");
    ADrawable drawable("panel");
    EXPECT_THROW(node.LoadInto(drawable), CException);
    EXPECT_EQ(drawable.GetBackground().GetColour(), juce::Colours::red) << "what was read before the error stays";
}

TEST(DrawableXML, TheBorderSwitchFollowsTheThicknessUnlessTheDrawableSaysOtherwise)
{
    EXPECT_TRUE(Load(R"(border-thickness="2")").GetShowBorder());
    EXPECT_FALSE(Load(R"(border-thickness="2" border="false")").GetShowBorder());
    EXPECT_TRUE(Load(R"(border="${ON}")").GetShowBorder()) << "a numeric constant stands for the bool";

    ADrawable parent;
    parent.SetShowBorder(false);
    ADrawable child;
    child.SetParent(&parent);
    DrawableNode node(R"(<panel border-thickness="2"/>)");
    node.LoadInto(child);
    EXPECT_TRUE(child.GetShowBorder()) << "a parent's false does not hide the child's border";
}

TEST(DrawableXML, TextModesJustificationAndTheUnprefixedTextSettings)
{
    const std::pair<const char*, int> justifications[] = {
        {"tl", 9}, {"c", 36}, {"l", 33}, {"B", 20}, {"34", 34}, {"0", 0}, {"j", 96},
    };
    for (const auto& [text, flags] : justifications)
        EXPECT_EQ(TextDrawable::GetJustificationFromAttribute(text, "x"), flags) << text;

    EXPECT_EQ(Load(R"(text-multiline="true" text-fitted="false")").GetTextPart().GetLineMode(),
              TextDrawable::LineMode::Multiline);
    ADrawable upper = Load(R"(text="hello wORLD" text-uppercase="true" text-lowercase="false")");
    EXPECT_EQ(upper.GetTextPart().GetDisplayText(), "HELLO WORLD");
    EXPECT_EQ(Load(R"(text="hello wORLD" text-titlecase="1")").GetTextPart().GetDisplayText(), "Hello World");

    const ADrawable plain = Load(R"(fontsize="18" uppercase="2" underline="0" ellipsize="true" text-display="false")");
    EXPECT_EQ(plain.GetTextPart().GetFontSize(), 18.0f);
    EXPECT_EQ(plain.GetTextPart().GetCaseMode(), TextDrawable::CaseMode::Upper);
    EXPECT_FALSE(plain.GetTextPart().GetUnderline());
    EXPECT_TRUE(plain.GetTextPart().GetEllipsize());
    EXPECT_FALSE(plain.GetShowText());

    const ADrawable prefixed = Load(R"(hover-fontsize="18" hover-text="Over")", "hover-");
    EXPECT_EQ(prefixed.GetTextPart().GetFontSize(), 14.0f) << "the font size exists only without a prefix";
    EXPECT_EQ(prefixed.GetText(), "Over");
}
