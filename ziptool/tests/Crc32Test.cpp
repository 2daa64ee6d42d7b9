#include "Crc32.h"

#include <gtest/gtest.h>

#include <string>

using namespace Halvorn;

TEST(Crc32Test, KnownValues)
{
    struct Case
    {
        std::string data;
        uint32_t crc;
    };
    const Case cases[] = {
        { "", 0x00000000u },
        { "123456789", 0xCBF43926u },
        { "hello", 0x3610A686u },
        { std::string("\0\0\0\0", 4), 0x2144DF1Cu },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeCrc32(c.data.data(), c.data.size()), c.crc) << c.data;
}

TEST(Crc32Test, ContinuesOverPieces)
{
    const std::string text = "The checksum of a text read in pieces equals the checksum of the whole.";
    const uint32_t whole = ComputeCrc32(text.data(), text.size());
    for (size_t cut = 0; cut <= text.size(); ++cut)
    {
        const uint32_t first = ComputeCrc32(text.data(), cut);
        EXPECT_EQ(ComputeCrc32(text.data() + cut, text.size() - cut, first), whole) << cut;
    }
}
