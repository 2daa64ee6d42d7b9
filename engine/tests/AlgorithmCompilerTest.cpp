// The algorithm compiler: the worked example, hand-made matrices and the data-block unpacking.
#include "operators/AlgorithmCompiler.h"

#include <gtest/gtest.h>

using namespace Ostrand::FenmarSynth;

namespace
{
/** Row bit for operator j (1..6). */
constexpr uint8_t Op(int32_t j)
{
    return static_cast<uint8_t>(1u << (j - 1));
}

/** Control bytes listed from operator 6 down to operator 1, as the evaluation runs. */
std::array<uint8_t, 6> FromSixDown(const CompiledAlgorithm& a)
{
    return { a.mControl[5], a.mControl[4], a.mControl[3], a.mControl[2], a.mControl[1], a.mControl[0] };
}
} // namespace

TEST(AlgorithmCompiler, WorkedExampleGivesItsControlBytes)
{
    // Carriers 1 and 3; 2 -> 1, 4 -> 3, 5 -> 4, 6 -> 5, and operator 6 feeds back on itself.
    AlgorithmRows rows {};
    rows[0] = 0b000101;
    rows[1] = Op(2);
    rows[3] = Op(4);
    rows[4] = Op(5);
    rows[5] = Op(6);
    rows[6] = Op(6);
    const CompiledAlgorithm a = AlgorithmCompiler::Compile(rows);
    // Operator 6 gets bit 0 (no input from earlier operators) as well: a literal "k < 6" rule would
    // give 0x14, but nothing runs before operator 6, so the bit changes nothing and the example's
    // 0x15 holds.
    EXPECT_EQ(FromSixDown(a), (std::array<uint8_t, 6> { 0x15, 0x00, 0x00, 0x08, 0x01, 0x08 }));
    EXPECT_EQ(a.mCarrierCountMinusOne, 1);
    EXPECT_EQ(a.mNoFeedback, 0);
}

TEST(AlgorithmCompiler, HandMadeMatricesFollowTheCompileRule)
{
    struct Case
    {
        const char* name;
        AlgorithmRows rows;
        std::array<uint8_t, 6> sixDown;
        uint8_t carriersMinusOne;
        uint8_t noFeedback;
    };
    const Case cases[] = {
        { "three two-operator stacks, 6 feeds back on itself",
          { 0b010101, Op(2), 0, Op(4), 0, Op(6), Op(6), 0 },
          { 0x15, 0x08, 0x01, 0x08, 0x01, 0x08 },
          2,
          0 },
        { "six carriers", { 0b111111, 0, 0, 0, 0, 0, 0, 0 }, { 0x09, 0x09, 0x09, 0x09, 0x09, 0x09 }, 5, 1 },
        { "2 and 3 both modulate carrier 1: summed",
          { 0b000001, Op(2) | Op(3), 0, 0, 0, 0, 0, 0 },
          { 0x01, 0x01, 0x01, 0x21, 0x21, 0x0A },
          0,
          1 },
        { "3 modulates carriers 1 and 2: passed on through the carrier's input",
          { 0b000011, Op(3), Op(3), 0, 0, 0, 0, 0 },
          { 0x01, 0x01, 0x01, 0x01, 0x08, 0x08 },
          1,
          1 },
        { "stack 6 -> 5 -> 4 with 4 feeding back to 6",
          { 0b001000, 0, 0, 0, Op(5), Op(6), Op(4), 0 },
          { 0x05, 0x00, 0x18, 0x01, 0x01, 0x01 },
          0,
          0 },
        { "only the first feedback found is used",
          { 0b000001, Op(2), Op(3), Op(3), 0, 0, Op(6), 0 },
          { 0x15, 0x01, 0x01, 0x01, 0x00, 0x08 },
          0,
          0 },
        { "empty matrix: every operator starts a chain, nothing is heard",
          { 0, 0, 0, 0, 0, 0, 0, 0 },
          { 0x01, 0x01, 0x01, 0x01, 0x01, 0x01 },
          0,
          1 },
    };
    for (const Case& c : cases)
    {
        const CompiledAlgorithm a = AlgorithmCompiler::Compile(c.rows);
        EXPECT_EQ(FromSixDown(a), c.sixDown) << c.name;
        EXPECT_EQ(a.mCarrierCountMinusOne, c.carriersMinusOne) << c.name;
        EXPECT_EQ(a.mNoFeedback, c.noFeedback) << c.name;
    }
}

TEST(AlgorithmCompiler, NothingCompiledMeansAllControlBytesZero)
{
    const CompiledAlgorithm none;
    EXPECT_EQ(none.mControl, (std::array<uint8_t, 6> {}));
    EXPECT_EQ(none.mCarrierCountMinusOne, 0);
}

TEST(AlgorithmCompiler, UnpacksSixBitRowsFromTheLittleEndianBlock)
{
    const AlgorithmRows rows = { 0b000101, Op(2), 0, Op(4), Op(5), Op(6), Op(6), 0 };
    uint64_t value = 0;
    for (int32_t i = 0; i < 8; ++i)
        value |= static_cast<uint64_t>(rows[i]) << (6 * i);
    value |= 0x3FULL << 42; // row 7 bits are ignored
    uint8_t block[6];
    for (int32_t i = 0; i < 6; ++i)
        block[i] = static_cast<uint8_t>(value >> (8 * i));
    EXPECT_EQ(AlgorithmCompiler::Unpack(block), rows);
}
