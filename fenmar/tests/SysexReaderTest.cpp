// The classic voice-file reader: raw files, the SysEx message scan, its limits and its bad cases,
// against files made by the tests' own generator.

#include "SysexBankGenerator.h"

#include "LogRecorder.h"
#include "LogTestSupport.h"
#include "TestFolders.h"
#include "preset/FenmarPresetConvertor.h"
#include "preset/SysexVoiceScanner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <streambuf>

namespace Halvorn::Fenmar
{
namespace
{
using namespace Testing;

/** Voices expected at the start of the buffer after a load, in order. */
using VoiceList = std::vector<ClassicVoice>;

VoiceList Join(std::initializer_list<VoiceList> lists)
{
    VoiceList voices;
    for (const VoiceList& list : lists)
        voices.insert(voices.end(), list.begin(), list.end());
    return voices;
}

Bytes WithByte(Bytes bytes, size_t at, uint8_t value)
{
    bytes.at(at) = value;
    return bytes;
}

Bytes Cut(Bytes bytes, size_t size)
{
    bytes.resize(size);
    return bytes;
}

/** Compares the packed voices the converter holds with what the generator packed. */
void ExpectVoices(Ostrand::FenmarPresetConvertor& convertor, const VoiceList& voices, const std::string& label)
{
    ASSERT_EQ(convertor.GetNbPresets(), voices.size()) << label;
    for (size_t i = 0; i < voices.size(); ++i)
    {
        const Bytes expected = PackVoice(voices[i]);
        const uint8_t* held = convertor.GetVoiceBuffer().data() + 128 * i;
        ASSERT_EQ(std::memcmp(held, expected.data(), 128), 0) << label << ": voice " << i;
        ASSERT_EQ(convertor.GetPresetName(uint32_t(i)), PlainName(voices[i])) << label << ": voice " << i;
    }
}

class SysexReaderTest : public ::testing::Test
{
protected:
    std::string WriteFile(const std::string& name, const Bytes& bytes)
    {
        const std::string path = mFolder + "/" + name;
        WriteBinaryFile(path, bytes);
        return path;
    }

    Halvorn::Testing::FreshLogger mFresh;
    std::string mFolder = Halvorn::Testing::MakeTempFolder("sysex");
};

TEST_F(SysexReaderTest, EveryFileShapeGivesItsVoicesInFileOrder)
{
    const VoiceList a = RandomVoices(1), b = RandomVoices(2);
    std::vector<VoiceList> banks;
    for (uint32_t seed = 10; seed < 19; ++seed)
        banks.push_back(RandomVoices(seed));
    const ClassicVoice single = RandomVoices(3, 1)[0];
    const Bytes bankA = BankMessage(a), bankB = BankMessage(b);
    const Bytes singleMessage = SingleVoiceMessage(single);
    ASSERT_EQ(bankA.size(), 4104u);
    ASSERT_EQ(singleMessage.size(), 163u);

    Bytes nineBanks;
    for (size_t i = 0; i < banks.size(); ++i)
        nineBanks = Concat({ nineBanks, Junk(7 + i, uint32_t(i)), BankMessage(banks[i], uint8_t(i)) });
    const VoiceList eightBanks =
        Join({ banks[0], banks[1], banks[2], banks[3], banks[4], banks[5], banks[6], banks[7] });

    struct Case
    {
        const char* mLabel;
        Bytes mFile;
        bool mResult;
        VoiceList mVoices;
    };
    const std::vector<Case> cases = {
        { "raw 4096 packed voices", RawBank(a), true, a },
        { "raw 4960 single voices", RawSingles(b), true, b },
        { "raw 155 single voice", SingleVoiceData(single), true, { single } },
        { "bank message", bankA, true, a },
        { "bank message on channel 16", BankMessage(a, 15), true, a },
        { "single-voice message", singleMessage, true, { single } },
        { "junk around a bank", Concat({ Junk(100, 1), bankA, Junk(33, 2) }), true, a },
        { "two banks with junk between", Concat({ bankA, Junk(57, 3), bankB }), true, Join({ a, b }) },
        { "eight banks", Cut(nineBanks, nineBanks.size() - 4104 - 15), true, eightBanks },
        { "nine banks: the ninth is not read", nineBanks, true, eightBanks },
        { "bank then single: the single alone", Concat({ bankA, Junk(5, 4), singleMessage }), true, { single } },
        { "single then bank: the single alone", Concat({ singleMessage, bankA }), true, { single } },
        { "a 4960-byte file holding a bank message", Concat({ bankA, Junk(4960 - 4104, 5) }), true, a },
        { "wrong checksum accepted", WithByte(bankA, 4102, uint8_t(bankA[4102] ^ 0x55)), true, a },
        { "bank without F7 dropped, next bank read", Concat({ WithByte(bankA, 4103, 0x00), bankB }), true, b },
        { "bank, then a single without F7: the bank stays whole", Concat({ bankA, WithByte(singleMessage, 162, 0x7F) }),
          true, a },
        { "bank, then a truncated bank", Concat({ bankA, Cut(bankB, 2000) }), true, a },
        { "bank without F7", WithByte(bankA, 4103, 0x00), false, {} },
        { "single without F7", WithByte(singleMessage, 162, 0xF0), false, {} },
        { "sub-status 1", WithByte(bankA, 2, 0x10), false, {} },
        { "other manufacturer", WithByte(bankA, 1, 0x41), false, {} },
        { "format byte 05", WithByte(bankA, 3, 0x05), false, {} },
        { "bank format with a single's count", WithByte(WithByte(bankA, 4, 0x01), 5, 0x1B), false, {} },
        { "single format with a bank's count", WithByte(bankA, 3, 0x00), false, {} },
        { "bank count one short", WithByte(WithByte(bankA, 4, 0x1F), 5, 0x7F), false, {} },
        { "truncated bank", Cut(bankA, 4000), false, {} },
        { "truncated before the checksum", Cut(bankA, 4102), false, {} },
        { "header only", Cut(bankA, 6), false, {} },
        { "155 bytes with a byte of 80 or above", WithByte(SingleVoiceData(single), 20, 0x80), false, {} },
        { "4096 bytes with a byte of 80 or above", WithByte(RawBank(a), 4095, 0xFF), false, {} },
        { "junk only", Junk(3000, 6), false, {} },
        { "empty file", {}, false, {} },
    };
    for (const Case& c : cases)
    {
        Ostrand::FenmarPresetConvertor convertor;
        const std::string path = WriteFile("case.syx", c.mFile);
        EXPECT_EQ(convertor.Load(path), c.mResult) << c.mLabel;
        ExpectVoices(convertor, c.mVoices, c.mLabel);
    }
}

TEST_F(SysexReaderTest, FilesOfOneMebibyteOrMoreAreRefusedUnread)
{
    const VoiceList a = RandomVoices(21);
    const Bytes bank = BankMessage(a);
    struct Case
    {
        size_t mSize;
        bool mResult;
    };
    for (const Case& c : { Case { 1048575, true }, Case { 1048576, false }, Case { 1048576 + 4104, false } })
    {
        Ostrand::FenmarPresetConvertor convertor;
        Bytes file = Concat({ bank, Bytes(c.mSize - bank.size(), 0x00) });
        EXPECT_EQ(convertor.Load(WriteFile("big.syx", file)), c.mResult) << c.mSize;
        EXPECT_EQ(convertor.GetNbPresets(), c.mResult ? 32u : 0u) << c.mSize;
    }
}

TEST_F(SysexReaderTest, AFailedLoadForgetsTheVoicesOfTheLoadBefore)
{
    Ostrand::FenmarPresetConvertor convertor;
    ASSERT_TRUE(convertor.Load(WriteFile("good.syx", BankMessage(RandomVoices(31)))));
    ASSERT_EQ(convertor.GetNbPresets(), 32u);
    const std::string failures[] = {
        WriteFile("junk.syx", Junk(500, 7)),
        mFolder + "/missing.syx",
        mFolder, // a folder
        WriteFile("empty.syx", {}),
    };
    for (const std::string& path : failures)
    {
        ASSERT_TRUE(convertor.Load(mFolder + "/good.syx"));
        EXPECT_FALSE(convertor.Load(path)) << path;
        EXPECT_EQ(convertor.GetNbPresets(), 0u) << path;
    }
}

TEST_F(SysexReaderTest, AWrongChecksumIsAcceptedWithAWarningNamingTheFileAndTheMessage)
{
    const Bytes bankA = BankMessage(RandomVoices(41));
    const Bytes bankB = BankMessage(RandomVoices(42));
    const Bytes single = SingleVoiceMessage(RandomVoices(43, 1)[0]);
    const Bytes badSingle = WithByte(single, 161, uint8_t((single[161] + 1) & 0x7F));
    const std::string good = WriteFile("good banks.syx", Concat({ bankA, bankB, single }));
    const std::string bad =
        WriteFile("bad \"sums\".syx", Concat({ bankA, Junk(10, 8), WithByte(bankB, 4102, uint8_t(bankB[4102] ^ 1)) }));
    const std::string badSingleFile = WriteFile("bad single.syx", Concat({ Junk(3, 9), badSingle }));

    Halvorn::Testing::LogRecorder log("preset");
    Ostrand::FenmarPresetConvertor convertor;
    EXPECT_TRUE(convertor.Load(good));
    EXPECT_TRUE(log.At("warning").empty()) << "correct checksums pass silently";

    EXPECT_TRUE(convertor.Load(bad));
    EXPECT_EQ(convertor.GetNbPresets(), 64u);
    auto warnings = log.At("warning");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("Wrong checksum in the bank message at byte 4114 of \"" + mFolder +
                               "/bad &\"sums&\".syx\"; its voices are kept"),
              std::string::npos)
        << warnings[0];

    log.Clear();
    EXPECT_TRUE(convertor.Load(badSingleFile));
    EXPECT_EQ(convertor.GetNbPresets(), 1u);
    warnings = log.At("warning");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("single-voice message at byte 3 of"), std::string::npos) << warnings[0];
}

TEST_F(SysexReaderTest, FilesWithoutVoicesAreLoggedAsErrors)
{
    Halvorn::Testing::LogRecorder log("preset");
    Ostrand::FenmarPresetConvertor convertor;
    const std::string junk = WriteFile("junk.syx", Junk(300, 11));
    const std::string big = WriteFile("big.syx", Bytes(1048576, 0));
    struct Case
    {
        std::string mPath;
        std::string mMessage;
    };
    const Case cases[] = {
        { junk, "No voice found in the SysEx file \"" + junk + "\"" },
        { big, "SysEx file of 1 MiB or more refused: \"" + big + "\"" },
        { mFolder + "/missing.syx", "Could not open the SysEx file \"" + mFolder + "/missing.syx\"" },
    };
    for (const Case& c : cases)
    {
        log.Clear();
        EXPECT_FALSE(convertor.Load(c.mPath));
        const auto errors = log.At("error");
        ASSERT_EQ(errors.size(), 1u) << c.mPath;
        EXPECT_NE(errors[0].find(c.mMessage), std::string::npos) << errors[0];
    }
}

/** Serves `bytes`, then fails (throws inside the stream) once `failAt` bytes have been read. */
class FailingBuffer : public std::streambuf
{
public:
    FailingBuffer(Bytes bytes, size_t failAt) : mBytes(std::move(bytes)), mFailAt(failAt) {}

protected:
    int_type underflow() override
    {
        if (mPosition >= mFailAt)
            throw std::ios_base::failure("simulated read error");
        if (mPosition >= mBytes.size())
            return traits_type::eof();
        // Hand out one byte at a time so the failure lands exactly at mFailAt.
        mCurrent = char(mBytes[mPosition]);
        setg(&mCurrent, &mCurrent, &mCurrent + 1);
        ++mPosition;
        return traits_type::to_int_type(mCurrent);
    }

    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode) override
    {
        const off_type base = direction == std::ios_base::beg   ? 0
                              : direction == std::ios_base::end ? off_type(mBytes.size())
                                                                : off_type(mPosition) - (egptr() - gptr());
        return seekpos(pos_type(base + offset), std::ios_base::in);
    }

    pos_type seekpos(pos_type position, std::ios_base::openmode) override
    {
        if (off_type(position) < 0 || size_t(off_type(position)) > mBytes.size())
            return pos_type(off_type(-1));
        mPosition = size_t(off_type(position));
        setg(nullptr, nullptr, nullptr);
        return position;
    }

private:
    Bytes mBytes;
    size_t mFailAt;
    size_t mPosition = 0;
    char mCurrent = 0;
};

TEST_F(SysexReaderTest, AReadErrorMidwayKeepsTheVoicesReadBeforeIt)
{
    const VoiceList a = RandomVoices(51), b = RandomVoices(52);
    const Bytes file = Concat({ BankMessage(a), BankMessage(b) });
    struct Case
    {
        size_t mFailAt;
        bool mResult;
        VoiceList mVoices;
        const char* mLevel;
        const char* mMessage;
    };
    const Case cases[] = {
        { 4104 + 3000, true, a, "warning", "; the voices read before it are kept" },
        { 4104 + 4104 + 1, true, Join({ a, b }), nullptr, nullptr }, // the stream ends first
        { 2000, false, {}, "error", " before any voice" },
        { 0, false, {}, "error", " before any voice" },
    };
    for (const Case& c : cases)
    {
        Halvorn::Testing::LogRecorder log("preset");
        FailingBuffer buffer(file, c.mFailAt);
        std::istream in(&buffer);
        Ostrand::FenmarPresetConvertor convertor;
        EXPECT_EQ(convertor.LoadFromStream(in, "stream.syx"), c.mResult) << c.mFailAt;
        ExpectVoices(convertor, c.mVoices, "fail at " + std::to_string(c.mFailAt));
        if (c.mLevel == nullptr)
        {
            EXPECT_EQ(log.Count(), 0u) << c.mFailAt;
            continue;
        }
        const auto lines = log.At(c.mLevel);
        ASSERT_EQ(lines.size(), 1u) << c.mFailAt;
        EXPECT_NE(lines[0].find("Read error in the SysEx file \"stream.syx\"" + std::string(c.mMessage)),
                  std::string::npos)
            << lines[0];
    }
}

TEST_F(SysexReaderTest, AStreamIsReadFromItsStartWhateverItsPosition)
{
    const VoiceList a = RandomVoices(61);
    const Bytes bank = BankMessage(a);
    std::istringstream in(std::string(bank.begin(), bank.end()));
    in.seekg(100);
    Ostrand::FenmarPresetConvertor convertor;
    EXPECT_TRUE(convertor.LoadFromStream(in, "memory"));
    ExpectVoices(convertor, a, "from memory");
}

} // namespace
} // namespace Halvorn::Fenmar
