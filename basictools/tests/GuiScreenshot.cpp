#include "GuiScreenshot.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#ifndef FENMAR_TEST_SCREENSHOT_DIR
#error "FENMAR_TEST_SCREENSHOT_DIR names the build folder's test-screenshots folder"
#endif

namespace Halvorn::Testing
{

ScreenshotRecorder& ScreenshotRecorder::AttachTo(juce::Component& topLevel)
{
    auto* recorder = new ScreenshotRecorder(topLevel);
    topLevel.setCachedComponentImage(recorder);
    recorder->invalidateAll();
    return *recorder;
}

const juce::Image& ScreenshotRecorder::Capture()
{
    const int width = std::max(1, mOwner.getWidth());
    const int height = std::max(1, mOwner.getHeight());
    if (!mPicture.isValid() || mPicture.getWidth() != width || mPicture.getHeight() != height)
    {
        mPicture = juce::Image(juce::Image::ARGB, width, height, true);
        mDirty = juce::RectangleList<int>(mOwner.getLocalBounds());
    }
    mDirty.clipTo(mPicture.getBounds());
    if (!mDirty.isEmpty())
    {
        for (const auto& area : mDirty)
            mPicture.clear(area);
        juce::Graphics g(mPicture);
        g.reduceClipRegion(mDirty);
        mOwner.paintEntireComponent(g, true);
    }
    mDirty.clear();
    return mPicture;
}

void ScreenshotRecorder::paint(juce::Graphics& g)
{
    // Only reached when the component is painted inside a parent: paint it as if no cache existed.
    mOwner.paintEntireComponent(g, false);
}

bool ScreenshotRecorder::invalidateAll()
{
    mDirty = juce::RectangleList<int>(mOwner.getLocalBounds());
    return true;
}

bool ScreenshotRecorder::invalidate(const juce::Rectangle<int>& area)
{
    mDirty.add(area.getIntersection(mOwner.getLocalBounds()));
    return true;
}

void PumpMessages(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

std::string SaveScreenshot(const juce::Image& image, const std::string& suffix)
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test != nullptr ? std::string(test->test_suite_name()) + "." + test->name() : "screenshot";
    for (char& character : name)
        if (character == '/')
            character = '_';
    if (!suffix.empty())
        name += "-" + suffix;

    const std::filesystem::path folder(FENMAR_TEST_SCREENSHOT_DIR);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::filesystem::path path = folder / (name + ".png");

    juce::File file(juce::String(path.string()));
    file.deleteFile();
    juce::FileOutputStream stream(file);
    juce::PNGImageFormat png;
    if (!stream.openedOk() || !png.writeImageToStream(image, stream))
    {
        ADD_FAILURE() << "cannot write the screenshot " << path.string();
        return {};
    }
    return path.string();
}

juce::Colour ProbePixel(const juce::Image& image, int x, int y)
{
    return image.getPixelAt(x, y);
}

testing::AssertionResult PixelIs(const juce::Image& image, int x, int y, juce::Colour expected, int tolerance)
{
    if (!image.getBounds().contains(x, y))
        return testing::AssertionFailure() << "(" << x << ", " << y << ") lies outside the " << image.getWidth()
                                           << " x " << image.getHeight() << " picture";
    const juce::Colour actual = ProbePixel(image, x, y);
    const auto near = [tolerance](int a, int b) { return std::abs(a - b) <= tolerance; };
    if (near(actual.getAlpha(), expected.getAlpha()) && near(actual.getRed(), expected.getRed()) &&
        near(actual.getGreen(), expected.getGreen()) && near(actual.getBlue(), expected.getBlue()))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is "
                                       << actual.toDisplayString(true).toStdString() << ", expected "
                                       << expected.toDisplayString(true).toStdString() << " within " << tolerance;
}

int CountPixels(const juce::Image& image, juce::Rectangle<int> area, const std::function<bool(juce::Colour)>& test)
{
    area = area.getIntersection(image.getBounds());
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (test(image.getPixelAt(x, y)))
                ++count;
    return count;
}

} // namespace Halvorn::Testing
