#include "math/mapping/MappingHolder.h"
#include "math/mapping/PotardMappingUtils.h"
#include "math/mapping/TablePotardMapping.h"

#include "MappingTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

using namespace Halvorn::MappingTools;
using MappingTestSupport::NearMap;

namespace
{
// Every kind, through the tags the XML files use, with parameters that exercise both branches.
const char* const kTags[] = {
    "linear",
    "reverse",
    "X(2.7)",
    "X(0.3)",
    "InvX(3)",
    "Exp(3)",
    "Exp(-5)",
    "PotA",
    "BipolarExp(2)",
    "BipolarX(3)",
    "BipolarVariableCenterInvPow(2,0.25)",
    "BipolarVariableCenterInvPow(0.5,0.7)",
    "EnveloppeTime",
    "MixerTime",
    "VuMeter",
    "Harmonic(4)",
    "PiecewiseLinear(0.2)",
    "Inverse(0.1,10)",
    "StToFreq(440,13)",
};

/** Positions over the travel and its ends, in an order where neighbours take different branches. */
std::array<float, 9> Positions(uint32_t seed)
{
    std::array<float, 9> base = { 0.0f, 0.5f, 1.0f, 0.13f, 0.87f, 0.25f, 0.499f, 0.501f, 0.7071f };
    std::array<float, 9> out {};
    for (size_t i = 0; i < base.size(); ++i)
        out[i] = base[(i + seed) % base.size()];
    return out;
}

/**
 * MapBlock over `count` values starting `offset` floats into a buffer, against Map per value; the
 * guard values around the block must stay as they were.
 */
void CheckBlock(const IPotardMapping& mapping, const std::string& name, uint32_t count, uint32_t offset)
{
    constexpr float kGuard = -12345.0f;
    alignas(16) std::array<float, 20> buffer;
    buffer.fill(kGuard);
    const std::array<float, 9> positions = Positions(count + offset);
    for (uint32_t i = 0; i < count; ++i)
        buffer[offset + i] = positions[i];

    mapping.MapBlock(buffer.data() + offset, count);

    for (uint32_t i = 0; i < buffer.size(); ++i)
    {
        if (i >= offset && i < offset + count)
            EXPECT_TRUE(NearMap(buffer[i], mapping.Map(positions[i - offset])))
                << name << " count " << count << " offset " << offset << " element " << i - offset;
        else
            EXPECT_EQ(buffer[i], kGuard) << name << " count " << count << " offset " << offset << " wrote at " << i;
    }
}
} // namespace

TEST(MapBlockTest, EveryKindMapsEveryElementForEveryLengthAndAlignment)
{
    for (const char* tag : kTags)
    {
        const MappingHolder holder = PotardMappingUtils::CreateMapping(tag, -1, 0.0f, 1.0f);
        for (uint32_t count = 0; count <= 9; ++count)
            for (uint32_t offset = 0; offset < 4; ++offset)
                CheckBlock(holder.GetMapping(), tag, count, offset);
    }

    const TablePotardMapping table({ -3.0f, 0.5f, 2.0f, 40.0f, 41.0f, 1000.0f });
    const TablePotardMapping single({ 7.0f });
    for (uint32_t count = 0; count <= 9; ++count)
        for (uint32_t offset = 0; offset < 4; ++offset)
        {
            CheckBlock(table, "table", count, offset);
            CheckBlock(single, "one-value table", count, offset);
        }
}

TEST(MapBlockTest, VectorisedKindsAgreeWithMapDensely)
{
    // The vector exp/log against the C library over the whole travel, not only the sample positions.
    const char* const vectorised[] = { "X(2.7)",        "X(0.3)",
                                       "InvX(3)",       "Exp(3)",
                                       "Exp(-5)",       "PotA",
                                       "BipolarExp(2)", "BipolarVariableCenterInvPow(2,0.25)",
                                       "Harmonic(4)",   "Harmonic(16)" };
    std::vector<float> positions(4097);
    for (size_t i = 0; i < positions.size(); ++i)
        positions[i] = float(i) / 4096.0f;
    for (const char* tag : vectorised)
    {
        const MappingHolder holder = PotardMappingUtils::CreateMapping(tag, -1, 0.0f, 1.0f);
        std::vector<float> block = positions;
        holder.GetMapping().MapBlock(block.data(), uint32_t(block.size()));
        for (size_t i = 0; i < block.size(); ++i)
            ASSERT_TRUE(NearMap(block[i], holder.GetMapping().Map(positions[i]))) << tag << " at " << positions[i];
    }
}

TEST(MapBlockTest, TableBlockClampsPositionsOutsideTheTravel)
{
    const TablePotardMapping table({ 0.0f, 10.0f, 100.0f });
    std::array<float, 9> values = { -1.0f, 2.0f, 0.75f, 1e30f, -1e30f, 0.25f, 1.0f, 0.0f, 3.0f };
    const std::array<float, 9> expected = { 0.0f, 100.0f, 55.0f, 100.0f, 0.0f, 5.0f, 100.0f, 0.0f, 100.0f };
    table.MapBlock(values.data(), uint32_t(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(values[i], expected[i]) << i;
}
