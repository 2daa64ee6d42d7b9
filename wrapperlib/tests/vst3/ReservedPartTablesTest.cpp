#include "ReservedParamIdTables.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace Halvorn::WrapperLib
{
namespace
{

using Tables = ReservedParamIdTables;

bool AllMissing(const Tables& tables, uint32_t part)
{
    const auto missing = [](int32_t id) { return id == -1; };
    return std::all_of(tables.mFirst[part].begin(), tables.mFirst[part].end(), missing) &&
           std::all_of(tables.mSecond[part].begin(), tables.mSecond[part].end(), missing) &&
           std::all_of(tables.mThird[part].begin(), tables.mThird[part].end(), missing);
}

TEST(ReservedPartTables, StartEmptyAndSwapOnePartBetweenMainAndShadow)
{
    Tables main;
    Tables shadow;
    for (uint32_t part = 0; part < Tables::kSlotCount; ++part)
    {
        EXPECT_TRUE(AllMissing(main, part));
        EXPECT_TRUE(AllMissing(shadow, part));
    }
    EXPECT_FALSE(main.mVst3Controllers[13][16].mFound);

    // The shadow copy of part 1 is filled by a load, then becomes the live one.
    shadow.mFirst[1][68] = 1000068;
    shadow.mSecond[1][0] = 1000100;
    shadow.mThird[1][24] = static_cast<int32_t>(0x80000000u | 1000024u);
    main.mFirst[1][68] = 1000001;
    main.mFirst[2][0] = 2000001;

    Tables::SwapPartParamTables(main, shadow, 1, false);
    EXPECT_EQ(main.mFirst[1][68], 1000001);

    Tables::SwapPartParamTables(main, shadow, 1, true);
    EXPECT_EQ(main.mFirst[1][68], 1000068);
    EXPECT_EQ(main.mSecond[1][0], 1000100);
    EXPECT_EQ(main.mThird[1][24], static_cast<int32_t>(0x80000000u | 1000024u));
    EXPECT_EQ(shadow.mFirst[1][68], 1000001);
    EXPECT_EQ(main.mFirst[2][0], 2000001) << "other parts stay";
    EXPECT_EQ(main.GetFirst(68, 1), 1000068u) << "lookups answer from the swapped tables";

    // Part 0 also carries its controller entries across.
    shadow.mVst3Controllers[13][16] = { 7, true };
    Tables::SwapPartParamTables(main, shadow, 0, true);
    EXPECT_TRUE(main.mVst3Controllers[13][16].mFound);
    EXPECT_FALSE(shadow.mVst3Controllers[13][16].mFound);

    // Parts beyond the tables are ignored.
    Tables::SwapPartParamTables(main, shadow, 3, true);
    Tables::SwapPartParamTables(main, shadow, -1, true);
    EXPECT_EQ(main.mFirst[1][68], 1000068);
}

TEST(ReservedPartTables, PairGroupQueriesAnswerFoundControllerEntriesOfPartZero)
{
    Tables tables;
    constexpr uint32_t kInternal = 0x80000000u;
    tables.mVst3Controllers[0][0] = { 5, true };
    tables.mVst3Controllers[3][9] = { 6, false }; // not found
    tables.mVst3Controllers[13][16] = { static_cast<int32_t>(kInternal | 3u), true };

    struct Case
    {
        uint32_t mId;
        bool mExpected;
    };
    const Case cases[] = {
        { 5, true },        { 6, false },       { kInternal | 3u, true },        { 3, false },
        { 1000005, false }, { 4000000, false }, { kInternal | 3999999u, false }, { 0xFFFFFFFFu, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(tables.IsIdInPartPairGroups(c.mId), c.mExpected) << c.mId;
}

} // namespace
} // namespace Halvorn::WrapperLib
