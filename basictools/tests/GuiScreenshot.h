#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace Halvorn::Testing
{

/**
 * Pictures of a component on a real desktop window, for GUI tests. The recorder sits on the
 * top-level component as its cached image, so it sees every repaint request that reaches it (its
 * own and its children's). Capture paints the component into a kept image clipped to the
 * rectangles recorded since the last capture, as the window's own repaint would: a change that
 * forgot to ask for a repaint leaves the old pixels in the picture, so tests see the missing
 * notice. Message thread only.
 */
class ScreenshotRecorder final : public juce::CachedComponentImage
{
public:
    /** Attaches to `topLevel` (which owns the recorder from then on) and marks it all dirty. */
    static ScreenshotRecorder& AttachTo(juce::Component& topLevel);

    /**
     * Paints the recorded dirty rectangles of the component over the previous picture (cleared to
     * transparent there first) and forgets them. The picture is ARGB, one pixel per component unit.
     */
    const juce::Image& Capture();

    /** The dirty rectangles recorded since the last capture, in the component's coordinates. */
    const juce::RectangleList<int>& GetDirtyArea() const { return mDirty; }

    void paint(juce::Graphics& g) override;
    bool invalidateAll() override;
    bool invalidate(const juce::Rectangle<int>& area) override;
    void releaseResources() override {}

private:
    explicit ScreenshotRecorder(juce::Component& owner) : mOwner(owner) {}

    juce::Component& mOwner;
    juce::RectangleList<int> mDirty;
    juce::Image mPicture;
};

/** Lets the message loop run for `milliseconds` (pending repaints, async updates, timers). */
void PumpMessages(int milliseconds = 20);

/**
 * Writes `image` as PNG to <build dir>/test-screenshots/<suite>.<test>[-<suffix>].png for the test
 * that is running and returns the path; empty when it could not be written (which fails the test).
 */
std::string SaveScreenshot(const juce::Image& image, const std::string& suffix = {});

/** The pixel at (x, y) as an ARGB colour, unpremultiplied. */
juce::Colour ProbePixel(const juce::Image& image, int x, int y);

/**
 * Whether the pixel at (x, y) is `expected` within `tolerance` per channel (alpha included); the
 * failure message names the position and both colours.
 */
testing::AssertionResult PixelIs(const juce::Image& image, int x, int y, juce::Colour expected, int tolerance = 0);

/** The number of pixels in `area` (clipped to the image) for which `test` holds. */
int CountPixels(const juce::Image& image, juce::Rectangle<int> area, const std::function<bool(juce::Colour)>& test);

} // namespace Halvorn::Testing
