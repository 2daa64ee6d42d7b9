// The rack's master volume against the smoother stepped sample by sample: a resting volume is
// applied as one factor for the block, which must give the same bits as stepping it.
#include "effects/rack/EffectRack.h"

#include "FxTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace Ostrand::FenmarSynth;

TEST(EffectRackVolume, EveryBlockEqualsTheSmootherSteppedPerSample)
{
    auto rack = std::make_unique<EffectRack>();
    rack->SetSampleRate(48000.0f);
    rack->Reset();
    FxContext context;
    context.sampleRate = 48000.0f;
    const FxTest::Stereo in = FxTest::Noise(32, 0.5f);
    const auto block = [&]
    {
        ParamSmoother expectedVolume = rack->GetMasterVolume();
        FxTest::Stereo out = in;
        rack->Process(out.left.data(), out.right.data(), 32, context);
        for (size_t k = 0; k < in.Frames(); ++k)
        {
            const float volume = float(expectedVolume.Step());
            const float left = in.left[k] * volume;
            const float right = in.right[k] * volume;
            if (std::memcmp(&out.left[k], &left, sizeof(float)) != 0 ||
                std::memcmp(&out.right[k], &right, sizeof(float)) != 0)
                return false;
        }
        return true;
    };
    // Unity at rest; then ramps to other volumes, landing in the middle of a block, and the rest
    // after them.
    for (int b = 0; b < 4; ++b)
        ASSERT_TRUE(block()) << "unity, block " << b;
    for (const float setting : { 0.7f, 0.2f, 0.45f })
    {
        SCOPED_TRACE(setting);
        ASSERT_TRUE(rack->SetParameter(EffectRack::kMasterVolIndex, setting));
        int b = 0;
        for (; b < 2000 && rack->GetMasterVolume().IsMoving(); ++b)
            ASSERT_TRUE(block()) << "ramping, block " << b;
        ASSERT_LT(b, 2000) << "the volume never came to rest";
        for (int rest = 0; rest < 4; ++rest)
            ASSERT_TRUE(block()) << "at rest, block " << rest;
        EXPECT_NE(rack->GetMasterVolume().GetCurrent(), 1.0);
    }
}
