#include "ValidationSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <sstream>

namespace Halvorn::Testing
{

std::unique_ptr<Vst3TestHost::Instance> CreateInstrument(Vst3TestHost& host)
{
    std::string error;
    std::unique_ptr<Vst3TestHost::Instance> instance = host.Create(FENMAR_VST3_BUNDLE, "Fenmar V", error);
    EXPECT_NE(instance, nullptr) << error;
    return instance;
}

void QuietOutputStage(Vst3TestHost::Instance& instance, int frames)
{
    ASSERT_TRUE(instance.SetParameter("DAC Resolution", 1.0f));
    instance.Render(frames);
}

std::unique_ptr<Vst3TestHost::Instance> PreparedInstrument(Vst3TestHost& host, double rate, int block)
{
    std::unique_ptr<Vst3TestHost::Instance> instance = CreateInstrument(host);
    if (instance == nullptr)
        return instance;
    instance->Prepare(rate, block);
    QuietOutputStage(*instance, block);
    return instance;
}

void OutputScan::Add(const std::vector<std::vector<float>>& block)
{
    for (const std::vector<float>& channel : block)
        for (const float sample : channel)
        {
            if (!std::isfinite(sample))
            {
                ++mNonFinite;
                continue;
            }
            const float magnitude = std::abs(sample);
            if (magnitude != 0.0f && magnitude < FLT_MIN)
                ++mDenormal;
            mPeak = std::max(mPeak, magnitude);
        }
}

std::string OutputScan::Describe() const
{
    std::ostringstream text;
    text << mNonFinite << " non-finite, " << mDenormal << " denormal, peak " << mPeak;
    return text.str();
}

BlockSizes BlockSizes::Fixed(int size)
{
    return BlockSizes(size, 0, size);
}

BlockSizes BlockSizes::Random(unsigned seed, int largest)
{
    return BlockSizes(0, seed, largest);
}

int BlockSizes::Next()
{
    if (mFixed > 0)
        return mFixed;
    // A small linear congruential generator: the same sizes on every platform and library.
    mState = mState * 1664525u + 1013904223u;
    return 1 + static_cast<int>((mState >> 8) % static_cast<unsigned>(mLargest));
}

std::string BlockSizes::Describe() const
{
    return mFixed > 0 ? "block " + std::to_string(mFixed) : "random blocks up to " + std::to_string(mLargest);
}

std::vector<float> RenderSpan(Vst3TestHost::Instance& instance, double rate, double seconds, BlockSizes& sizes,
                              OutputScan& scan)
{
    const size_t frames = static_cast<size_t>(rate * seconds);
    std::vector<float> left;
    left.reserve(frames + static_cast<size_t>(sizes.Largest()));
    while (left.size() < frames)
    {
        const std::vector<std::vector<float>> block = instance.Render(sizes.Next());
        scan.Add(block);
        left.insert(left.end(), block[0].begin(), block[0].end());
    }
    return left;
}

float Peak(const std::vector<float>& samples)
{
    float peak = 0.0f;
    for (const float sample : samples)
        peak = std::max(peak, std::abs(sample));
    return peak;
}

} // namespace Halvorn::Testing
