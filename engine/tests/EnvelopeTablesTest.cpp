#include "tables/OutputLevelTable.h"
#include "tables/PitchLevelTable.h"
#include "tables/RateScaleTable.h"
#include "tables/RateTable.h"

#include <gtest/gtest.h>

using namespace Ostrand::FenmarSynth;

TEST(EnvelopeTables, OutputLevelTable)
{
    const uint8_t head[] = { 127, 122, 118, 114, 110, 107, 104, 102, 100, 98, 96, 94, 92, 90, 88, 86, 85, 84,
                             82,  81,  79,  78,  77,  76,  75,  74,  73,  72, 71, 70, 69, 68, 67, 66, 65, 64 };
    for (int32_t i = 0; i < 36; ++i)
        EXPECT_EQ(OutputLevelTable[i], head[i]) << i;
    for (int32_t i = 35; i < 100; ++i)
        EXPECT_EQ(OutputLevelTable[i], 99 - i) << i;
}

TEST(EnvelopeTables, RateScaleTableRowsFollowTheirPatterns)
{
    for (int32_t c = 0; c < 32; ++c)
    {
        EXPECT_EQ(RateScaleTable[0][c], 0);
        EXPECT_EQ(RateScaleTable[1][c], c / 8) << c;
        EXPECT_EQ(RateScaleTable[2][c], c / 4) << c;
        EXPECT_EQ(RateScaleTable[4][c], c / 2) << c;
    }
    // The other rows have no closed rule: they end at 11, 19, 23 and 27.
    EXPECT_EQ(RateScaleTable[3][31], 11);
    EXPECT_EQ(RateScaleTable[5][31], 19);
    EXPECT_EQ(RateScaleTable[6][31], 23);
    EXPECT_EQ(RateScaleTable[7][31], 27);
    EXPECT_EQ(RateScaleTable[7][4], 3);
    EXPECT_EQ(RateScaleTable[5][13], 8);
    // Every row rises by at most one per column.
    for (int32_t r = 1; r < 8; ++r)
    {
        for (int32_t c = 1; c < 32; ++c)
        {
            const int32_t d = RateScaleTable[r][c] - RateScaleTable[r][c - 1];
            EXPECT_TRUE(d == 0 || d == 1) << r << " " << c;
        }
    }
}

TEST(EnvelopeTables, RateScaleColumnFromPitch)
{
    struct Case
    {
        int32_t pitch;
        int32_t column;
    };
    const Case cases[] = {
        { 0, 0 },
        { 16128, 0 },
        { 16129, 0 },
        { 0x3F00 + 1023, 0 },
        { 0x3F00 + 1024, 1 },
        { 0x6000, 8 },
        { 0x3F00 + 31 * 1024, 31 },
        { 0xFFFF, 31 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(RateScaleColumn(c.pitch), c.column) << c.pitch;
}

TEST(EnvelopeTables, RateTableRisesFromOneTo255)
{
    EXPECT_EQ(RateTable[0], 1);
    EXPECT_EQ(RateTable[99], 255);
    for (int32_t i = 1; i < 100; ++i)
        EXPECT_GE(RateTable[i], RateTable[i - 1]) << i;
    EXPECT_EQ(RateTable[50], 41);
    EXPECT_EQ(RateTable[95], 211);
    EXPECT_EQ(RateTable[96], 232);
}

TEST(EnvelopeTables, PitchLevelTable)
{
    const uint8_t head[] = { 0, 12, 24, 33, 43, 52, 60, 67, 72, 76, 79, 82, 85, 87, 89, 91, 93, 95, 96, 97 };
    const uint8_t tail[] = { 166, 168, 171, 174, 177, 181, 186, 193, 201, 210, 220, 231, 243, 255 };
    for (int32_t i = 0; i < 20; ++i)
        EXPECT_EQ(PitchLevelTable[i], head[i]) << i;
    for (int32_t i = 20; i <= 85; ++i)
        EXPECT_EQ(PitchLevelTable[i], 78 + i) << i; // 98 at 20, one per index, 163 at 85
    for (int32_t i = 86; i < 100; ++i)
        EXPECT_EQ(PitchLevelTable[i], tail[i - 86]) << i;
    EXPECT_EQ(PitchLevelTable[50], 128); // the centre
}
