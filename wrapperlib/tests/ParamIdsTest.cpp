#include "Params/ParamIds.h"

#include <gtest/gtest.h>

namespace Halvorn::WrapperLib
{
namespace
{

TEST(ParamIds, SlotKindAndIndexMakeAnIdAndBack)
{
    struct Case
    {
        uint32_t mSlot;
        bool mInternal;
        uint32_t mIndex;
        uint32_t mId;
    };
    const Case cases[] = {
        { 0, false, 0, 0 },
        { 0, false, 2173, 2173 },
        { 0, true, 0, 0x80000000u },
        { 0, true, 62, 0x80000000u | 62 },
        { 1, false, 17, 1000017 },
        { 1, true, 0, 0x80000000u | 1000000 },
        { 2, true, 0, 0x80000000u | 2000000 },
        { 2, true, 5, 0x80000000u | 2000005 },
        { 2, false, 999999, 2999999 },
        { 3, false, 1, 3000001 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "slot " << c.mSlot << " internal " << c.mInternal << " index " << c.mIndex);
        const uint32_t local = ParamIds::MakeLocalId(c.mIndex, c.mInternal);
        const uint32_t id = ParamIds::MakeGlobalId(c.mSlot, local);
        EXPECT_EQ(id, c.mId);
        EXPECT_EQ(ParamIds::GetSlot(id), c.mSlot);
        EXPECT_EQ(ParamIds::IsInternal(id), c.mInternal);
        EXPECT_EQ(ParamIds::GetLocalId(id), local);
        EXPECT_EQ(ParamIds::GetIndex(id), c.mIndex);
    }
}

TEST(ParamIds, SlotQualifiedNames)
{
    EXPECT_EQ(ParamIds::GetSlotParamName(0, "Op 1 Level"), "Op 1 Level");
    EXPECT_EQ(ParamIds::GetSlotParamName(1, "Op 1 Level"), "_Slot1_Op 1 Level");
    EXPECT_EQ(ParamIds::GetSlotParamName(12, "x"), "_Slot12_x");
    EXPECT_EQ(ParamIds::GetSlotPrefix(0), "");
    EXPECT_EQ(ParamIds::GetSlotPrefix(2), "_Slot2_");
}

} // namespace
} // namespace Halvorn::WrapperLib
