#include "EngineParameterTable.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using Halvorn::Processor::ParamInfo;
using Table = Ostrand::FenmarSynth::EngineParameterTable;

// The named block constants must tile the table without gaps; later code indexes with them.
TEST(EngineParameterTableTest, BlockConstantsTileTheTable)
{
    EXPECT_EQ(Table::kLfoFirst + Table::kLfoCount * Table::kLfoSize, Table::kLfo1PmDepth);
    EXPECT_EQ(Table::kOperatorFirst + Table::kOperatorCount * Table::kOperatorSize, Table::kPitchEnvAmount);
    EXPECT_EQ(Table::kPitchEnvelopeFirst + Table::kEnvelopeSize, Table::kModEnvelopeFirst);
    EXPECT_EQ(Table::kModEnvelopeFirst + Table::kModEnvelopeCount * Table::kEnvelopeSize, Table::kModSourceFirst);
    EXPECT_EQ(Table::kModSourceFirst + Table::kModSlotCount, Table::kModDestFirst);
    EXPECT_EQ(Table::kModDestFirst + Table::kModSlotCount, Table::kModAmountFirst);
    EXPECT_EQ(Table::kModAmountFirst + Table::kModAmountCount, Table::kModLevel);
    EXPECT_EQ(Table::kSeqGateFirst + Table::kSeqStepCount, Table::kSeqState);
    EXPECT_EQ(Table::kFxFirst + Table::kFxCount * Table::kFxSize, Table::kFxMix1);
    EXPECT_EQ(Table::kMtsRetuningMode + 1, Table::kValueCount);
    EXPECT_EQ(Table::kOscopeStream + 1, Table::kParameterCount);
}

TEST(EngineParameterTableTest, DataBlockSizesAgreeWithTheDescriptions)
{
    for (uint32_t index = 0; index < Table::kParameterCount + 2; ++index)
    {
        SCOPED_TRACE(index);
        ParamInfo info {};
        info.kind = 1;
        const bool described = Table::Describe(index, info);
        EXPECT_EQ(described, index < Table::kParameterCount);
        EXPECT_EQ(Table::GetDataBlockSize(index), described ? info.dataSize : 0u);
        EXPECT_EQ(info.kind == 0, index >= Table::kValueCount && described);
    }
    const uint32_t expected[][2] = {
        { Table::kAlgMatrix, 6 }, { 1963, 384 }, { 1968, 384 }, { 1969, 24 }, { 1970, 4 }, { 1971, 8 }
    };
    for (const auto& [index, size] : expected)
    {
        EXPECT_EQ(Table::GetDataBlockSize(index), size) << index;
    }
}

} // namespace
