#include "Params/PresetParamSelection.h"
#include "Params/ParamDescriptor.h"

#include <gtest/gtest.h>

namespace Halvorn::WrapperLib
{
namespace
{

TEST(PresetParamSelection, WhichPresetOperationsTouchAParameter)
{
    using S = PresetParamSelection;
    struct Case
    {
        const char* mName;
        uint64_t mFlags;
        bool mHostStateLoad; // applied while the host state is loaded
        bool mPresetLoad;    // applied by an ordinary preset load
        bool mKeptInData;    // kept when current values are taken as preset data
        bool mMidiAssignable;
    };
    const Case cases[] = {
        { "state and presets", 0x10003, true, true, true, true },
        { "state only, MIDI-assignable", 0x10001, true, false, false, true },
        { "state only, reset on load", 0x10101, true, true, false, true },
        { "presets only", 0x2, false, true, true, false },
        { "nothing", 0x0, false, false, false, false },
        { "reset on load only", 0x100, true, true, false, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        EXPECT_EQ(S::ForHostStateLoad().SelectsForApplying(c.mFlags), c.mHostStateLoad);
        EXPECT_EQ(S::ForPresetLoad().SelectsForApplying(c.mFlags), c.mPresetLoad);
        EXPECT_EQ(S::ForApplyThroughController().SelectsForApplying(c.mFlags), c.mPresetLoad);
        EXPECT_EQ(S::ForTakingValues().KeepsInPresetData(c.mFlags), c.mKeptInData);
        EXPECT_EQ(S::ForMidiAssignable().SelectsForListing(c.mFlags), c.mMidiAssignable);
    }
    EXPECT_EQ(S::ForHostStateLoad().GetOrigin(), 1);
    EXPECT_EQ(S::ForPresetLoad().GetOrigin(), 4);
    EXPECT_EQ(S::ForTakingValues().GetOrigin(), 4);
    EXPECT_EQ(S::ForApplyThroughController().GetOrigin(), 2);
    EXPECT_EQ(S::ForMidiAssignable().GetOrigin(), 2);
}

TEST(PresetParamSelection, EmptyMaskAndIgnoredBits)
{
    const PresetParamSelection empty;
    EXPECT_EQ(empty.GetOrigin(), 4);
    for (uint64_t flags : { uint64_t { 0 }, uint64_t { 0x10003 }, uint64_t { 0x100 } })
    {
        EXPECT_TRUE(empty.SelectsForListing(flags));
        EXPECT_TRUE(empty.KeepsInPresetData(flags));
        EXPECT_FALSE(empty.SelectsForApplying(flags));
    }
    // Bits above 18 are not part of a mask.
    const PresetParamSelection high(0x80000 | ParamFlags::kSavedInPreset, 4);
    EXPECT_EQ(high.GetMask(), ParamFlags::kSavedInPreset);
    EXPECT_TRUE(high.SelectsForApplying(ParamFlags::kSavedInPreset));
    EXPECT_TRUE(PresetParamSelection(0x80000, 4).SelectsForListing(0));
}

} // namespace
} // namespace Halvorn::WrapperLib
