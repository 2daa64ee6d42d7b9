#include "PartParamTables.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace Halvorn::WrapperLib
{
namespace
{

using Tables = PartParamTables;

bool AllMissing(const Tables::PartTables& part)
{
    const auto missing = [](int32_t id) { return id == Tables::kNoParam; };
    return std::all_of(part.mFirstList.begin(), part.mFirstList.end(), missing) &&
           std::all_of(part.mSecondList.begin(), part.mSecondList.end(), missing) &&
           std::all_of(part.mInternalList.begin(), part.mInternalList.end(), missing);
}

TEST(PartParamTables, StartEmptyAndSwapOnePartBetweenTheSets)
{
    Tables tables;
    for (int set = 0; set < 2; ++set)
    {
        EXPECT_EQ(tables.GetSet(set).mSetNumber, set);
        for (uint32_t part = 0; part < Tables::kParts; ++part)
        {
            ASSERT_NE(tables.GetPart(set, part), nullptr);
            EXPECT_TRUE(AllMissing(*tables.GetPart(set, part)));
            EXPECT_EQ(tables.GetPart(set, part)->mPairGroups[13][16].mActive, 0u);
        }
    }
    EXPECT_EQ(tables.GetPart(0, 3), nullptr);

    // The shadow set of part 1 is filled by a load, then becomes the live one.
    tables.GetPart(1, 1)->mFirstList[68] = 1000068;
    tables.GetPart(1, 1)->mSecondList[0] = 1000100;
    tables.GetPart(1, 1)->mInternalList[24] = static_cast<int32_t>(0x80000000u | 1000024u);
    tables.GetPart(1, 1)->mPairGroups[13][16] = { 1000007, 1 };
    tables.GetPart(0, 1)->mFirstList[68] = 1000001;
    tables.GetPart(0, 2)->mFirstList[0] = 2000001;

    tables.SwapPartParamTables(1, false);
    EXPECT_EQ(tables.GetPart(0, 1)->mFirstList[68], 1000001);

    tables.SwapPartParamTables(1, true);
    EXPECT_EQ(tables.GetPart(0, 1)->mFirstList[68], 1000068);
    EXPECT_EQ(tables.GetPart(0, 1)->mSecondList[0], 1000100);
    EXPECT_EQ(tables.GetPart(0, 1)->mInternalList[24], static_cast<int32_t>(0x80000000u | 1000024u));
    EXPECT_EQ(tables.GetPart(0, 1)->mPairGroups[13][16].mId, 1000007u);
    EXPECT_EQ(tables.GetPart(1, 1)->mFirstList[68], 1000001);
    EXPECT_EQ(tables.GetPart(0, 2)->mFirstList[0], 2000001) << "other parts stay";
    EXPECT_EQ(tables.GetSet(0).mSetNumber, 0) << "sets keep their numbers";
    EXPECT_EQ(tables.GetSet(1).mSetNumber, 1);

    // Parts beyond the tables are ignored.
    tables.SwapPartParamTables(3, true);
    tables.SwapPartParamTables(-1, true);
    EXPECT_EQ(tables.GetPart(0, 1)->mFirstList[68], 1000068);
}

TEST(PartParamTables, PairGroupQueriesFollowTheIdsPartAndTheLoadMode)
{
    Tables tables;
    constexpr uint32_t kInternal = 0x80000000u;
    tables.GetPart(0, 1)->mPairGroups[0][0] = { 1000005, 1 };
    tables.GetPart(0, 1)->mPairGroups[3][9] = { 1000006, 0 }; // inactive
    tables.GetPart(0, 2)->mPairGroups[13][16] = { kInternal | 2000003u, 7 };
    tables.GetPart(1, 0)->mPairGroups[5][5] = { 42, 1 };

    struct Case
    {
        uint32_t mId;
        int mLoadMode;
        bool mExpected;
    };
    const Case cases[] = {
        { 1000005, 0, true },      { 1000005, 1, false }, // set 1 has no such pair
        { 1000006, 0, false },     { kInternal | 2000003u, 0, true },
        { 2000003, 0, false },     { 42, 1, true },
        { 42, 0, false },          { 42, 2, false }, // only mode 1 reads set 1
        { 4000000, 0, false },     { kInternal | 3999999u, 0, false },
        { 0xFFFFFFFFu, 0, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(tables.IsIdInPartPairGroups(c.mId, c.mLoadMode), c.mExpected) << c.mId << " mode " << c.mLoadMode;
}

} // namespace
} // namespace Halvorn::WrapperLib
