#include "DeclarativeUI/HalvornContext.h"
#include "DrawableTestSupport.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

using namespace Halvorn::JuceHalvornLib::DeclarativeUI;
using namespace Halvorn::JuceHalvornLib::DeclarativeUI::Testing;

TEST(DrawableInheritance, ANewDrawableHasNoValueOfItsOwnAndAnswersTheDefaults)
{
    // The default font comes from JUCE's typeface cache, which only its shutdown frees.
    const juce::ScopedJuceInitialiser_GUI juce;
    const ADrawable drawable;
    EXPECT_EQ(drawable.GetName(), "");
    EXPECT_EQ(drawable.GetParent(), nullptr);
    EXPECT_EQ(ADrawable("knob").GetName(), "knob");

    EXPECT_EQ(drawable.GetBackground().GetColour(), juce::Colour()) << "transparent black: paints nothing";
    EXPECT_FALSE(drawable.GetBackground().HasOwnColour());
    EXPECT_EQ(drawable.GetBorder().GetThickness(), 0.0f);
    EXPECT_TRUE(drawable.GetBorder().IsInvisible());
    EXPECT_EQ(drawable.GetText(), "");
    EXPECT_TRUE(drawable.GetTextPart().IsInvisible());
    EXPECT_EQ(drawable.GetTextPart().GetFontSize(), 14.0f);
    EXPECT_EQ(drawable.GetTextPart().GetJustification(), 36);
    EXPECT_EQ(drawable.GetTextPart().GetFont().getHeight(), 14.0f);
    EXPECT_FALSE(drawable.GetShowBorder());
    EXPECT_TRUE(drawable.GetShowText());
    EXPECT_EQ(drawable.GetBorderSides(), ADrawable::kAllSides);
    EXPECT_EQ(drawable.GetRoundedCorners(), 0u);
    EXPECT_EQ(drawable.GetCornerRadius(), 0.0f);
    EXPECT_FALSE(drawable.GetOwnArea().has_value());
    EXPECT_EQ(drawable.GetPaintRectangle(), IDrawable::Rectangle()) << "no area anywhere: nothing to paint";
}

TEST(DrawableInheritance, ALinkedDrawableShowsItsParentsValuesUntilItSetsItsOwn)
{
    ADrawable base("base");
    ADrawable hover;
    hover.SetParent(&base);
    ASSERT_EQ(hover.GetParent(), &base);
    EXPECT_EQ(hover.GetBackground().GetParent(), &base.GetBackground()) << "each part to the part of its kind";
    EXPECT_EQ(hover.GetTextPart().GetParent(), &base.GetTextPart());

    base.GetBackground().SetColour(juce::Colour(0xFF102030));
    base.GetBorder().SetUnscaledThickness(2.0f);
    base.SetText("Cutoff");
    base.SetCornerRadius(4.0f);
    base.SetShowBorder(true);
    EXPECT_EQ(hover.GetBackground().GetColour(), juce::Colour(0xFF102030));
    EXPECT_EQ(hover.GetBorder().GetThickness(), 2.0f);
    EXPECT_EQ(hover.GetText(), "Cutoff");
    EXPECT_EQ(hover.GetCornerRadius(), 4.0f);
    EXPECT_TRUE(hover.GetShowBorder());

    base.GetBackground().SetColour(juce::Colour(0xFF405060));
    EXPECT_EQ(hover.GetBackground().GetColour(), juce::Colour(0xFF405060)) << "read again at every query";

    hover.GetBackground().SetColour(juce::Colour(0xFFFFFFFF));
    hover.SetShowBorder(false);
    EXPECT_EQ(hover.GetBackground().GetColour(), juce::Colour(0xFFFFFFFF));
    EXPECT_EQ(base.GetBackground().GetColour(), juce::Colour(0xFF405060)) << "the parent keeps its own";
    EXPECT_FALSE(hover.GetShowBorder());

    ADrawable grandChild;
    grandChild.SetParent(&hover);
    EXPECT_EQ(grandChild.GetBackground().GetColour(), juce::Colour(0xFFFFFFFF)) << "the nearest value wins";
    EXPECT_EQ(grandChild.GetText(), "Cutoff") << "and the chain goes on up";

    hover.SetParent(nullptr);
    EXPECT_EQ(hover.GetBackground().GetParent(), nullptr);
    EXPECT_EQ(hover.GetText(), "");
}

TEST(DrawableInheritance, LengthsAreStoredUnscaledAndReadWithTheScaleOfTheirContext)
{
    const juce::ScopedJuceInitialiser_GUI juce; // frees the typeface cache that fonts fill
    HalvornContext context;
    context.mUiScale = 2.0f;
    ADrawable base;
    base.SetRenderContext(&context);
    EXPECT_EQ(base.GetBorder().GetScale(), 2.0f) << "the parts get the context too";

    base.SetCornerRadius(10.0f);
    base.GetBorder().SetThickness(3.0f);
    base.GetTextPart().SetFontSize(28.0f);
    EXPECT_EQ(base.GetCornerRadius(), 10.0f);
    EXPECT_EQ(base.GetBorder().GetThickness(), 3.0f);
    EXPECT_EQ(base.GetTextPart().GetFont().getHeight(), 28.0f);

    ADrawable unscaledChild;
    unscaledChild.SetParent(&base);
    EXPECT_EQ(unscaledChild.GetCornerRadius(), 10.0f) << "a child without a context finds its parent's";

    HalvornContext other;
    other.mUiScale = 1.0f;
    unscaledChild.SetRenderContext(&other);
    EXPECT_EQ(unscaledChild.GetCornerRadius(), 10.0f) << "scaled by the context of the drawable that holds the value";
}

TEST(DrawableInheritance, ChangesAskTheNearestRepaintHandlerOnceAndEqualValuesNotAtAll)
{
    RecordingRepaintHandler parentHandler;
    RecordingRepaintHandler ownHandler;
    ADrawable parent;
    parent.SetRepaintHandler(&parentHandler);
    ADrawable child;
    child.SetParent(&parent);

    child.GetBackground().SetColour(juce::Colours::red);
    ASSERT_EQ(parentHandler.mChanged.size(), 1u) << "a part without a handler passes the notice up its parents";
    EXPECT_EQ(parentHandler.mChanged[0], &child.GetBackground()) << "naming the part that changed";

    child.GetBackground().SetColour(juce::Colours::red);
    EXPECT_EQ(parentHandler.mChanged.size(), 1u) << "an equal value changes nothing";

    child.SetRepaintHandler(&ownHandler);
    child.SetTextStyle(juce::Colours::white);
    child.SetTextStyle(juce::Colours::white);
    child.SetText("Res");
    child.SetText("Res");
    child.SetBorderSides(ADrawable::kTop);
    ASSERT_EQ(ownHandler.mChanged.size(), 3u);
    EXPECT_EQ(ownHandler.mChanged[0], &child.GetTextPart());
    EXPECT_EQ(ownHandler.mChanged[2], &child);
    EXPECT_EQ(parentHandler.mChanged.size(), 1u);
    EXPECT_TRUE(child.GetTextPart().HasOwnColour());
}

TEST(DrawableInheritance, AFontSharedWithAnotherDrawableOutlivesTheFirst)
{
    // Measuring loads typefaces into JUCE's caches, which only its shutdown frees.
    const juce::ScopedJuceInitialiser_GUI juce;
    ADrawable keeper;
    {
        ADrawable first;
        first.SetFont(juce::Font(22.0f, juce::Font::bold), true);
        keeper.SetFont(*first.GetTextPart().GetOwnFont(), false);
        EXPECT_EQ(first.GetTextPart().GetFontSize(), juce::Font(22.0f).getHeightInPoints())
            << "alsoSetSize takes the font's height in points";
    }
    ASSERT_TRUE(keeper.GetTextPart().GetOwnFont().has_value());
    EXPECT_TRUE(keeper.GetTextPart().GetOwnFont()->isBold());
    EXPECT_EQ(keeper.GetTextPart().GetFontSize(), 14.0f) << "without alsoSetSize the size stays";
    EXPECT_GT(keeper.GetTextPart().GetFont().getStringWidthFloat("Osc"), 0.0f);
}
