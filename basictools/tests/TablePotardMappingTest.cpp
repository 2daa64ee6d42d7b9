#include "math/mapping/TablePotardMapping.h"

#include "MappingTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

using namespace Halvorn::MappingTools;
using MappingTestSupport::ThrownMessage;

TEST(TablePotardMappingTest, WorkedValuesOfAThreeValueTable)
{
    const TablePotardMapping table({ 0.0f, 10.0f, 100.0f });
    const struct
    {
        float position;
        float value;
    } maps[] = { { 0.0f, 0.0f }, { 0.25f, 5.0f }, { 0.5f, 10.0f }, { 0.75f, 55.0f }, { 1.0f, 100.0f } };
    for (const auto& m : maps)
        EXPECT_EQ(table.Map(m.position), m.value) << m.position;

    const struct
    {
        float value;
        float position;
    } unmaps[] = { { 55.0f, 0.75f }, { -3.0f, 0.0f },  { 0.0f, 0.0f },
                   { 5.0f, 0.25f },  { 100.0f, 1.0f }, { 250.0f, 1.0f } };
    for (const auto& u : unmaps)
        EXPECT_EQ(table.Unmap(u.value), u.position) << u.value;

    EXPECT_EQ(table.GetMinValue(), 0.0f);
    EXPECT_EQ(table.GetMaxValue(), 100.0f);
    EXPECT_TRUE(table.IsAbsolute());
    EXPECT_EQ(table.GetParam1(), 0.0f);
    EXPECT_EQ(table.GetParam2(), 0.0f);
}

TEST(TablePotardMappingTest, PositionsOutsideTheTravelAreClamped)
{
    const TablePotardMapping table({ 0.0f, 10.0f, 100.0f });
    EXPECT_EQ(table.Map(-0.5f), 0.0f);
    EXPECT_EQ(table.Map(-1e30f), 0.0f);
    EXPECT_EQ(table.Map(1.5f), 100.0f);
    EXPECT_EQ(table.Map(1e30f), 100.0f);
    EXPECT_EQ(table.Map(std::numeric_limits<float>::infinity()), 100.0f);
    EXPECT_EQ(table.Map(std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

TEST(TablePotardMappingTest, OneValueTable)
{
    const TablePotardMapping seven({ 7.0f });
    for (float x : { 0.0f, 0.3f, 1.0f, 2.0f })
        EXPECT_EQ(seven.Map(x), 7.0f);
    EXPECT_EQ(seven.Unmap(3.0f), 0.0f);
    EXPECT_EQ(seven.Unmap(7.0f), 0.0f);
    EXPECT_EQ(seven.Unmap(8.0f), 1.0f);
    EXPECT_EQ(seven.GetMinValue(), 7.0f);
    EXPECT_EQ(seven.GetMaxValue(), 7.0f);
}

TEST(TablePotardMappingTest, UnmapUndoesMapOnAnUnevenTable)
{
    const TablePotardMapping table({ -3.0f, 0.5f, 2.0f, 40.0f, 41.0f, 1000.0f });
    for (int i = 0; i <= 100; ++i)
    {
        const float x = float(i) / 100.0f;
        EXPECT_NEAR(table.Unmap(table.Map(x)), x, 1e-5f) << x;
    }
}

TEST(TablePotardMappingTest, RefusesEmptyAndNonIncreasingLists)
{
    const std::string notIncreasing = "TablePotardMapping: table is not striclty increasing.";
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::vector<float>> refused = {
        { 1.0f, 1.0f, 2.0f }, { 2.0f, 1.0f }, { 0.0f, nan, 2.0f }, { nan }
    };
    for (const std::vector<float>& values : refused)
    {
        EXPECT_THROW(TablePotardMapping { values }, std::invalid_argument);
        EXPECT_EQ(ThrownMessage([&] { TablePotardMapping { values }; }), notIncreasing);
    }
    EXPECT_THROW(TablePotardMapping { std::vector<float>() }, std::invalid_argument);
    EXPECT_EQ(ThrownMessage([] { TablePotardMapping { std::vector<float>() }; }), "TablePotardMapping: empty table.");
}
