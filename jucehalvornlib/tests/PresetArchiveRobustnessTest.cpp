// Corrupt, truncated and hostile archives fail cleanly, at once and without large allocations.
#include "AllocationProbe.h"
#include "Preset/PresetArchive.h"
#include "Preset/PresetArchiveException.h"
#include "PresetTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>

using namespace Halvorn::JuceHalvornLib;
using namespace Halvorn::Testing;

namespace
{
/** A stream buffer that cannot seek, like a pipe: the reader cannot know how much is left. */
class UnseekableBuffer : public std::streambuf
{
public:
    explicit UnseekableBuffer(std::string bytes) : mBytes(std::move(bytes))
    {
        setg(mBytes.data(), mBytes.data(), mBytes.data() + mBytes.size());
    }

private:
    std::string mBytes;
};

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

/** The exception text of reading `bytes` (seekable stream), or "" when it was read. */
std::string ReadError(const std::string& bytes)
{
    try
    {
        ReadArchive(bytes);
    }
    catch (const std::exception& error)
    {
        return error.what();
    }
    return {};
}

std::string ReadUnseekableError(const std::string& bytes)
{
    UnseekableBuffer buffer(bytes);
    std::istream in(&buffer);
    try
    {
        PresetData preset;
        LoadPresetDataFromStream(preset, in);
    }
    catch (const std::exception& error)
    {
        return error.what();
    }
    return {};
}

const std::string kSmallPreset = []
{
    PresetData preset;
    preset.id.name = "A";
    preset.parameters["p"] = 0.5f;
    return WriteArchiveOfCopy(preset);
}();
} // namespace

TEST(PresetArchiveRobustness, EveryTruncationFailsCleanly)
{
    const std::string bytes = WriteArchiveOfCopy(MakeRichPreset());
    // Without its final newline the archive is still whole; any shorter prefix is not.
    EXPECT_EQ(ReadError(bytes.substr(0, bytes.size() - 1)), "");
    for (size_t length = 0; length + 1 < bytes.size(); ++length)
    {
        const std::string prefix = bytes.substr(0, length);
        EXPECT_EQ(ReadError(prefix), "input stream error") << "prefix of " << length;
    }
}

TEST(PresetArchiveRobustness, TruncationOfAnUnseekableStreamFailsToo)
{
    const std::string bytes = WriteArchiveOfCopy(MakeRichPreset());
    for (size_t length = 0; length + 1 < bytes.size(); length += 7)
        EXPECT_EQ(ReadUnseekableError(bytes.substr(0, length)), "input stream error") << "prefix of " << length;
    EXPECT_EQ(ReadUnseekableError(bytes), "");
}

TEST(PresetArchiveRobustness, HugeCountsAndLengthsFailWithoutLargeAllocations)
{
    const struct
    {
        const char* what;
        std::string from;
        std::string to;
    } cases[] = {
        { "parameter count", " 0 0 1 0 0 0 1 p", " 0 0 18446744073709551615 0 0 0 1 p" },
        { "parameter count", " 0 0 1 0 0 0 1 p", " 0 0 4000000000 0 0 0 1 p" },
        { "count beyond 64 bits", " 0 0 1 0 0 0 1 p", " 0 0 99999999999999999999999 0 0 0 1 p" },
        { "child count", " 0 0 0 7 0 0 0 0", " 0 0 2000000000 7 0 0 0 0" },
        { "characteristic count", "Unknown 0 0 0 0", "Unknown 0 0 300000000 0" },
        { "product id count", " -1 0 0", " -1 1000000000 0" },
        { "name length", " 1 A", " 9000000000000 A" },
        { "signature length", "22 serialization", "2200000000000 serialization" },
    };
    for (const auto& c : cases)
    {
        const std::string bytes = Replace(kSmallPreset, c.from, c.to);
        {
            AllocationProbe probe;
            EXPECT_EQ(ReadError(bytes), "input stream error") << c.what << ": " << c.to;
            EXPECT_LT(probe.GetLargest(), 1u << 20) << c.what << ": " << c.to;
        }
        {
            AllocationProbe probe;
            EXPECT_EQ(ReadUnseekableError(bytes), "input stream error") << c.what << ": " << c.to;
            EXPECT_LT(probe.GetLargest(), 1u << 20) << c.what << ": " << c.to;
        }
    }
}

TEST(PresetArchiveRobustness, HeaderIsCheckedBeforeAnythingElse)
{
    const struct
    {
        std::string bytes;
        std::string error;
    } cases[] = {
        { "22 serialization::archivX 10 0 7", "invalid signature" },
        { "5 hello 10 0 7", "invalid signature" },
        { Replace(kSmallPreset, "archive 10", "archive 11"), "unsupported version" },
        { Replace(kSmallPreset, "archive 10", "archive 18"), "unsupported version" },
        { Replace(kSmallPreset, "archive 10", "archive 4294967296"), "input stream error" },
        { "", "input stream error" },
        { "   \n ", "input stream error" },
        { "serialization::archive 10", "input stream error" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadError(c.bytes), c.error) << c.bytes;
    // Older library versions are read.
    EXPECT_EQ(ReadError(Replace(kSmallPreset, "archive 10", "archive 9")), "");
}

TEST(PresetArchiveRobustness, TokensThatAreNotNumbersFail)
{
    const struct
    {
        std::string from;
        std::string to;
    } cases[] = {
        { "1 p 0.5", "1 p x.5" },
        { "1 p 0.5", "1 p ." },
        { "1 p 0.5", "1 p 1e" },
        { "1 p 0.5", "1 p nan" },
        { "1 p 0.5", "1 p 1e99" },
        { " -1 0 0", " x 0 0" },
        { " -1 0 0", " 2147483648 0 0" },
        { " 0 7 0 7", " 0 7 2 7" },
        { " 0 7 0 7", " 0 7 -1 7" },
        { "Unknown 0 0 0 0 0 0", "Unknown 0 0 0 0 2 0" }, // a flag that is neither 0 nor 1
        { "Unknown 0 0 0 0 0 0 0  0 0  0 0 0", "Unknown 0 0 0 0 0 0 0  0 0  65536 0 0" }, // reserved byte
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadError(Replace(kSmallPreset, c.from, c.to)), "input stream error") << c.to;
}

TEST(PresetArchiveRobustness, NumbersMayBeSeparatedByAnyWhiteSpaceAndCarryASign)
{
    std::string bytes = Replace(kSmallPreset, " 0 7 0 7", "\n0\t7\r\n0 +7");
    bytes = Replace(bytes, "1 p 0.5", "1 p +5.000000000e-01");
    const PresetData read = ReadArchive(bytes);
    EXPECT_EQ(read.parameters.at("p"), 0.5f);
    EXPECT_EQ(read.id.name, "A");
    // A uint8 is read as a 16-bit number and keeps its low byte.
    const PresetData bytesRead =
        ReadArchive(Replace(kSmallPreset, "Unknown 0 0 0 0 0 0 0  0 0  0 0 0", "Unknown 0 0 0 0 0 0 0  0 0  257 0 0"));
    EXPECT_EQ(bytesRead.id.reservedByte1, 1);
}
