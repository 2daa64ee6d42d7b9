#include "DeclarativeUI/HalvornContext.h"
#include "DrawableTestSupport.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

using namespace Halvorn::JuceHalvornLib::DeclarativeUI;
using namespace Halvorn::JuceHalvornLib::DeclarativeUI::Testing;
using Rectangle = IDrawable::Rectangle;

TEST(DrawableAreas, APlaceReadBeforeTheAreaIsKnownBecomesFractionsOfTheFirstArea)
{
    ADrawable drawable;
    drawable.ResolveBounds(Rectangle(10.0f, 5.0f, 0.0f, 20.0f));
    EXPECT_EQ(drawable.GetPendingArea(), Rectangle(10.0f, 5.0f, 0.0f, 20.0f)) << "no area with a size yet";
    EXPECT_FALSE(drawable.GetRelativeArea().has_value());

    drawable.SetBounds(Rectangle(0.0f, 0.0f, 100.0f, 40.0f));
    EXPECT_FALSE(drawable.GetPendingArea().has_value());
    EXPECT_EQ(drawable.GetRelativeArea(), Rectangle(0.1f, 0.125f, 1.0f, 0.5f)) << "the empty width took the area's";
    EXPECT_EQ(drawable.GetPaintRectangle(), Rectangle(10.0f, 5.0f, 100.0f, 20.0f));
    EXPECT_EQ(drawable.GetBackground().GetOwnArea(), Rectangle(10.0f, 5.0f, 100.0f, 20.0f))
        << "the parts live in the drawable's place";

    drawable.SetBounds(Rectangle(0.0f, 0.0f, 200.0f, 80.0f));
    EXPECT_EQ(drawable.GetPaintRectangle(), Rectangle(20.0f, 10.0f, 200.0f, 40.0f)) << "it keeps its proportions";
}

TEST(DrawableAreas, PositionAttributesDefaultToWhatRemainsOfTheArea)
{
    DrawableNode node(R"(<drawable x="10"/>)");
    ADrawable drawable;
    drawable.SetBounds(Rectangle(0.0f, 0.0f, 100.0f, 40.0f));
    node.LoadInto(drawable, "", true);
    EXPECT_EQ(drawable.GetPaintRectangle(), Rectangle(10.0f, 0.0f, 90.0f, 40.0f));
    EXPECT_EQ(drawable.GetTextPart().GetPaintRectangle(), Rectangle(0.0f, 0.0f, 90.0f, 40.0f))
        << "the text fills the drawable's place";

    DrawableNode textOnly(R"(<drawable text-x="4" text-w="50"/>)");
    ADrawable withText;
    withText.SetBounds(Rectangle(0.0f, 0.0f, 100.0f, 40.0f));
    textOnly.LoadInto(withText);
    EXPECT_EQ(withText.GetTextPart().GetPaintRectangle(), Rectangle(4.0f, 0.0f, 50.0f, 40.0f))
        << "the text part always reads its place";
    withText.SetBounds(Rectangle(0.0f, 0.0f, 200.0f, 40.0f));
    EXPECT_EQ(withText.GetTextPart().GetPaintRectangle(), Rectangle(8.0f, 0.0f, 100.0f, 40.0f));

    ADrawable withoutPosition;
    withoutPosition.SetBounds(Rectangle(0.0f, 0.0f, 100.0f, 40.0f));
    node.LoadInto(withoutPosition, "", false);
    EXPECT_EQ(withoutPosition.GetPaintRectangle(), Rectangle(0.0f, 0.0f, 100.0f, 40.0f));
}

TEST(DrawableAreas, TheFillAreaIsInsetByTheOffsetAndRoundedToMeetAVisibleBorder)
{
    HalvornContext context;
    context.mUiScale = 2.0f;
    ADrawable drawable;
    drawable.SetRenderContext(&context);
    drawable.SetBounds(Rectangle(0.0f, 0.0f, 100.0f, 40.0f));
    drawable.SetBorderOffset(6.0f);
    DrawableShape area = drawable.ComputeArea();
    EXPECT_EQ(area.mKind, DrawableShape::Kind::Rectangle);
    EXPECT_EQ(area.mRectangle, Rectangle(6.0f, 6.0f, 88.0f, 28.0f)) << "3 units at scale 2";

    context.mUiScale = 1.0f;
    drawable.SetBorderOffset(0.0f);
    drawable.SetCornerRadius(8.0f);
    drawable.SetRoundedCorners(ADrawable::kAllSides);
    area = drawable.ComputeArea();
    ASSERT_EQ(area.mKind, DrawableShape::Kind::Path);
    EXPECT_EQ(area.mRectangle, Rectangle(0.0f, 0.0f, 100.0f, 40.0f));
    EXPECT_TRUE(area.mPath.contains(2.6f, 2.6f)) << "radius 8 without a border";

    drawable.GetBorder().SetUnscaledThickness(2.0f);
    drawable.GetBorder().SetColour(juce::Colours::white);
    drawable.SetShowBorder(true);
    area = drawable.ComputeArea();
    EXPECT_FALSE(area.mPath.contains(2.6f, 2.6f)) << "radius 10 = 8 + the border's 2";
    EXPECT_TRUE(area.mPath.contains(3.2f, 3.2f));

    const DrawableShape inner = drawable.GetInnerArea();
    EXPECT_LT(inner.mPath.getBounds().getWidth(), 97.0f) << "the inner area lies inside the border";
}

TEST(DrawableAreas, TheBorderOutlineFollowsTheSelectedSides)
{
    const juce::ScopedJuceInitialiser_GUI juce; // frees the typeface cache that a graphics context fills
    ADrawable drawable;
    drawable.SetBounds(Rectangle(0.0f, 0.0f, 100.0f, 40.0f));
    drawable.GetBorder().SetUnscaledThickness(2.0f);

    EXPECT_EQ(drawable.MakeBorderPath().mPath.getBounds(), Rectangle(1.0f, 1.0f, 98.0f, 38.0f))
        << "all sides: a closed rectangle inset by half the stroke";

    drawable.SetBorderSides(ADrawable::kTop);
    EXPECT_EQ(drawable.MakeBorderPath().mPath.getBounds(), Rectangle(0.0f, 1.0f, 100.0f, 0.0f))
        << "a lone side runs on to the outer edges";

    drawable.SetBorderSides(ADrawable::kTop | ADrawable::kRight);
    const juce::Path twoSides = drawable.MakeBorderPath().mPath;
    EXPECT_EQ(twoSides.getBounds(), Rectangle(0.0f, 1.0f, 99.0f, 39.0f))
        << "a joint at the top-right corner, the right side running on to the bottom edge";
    EXPECT_FALSE(twoSides.isEmpty());

    drawable.SetBorderSides(0);
    drawable.SetShowBorder(true);
    drawable.GetBorder().SetColour(juce::Colours::white);
    juce::Image image(juce::Image::ARGB, 100, 40, true);
    juce::Graphics g(image);
    drawable.PaintBorder(g);
    EXPECT_EQ(image.getPixelAt(50, 1).getAlpha(), 0) << "sides set to none draw nothing";
}
