#include "DeclarativeUI/AttributesMap.h"
#include "DeclarativeUI/CopyAttributes.h"
#include "DeclarativeUI/HalvornContext.h"
#include "DeclarativeUI/JuceColour.h"
#include "DrawableTestSupport.h"

#include <gtest/gtest.h>

using namespace Halvorn::JuceHalvornLib::DeclarativeUI;
using namespace Halvorn::JuceHalvornLib::DeclarativeUI::Testing;
using Halvorn::Testing::ErrorOf;

namespace
{
AttributeValue Read(const AttributesHolder& holder, std::string_view name)
{
    return holder.GetAttributesMap().GetAttribute(name).mGetter(holder);
}

void Write(AttributesHolder& holder, std::string_view name, const AttributeValue& value)
{
    holder.GetAttributesMap().GetAttribute(name).mSetter(holder, value);
}

struct EntryCase
{
    const char* mName;
    AttributeType mType;
    AttributeValue mDefault;
};
} // namespace

TEST(DrawableAttributes, TheTableListsThePartsUnderTheirPrefixesAndTheDrawablesOwnEntries)
{
    const AttributesMap& table = ADrawable::Table();
    EXPECT_EQ(table.GetName(), "drawable");
    EXPECT_EQ(&ADrawable().GetAttributesMap(), &table) << "built once for every drawable";

    const EntryCase cases[] = {
        {"bg-color", AttributeType::Colour, ArgbColour(0x00FFFFFF)},
        {"fg-color", AttributeType::Colour, ArgbColour(0x00FFFFFF)},
        {"border-color", AttributeType::Colour, ArgbColour(0x00FFFFFF)},
        {"border-thickness", AttributeType::Double, 0.0},
        {"border-dash-length", AttributeType::Double, 0.0},
        {"text-fontsize", AttributeType::Double, 14.0},
        {"text-justify", AttributeType::Int, 36},
        {"text-multiline", AttributeType::Bool, false},
        {"title", AttributeType::String, ""},
        {"border", AttributeType::Bool, false},
        {"border-style", AttributeType::Unsigned, 15u},
        {"rounded-corners", AttributeType::Unsigned, 0u},
        {"rounded-corners-size", AttributeType::Double, 0.0},
        {"border-offset", AttributeType::Double, 0.0},
        {"text", AttributeType::String, ""},
        {"ellipsize", AttributeType::Bool, false},
        {"text-x", AttributeType::Double, 0.0},
        {"text-h", AttributeType::Double, 0.0},
        {"text-color", AttributeType::Colour, ArgbColour(0xFF000000)},
        {"text-display", AttributeType::Bool, true},
        {"fontsize", AttributeType::Double, 14.0},
        {"underline", AttributeType::Bool, false},
        {"uppercase", AttributeType::Bool, false},
    };
    for (const EntryCase& entry : cases)
    {
        const AttributeEntry* found = table.FindAttribute(entry.mName);
        ASSERT_NE(found, nullptr) << entry.mName;
        EXPECT_EQ(found->mType, entry.mType) << entry.mName;
        EXPECT_EQ(found->mDefault, entry.mDefault) << entry.mName;
    }
    EXPECT_FALSE(table.GetAttribute("title").IsCopied());
    EXPECT_TRUE(table.GetAttribute("rounded-corners").mParser);
    EXPECT_TRUE(table.GetAttribute("text-justify").mParser);
}

TEST(DrawableAttributes, ReadingGivesResolvedValuesAndWritingStoresOwnOnes)
{
    ADrawable parent;
    ADrawable drawable("knob");
    drawable.SetParent(&parent);
    parent.GetBackground().SetColour(juce::Colours::red);

    EXPECT_EQ(Read(drawable, "bg-color"), AttributeValue(ArgbColour(0xFFFF0000))) << "inherited";
    EXPECT_EQ(Read(drawable, "text-color"), AttributeValue(ArgbColour(0))) << "transparent black when none is set";
    EXPECT_EQ(Read(drawable, "title"), AttributeValue("knob"));

    Write(drawable, "bg-color", juce::Colour(0xFF00FF00));
    Write(drawable, "text", "Drive");
    Write(drawable, "text-justify", 9);
    Write(drawable, "border-style", 5u);
    Write(drawable, "text-color", ArgbColour(0xFFFFFFFF));
    EXPECT_EQ(drawable.GetBackground().GetColour(), juce::Colour(0xFF00FF00));
    EXPECT_EQ(parent.GetBackground().GetColour(), juce::Colours::red);
    EXPECT_EQ(drawable.GetText(), "Drive");
    EXPECT_EQ(drawable.GetTextPart().GetJustification(), 9);
    EXPECT_EQ(drawable.GetBorderSides(), 5u);
    EXPECT_EQ(static_cast<juce::Colour>(Read(drawable, "text-color")), juce::Colours::white);

    Write(drawable, "uppercase", true);
    Write(drawable, "uppercase", false);
    EXPECT_EQ(drawable.GetTextPart().GetCaseMode(), TextDrawable::CaseMode::Upper) << "false changes nothing";

    drawable.SetBounds(IDrawable::Rectangle(0.0f, 0.0f, 100.0f, 40.0f));
    Write(drawable, "text-x", 10.0);
    EXPECT_EQ(Read(drawable, "text-x"), AttributeValue(10.0));
    EXPECT_EQ(drawable.GetTextPart().GetPaintRectangle(), IDrawable::Rectangle(10.0f, 0.0f, 100.0f, 40.0f));
}

TEST(DrawableAttributes, LengthsAreScaledThroughTheTable)
{
    HalvornContext context;
    context.mUiScale = 2.0f;
    ADrawable drawable;
    drawable.SetRenderContext(&context);
    Write(drawable, "rounded-corners-size", 10.0);
    Write(drawable, "border-thickness", 3.0);
    Write(drawable, "fontsize", 24.0);
    context.mUiScale = 1.0f;
    EXPECT_EQ(drawable.GetCornerRadius(), 5.0f) << "stored divided by the scale";
    EXPECT_EQ(drawable.GetBorder().GetThickness(), 1.5f);
    EXPECT_EQ(drawable.GetTextPart().GetFontSize(), 12.0f);
    context.mUiScale = 2.0f;
    EXPECT_EQ(Read(drawable, "rounded-corners-size"), AttributeValue(10.0)) << "and read multiplied by it";
    EXPECT_EQ(Read(drawable, "text-fontsize"), AttributeValue(24.0));
}

TEST(DrawableAttributes, ParsersReadSideAndJustificationTexts)
{
    const AttributesMap& table = ADrawable::Table();
    EXPECT_EQ(table.GetAttribute("rounded-corners").mParser("tl", "knob"), AttributeValue(5u));
    EXPECT_EQ(ErrorOf([&] { table.GetAttribute("rounded-corners").mParser("tlr", "knob"); }),
              "Bad corner flag for drawable knob: \"tlr\".");
    EXPECT_EQ(table.GetAttribute("text-justify").mParser("rb", "knob"), AttributeValue(18));
}

TEST(DrawableAttributes, CopyingAttributesCopiesTheLookButNotTheTitle)
{
    ADrawable source("source");
    source.GetBackground().SetColour(juce::Colours::orange);
    source.SetText("Level");
    source.SetRoundedCorners(ADrawable::kTop);
    ADrawable target("target");
    CopyAttributes(target, source);
    EXPECT_EQ(target.GetBackground().GetColour(), juce::Colours::orange);
    EXPECT_EQ(target.GetText(), "Level");
    EXPECT_EQ(target.GetRoundedCorners(), ADrawable::kTop);
    EXPECT_EQ(target.GetName(), "target");
}
