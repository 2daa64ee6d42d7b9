// The VST2 chunk: two little-endian 64-bit sizes, then the two states; damaged chunks refused.
#include "Vst2ChunkFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace Halvorn::WrapperLib::Vst2
{
namespace
{

std::string Word(int64_t value)
{
    std::string bytes;
    for (int i = 0; i < 8; ++i)
        bytes.push_back(static_cast<char>((static_cast<uint64_t>(value) >> (8 * i)) & 0xFF));
    return bytes;
}

TEST(Vst2ChunkFormat, WritesBothSizesLittleEndianThenBothStates)
{
    const std::string component(300, 'c');
    const std::string chunk = BuildChunk(component, "ctrl");
    ASSERT_EQ(chunk.size(), 16u + 300u + 4u);
    // 300 = 0x012C: low byte first.
    EXPECT_EQ(chunk.substr(0, 8), std::string("\x2C\x01\0\0\0\0\0\0", 8));
    EXPECT_EQ(chunk.substr(8, 8), std::string("\x04\0\0\0\0\0\0\0", 8));
    EXPECT_EQ(chunk.substr(16, 300), component);
    EXPECT_EQ(chunk.substr(316), "ctrl");

    const auto states = SplitChunk(chunk.data(), chunk.size());
    ASSERT_TRUE(states);
    EXPECT_EQ(states->component, component);
    EXPECT_EQ(states->controller, "ctrl");
}

TEST(Vst2ChunkFormat, EmptyStatesAndTrailingBytesAreAccepted)
{
    const std::string empty = BuildChunk("", "");
    const auto none = SplitChunk(empty.data(), empty.size());
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->component.empty());
    EXPECT_TRUE(none->controller.empty());

    const std::string padded = BuildChunk("ab", "cd") + "pad";
    const auto states = SplitChunk(padded.data(), padded.size());
    ASSERT_TRUE(states);
    EXPECT_EQ(states->component, "ab");
    EXPECT_EQ(states->controller, "cd");
}

TEST(Vst2ChunkFormat, RefusesTruncatedOrCorruptChunks)
{
    const std::string whole = BuildChunk("component", "controller");
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        { "nothing", "" },
        { "half a size word", whole.substr(0, 4) },
        { "one size word", whole.substr(0, 8) },
        { "the last byte missing", whole.substr(0, whole.size() - 1) },
        { "the controller state missing", whole.substr(0, 16 + 9) },
        { "negative component size", Word(-1) + Word(0) + "x" },
        { "negative controller size", Word(0) + Word(-5) + "x" },
        { "component size beyond the chunk", Word(100) + Word(0) + std::string(50, 'x') },
        { "sizes whose sum overflows", Word(INT64_MAX) + Word(INT64_MAX) + "xy" },
        { "controller size beyond the rest", Word(2) + Word(INT64_MAX) + "xyz" },
    };
    for (const Case& c : cases)
        EXPECT_FALSE(SplitChunk(c.bytes.data(), c.bytes.size())) << c.what;
    EXPECT_FALSE(SplitChunk(nullptr, 64));
}

} // namespace
} // namespace Halvorn::WrapperLib::Vst2
