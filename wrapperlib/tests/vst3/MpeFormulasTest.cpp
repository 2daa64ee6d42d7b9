#include "MpeFormulas.h"

#include "Log.h"
#include "Params/ParamValue.h"
#include "Vst3TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Halvorn::WrapperLib
{
namespace
{

const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(MpeFormulas, EachSettingAtItsBoundsAndAcrossItsSteps)
{
    struct Case
    {
        float value;
        bool enabled;
        int32_t globalChannel;
        int32_t slide;
        int32_t noteChannels;
    };
    const Case cases[] = {
        { 0.0f, false, 0, 0, 1 },
        { 1.0f / 15.0f, false, 0, 8, 2 },
        { 0.499f, false, 0, 59, 8 },
        { 0.5f, true, 0, 60, 8 },
        { 0.501f, true, 15, 60, 8 },
        { 74.0f / 120.0f, true, 15, 74, 10 },
        { 0.99f, true, 15, 118, 15 },
        { 1.0f, true, 15, 119, 15 },
        // Outside 0..1 and NaN: the nearer bound, NaN as 0 (no undefined float-to-int cast).
        { -1.0f, false, 0, 0, 1 },
        { 7.0f, true, 15, 119, 15 },
        { std::numeric_limits<float>::infinity(), true, 15, 119, 15 },
        { kNaN, false, 0, 0, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(MpeFormulas::EnabledFromValue(c.value), c.enabled);
        EXPECT_EQ(MpeFormulas::GlobalChannelFromValue(c.value), c.globalChannel);
        EXPECT_EQ(MpeFormulas::SlideControllerFromValue(c.value), c.slide);
        EXPECT_EQ(MpeFormulas::NoteChannelCountFromValue(c.value), c.noteChannels);
    }
}

TEST(MpeFormulas, MidiChannelItemIsTheItemUnderTheValue)
{
    struct Case
    {
        float value;
        size_t items;
        int32_t item;
    };
    const Case cases[] = {
        { 0.0f, 17, 0 },
        { 1.0f / 17.0f, 17, 1 }, // a stored item value selects that item, not the one below
        { 16.0f / 17.0f, 17, 16 },
        { 0.999f, 17, 16 },
        { 1.0f, 17, 16 }, // the top value stays on the last item
        { 0.5f, 1, 0 },
        { 0.7f, 0, 0 }, // no items: item 0
        { -0.5f, 17, 0 },
        { kNaN, 17, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.value << " of " << c.items);
        EXPECT_EQ(MpeFormulas::MidiChannelItemFromValue(c.value, c.items), c.item);
    }
    for (int32_t k = 0; k < 17; ++k)
        EXPECT_EQ(MpeFormulas::MidiChannelItemFromValue(static_cast<float>(k) / 17.0f, 17), k);
}

class UpdateMpeSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override { CLog::DestroyInstance(); }
    void TearDown() override { CLog::DestroyInstance(); }

    MpeSettings mSettings;
    const MpeParamIds mIds { 100, 101, 102, 103 };
};

TEST_F(UpdateMpeSettingsTest, ChangesOnlyTheMatchingSettingAndSaysWhetherItChanged)
{
    const ParamValue on(1.0f);
    EXPECT_TRUE(UpdateMpeSettings(mSettings, mIds, 100, &on));
    EXPECT_TRUE(mSettings.mEnabled);
    EXPECT_FALSE(UpdateMpeSettings(mSettings, mIds, 100, &on)) << "same setting again";

    const ParamValue upper(0.75f);
    EXPECT_TRUE(UpdateMpeSettings(mSettings, mIds, 101, &upper));
    EXPECT_EQ(mSettings.mGlobalChannel, 15);

    const ParamValue slide(0.5f);
    EXPECT_TRUE(UpdateMpeSettings(mSettings, mIds, 102, &slide));
    EXPECT_EQ(mSettings.mSlideController, 60);

    const ParamValue full(1.0f);
    EXPECT_FALSE(UpdateMpeSettings(mSettings, mIds, 103, &full)) << "15 note channels is the default";
    const ParamValue none(0.0f);
    EXPECT_TRUE(UpdateMpeSettings(mSettings, mIds, 103, &none));
    EXPECT_EQ(mSettings.mNoteChannelCount, 1);

    const MpeSettings before = mSettings;
    EXPECT_FALSE(UpdateMpeSettings(mSettings, mIds, 104, &none)) << "not an MPE parameter";
    EXPECT_EQ(mSettings, before);
}

TEST_F(UpdateMpeSettingsTest, AbsentParametersNeverMatchAndTheFirstMatchingRowWins)
{
    const ParamValue on(1.0f);
    MpeParamIds absent;
    EXPECT_FALSE(UpdateMpeSettings(mSettings, absent, 0xFFFFFFFFu, &on)) << "-1 is no id";
    EXPECT_EQ(mSettings, MpeSettings {});

    MpeParamIds shared { 7, 7, 7, 7 };
    EXPECT_TRUE(UpdateMpeSettings(mSettings, shared, 7, &on));
    EXPECT_TRUE(mSettings.mEnabled);
    EXPECT_EQ(mSettings.mGlobalChannel, 0) << "only the first row is used";
}

TEST_F(UpdateMpeSettingsTest, DataValuesAndMissingParametersReadAsTheLookupsDo)
{
    Testing::LogLines log({ "internal" });
    const uint8_t bytes[] = { 1, 2, 3, 4, 5 };
    const ParamValue data(bytes, sizeof bytes);
    mSettings = { true, 15, 74, 15 };

    EXPECT_TRUE(UpdateMpeSettings(mSettings, mIds, 100, &data));
    EXPECT_TRUE(UpdateMpeSettings(mSettings, mIds, 101, &data));
    EXPECT_TRUE(UpdateMpeSettings(mSettings, mIds, 103, &data));
    EXPECT_EQ(log.Matching("GetFloat called on a ParamValue containing data.").size(), 3u);
    EXPECT_TRUE(UpdateMpeSettings(mSettings, mIds, 102, &data));
    EXPECT_EQ(log.Matching("GetFloat called on a ParamValue containing data.").size(), 3u)
        << "the slide controller reads a data value as -1.0 without a report";
    EXPECT_EQ(mSettings, (MpeSettings { false, 0, 0, 1 }));

    mSettings = {};
    EXPECT_TRUE(UpdateMpeSettings(mSettings, mIds, 102, nullptr));
    EXPECT_EQ(mSettings.mSlideController, 0);
}

} // namespace
} // namespace Halvorn::WrapperLib
