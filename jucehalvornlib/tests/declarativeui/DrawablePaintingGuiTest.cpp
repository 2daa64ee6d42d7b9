// The composite drawable painting into a real component on a desktop window.
#include "DeclarativeUI/ADrawable.h"
#include "DeclarativeUI/AttributesMap.h"
#include "DeclarativeUI/JuceColour.h"
#include "GuiScreenshot.h"
#include "Log.h"
#include "LogMacros.h"
#include "UtilsTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>

using namespace Halvorn;
using namespace Halvorn::JuceHalvornLib::DeclarativeUI;
using namespace Halvorn::Testing;

namespace
{

/** The least widget: a component that paints its drawable and repaints when the drawable changes. */
class DrawableComponent final : public juce::Component, public IDrawable::RepaintHandler
{
public:
    DrawableComponent() { mDrawable.SetRepaintHandler(this); }

    void paint(juce::Graphics& g) override
    {
        try
        {
            mDrawable.Paint(g);
        }
        catch (const std::exception& e)
        {
            HLOG_ERROR("gui", e.what());
        }
    }

    void resized() override { mDrawable.SetBounds(getLocalBounds().toFloat()); }
    void OnDrawableChanged(IDrawable&) override { repaint(); }

    ADrawable mDrawable {"panel"};
};

const juce::Colour kFill(0xFF2050A0);
const juce::Colour kBorder(0xFFF0C020);

class DrawablePainting : public testing::Test
{
protected:
    void SetUp() override
    {
        const auto document = ParseXml(R"(<panel bg-color="#2050A0" border-color="#F0C020" border-thickness="3" )"
                                       R"(rounded-corners-size="14" text="FENMAR" text-color="white" )"
                                       R"(text-fontsize="28"/>)");
        TestShared shared;
        mComponent.setBounds(100, 100, 240, 64);
        mComponent.mDrawable.LoadFromXML(document->mRoot, nullptr, shared, "", false);
        mComponent.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        mComponent.setVisible(true);
        mRecorder = &ScreenshotRecorder::AttachTo(mComponent);
        PumpMessages(50);
    }

    void TearDown() override
    {
        mComponent.removeFromDesktop();
        PumpMessages(10);
    }

    DrawableComponent mComponent;
    ScreenshotRecorder* mRecorder = nullptr;
};

bool IsWhitish(juce::Colour colour)
{
    return colour.getAlpha() == 255 && colour.getRed() > 200 && colour.getGreen() > 200 && colour.getBlue() > 200;
}

} // namespace

TEST_F(DrawablePainting, ARoundedPanelShowsItsFillBorderAndText)
{
    ASSERT_TRUE(mComponent.isOnDesktop());
    ASSERT_NE(mComponent.getPeer(), nullptr) << "a real window on the display";
    const juce::Image& picture = mRecorder->Capture();
    EXPECT_FALSE(SaveScreenshot(picture).empty());

    EXPECT_TRUE(PixelIs(picture, 14, 32, kFill)) << "fill inside, left of the text";
    EXPECT_TRUE(PixelIs(picture, 226, 32, kFill)) << "fill inside, right of the text";
    EXPECT_TRUE(PixelIs(picture, 120, 1, kBorder)) << "border on the top edge";
    EXPECT_TRUE(PixelIs(picture, 1, 32, kBorder)) << "border on the left edge";
    EXPECT_TRUE(PixelIs(picture, 120, 62, kBorder)) << "border on the bottom edge";
    EXPECT_EQ(ProbePixel(picture, 0, 0).getAlpha(), 0) << "transparent outside the rounded corner";
    EXPECT_EQ(ProbePixel(picture, 2, 2).getAlpha(), 0);
    EXPECT_EQ(ProbePixel(picture, 239, 63).getAlpha(), 0);

    const int textPixels = CountPixels(picture, {60, 12, 120, 40}, IsWhitish);
    EXPECT_GT(textPixels, 100) << "white text in the middle";
    EXPECT_EQ(CountPixels(picture, {6, 10, 40, 44}, IsWhitish), 0) << "and none beside it";
}

TEST_F(DrawablePainting, AChangedValueRepaintsThroughTheDrawablesNotice)
{
    mRecorder->Capture();
    EXPECT_TRUE(mRecorder->GetDirtyArea().isEmpty());

    const AttributesMap& table = mComponent.mDrawable.GetAttributesMap();
    table.GetAttribute("bg-color").mSetter(mComponent.mDrawable, juce::Colour(0xFF30A050));
    table.GetAttribute("text-display").mSetter(mComponent.mDrawable, false);
    EXPECT_FALSE(mRecorder->GetDirtyArea().isEmpty()) << "the setters asked the component to repaint";
    PumpMessages(30);

    const juce::Image& picture = mRecorder->Capture();
    EXPECT_FALSE(SaveScreenshot(picture, "after").empty());
    EXPECT_TRUE(PixelIs(picture, 14, 32, juce::Colour(0xFF30A050)));
    EXPECT_TRUE(PixelIs(picture, 120, 32, juce::Colour(0xFF30A050))) << "the text is hidden";
    EXPECT_TRUE(PixelIs(picture, 120, 1, kBorder)) << "the border is unchanged";
}
