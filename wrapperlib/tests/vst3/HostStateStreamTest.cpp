#include "HostStateStream.h"
#include "LogTestSupport.h"
#include "MidiControllerNames.h"
#include "Preset/PresetArchive.h"
#include "Vst2StateReader.h"
#include "TestMemoryStream.h"
#include "Vst3TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

namespace Halvorn::WrapperLib
{
namespace
{

using JuceHalvornLib::PresetData;
using JuceHalvornLib::PresetDataId;
using Steinberg::IBStream;
using Steinberg::int32;
using Steinberg::int64;
using Steinberg::tresult;
using namespace HostStateStream;
using Halvorn::Testing::MemoryStream;


PresetData Record(const std::string& name)
{
    PresetData record;
    record.id.name = name;
    record.id.packName = "User";
    record.id.instrumentId = 25;
    record.parameters["Op1 Level"] = 0.75f;
    record.parameters["Op2 Ratio"] = 0.125f;
    record.dataParameters["__STATE__RESERVED__MODIFIED"] = "1";
    return record;
}

std::string ArchiveOf(const std::string& name)
{
    PresetData record = Record(name);
    std::ostringstream out;
    JuceHalvornLib::SavePresetDataToStream(out, record);
    return out.str();
}

std::string Word(int32 value)
{
    const auto bits = static_cast<uint32_t>(value);
    return { static_cast<char>(bits >> 24), static_cast<char>(bits >> 16), static_cast<char>(bits >> 8),
             static_cast<char>(bits) };
}

std::string Magic(const char* fourChars)
{
    return std::string(fourChars, 4);
}

std::string LittleEndianWord(uint32_t value)
{
    return { static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
             static_cast<char>(value >> 24) };
}

/** A VST2 bank: `bankMagic` ("FBCh"/"FxBk"), the given format version, and for "FBCh" the chunk. */
std::string Vst2Bank(const char* bankMagic, int32 formatVersion, const std::string& chunk, bool wrapped = true,
                     int32 programCount = 1)
{
    std::string bytes;
    if (wrapped)
        bytes += Magic("VstW") + Word(8) + Word(1) + Word(0);
    bytes += Magic("CcnK") + Word(0) + Magic(bankMagic) + Word(formatVersion) + Word(0x46656E56) + Word(1) +
             Word(programCount);
    if (formatVersion > 0)
        bytes += Word(0) + std::string(124, '\0');
    if (std::string(bankMagic) == "FBCh")
        bytes += Word(static_cast<int32>(chunk.size())) + chunk;
    else
        bytes += std::string(64, '\x11'); // some program bytes, never read
    return bytes;
}

class HostStateStreamTest : public ::testing::Test
{
protected:
    void SetUp() override { CLog::DestroyInstance(); }
    void TearDown() override { CLog::DestroyInstance(); }

    /** ReadHostState with an identity text to copy and an upgrade that counts its calls. */
    tresult Read(IBStream* stream, PresetData& out)
    {
        PresetDataId identity;
        identity.hostStateText = "from controller";
        return ReadHostState(stream, out, identity, [this](PresetData&) { ++mUpgrades; });
    }

    int mUpgrades = 0;
};

TEST_F(HostStateStreamTest, RecordRoundTripsThroughWriteAndRead)
{
    PresetData record = Record("Bell Pad");
    record.id.workingState = { 7, 9 };
    MemoryStream stream;
    ASSERT_TRUE(WriteStateToStream(&stream, record));
    EXPECT_EQ(stream.mWriteCalls, 1);
    EXPECT_EQ(record.id.name, "Bell Pad") << "the caller's record stays as it was";

    stream.mPosition = 0;
    PresetData out;
    ASSERT_EQ(Read(&stream, out), Steinberg::kResultOk);
    EXPECT_EQ(out.id.name, "Bell Pad");
    EXPECT_EQ(out.id.packName, "User");
    EXPECT_EQ(out.parameters, record.parameters);
    EXPECT_EQ(out.dataParameters, record.dataParameters);
    EXPECT_TRUE(out.id.fromHostState);
    EXPECT_EQ(out.id.hostStateText, "from controller");
    EXPECT_EQ(out.id.workingState, (std::array<uint8_t, 2> { 0, 0 }));
    EXPECT_EQ(mUpgrades, 1);
}

TEST_F(HostStateStreamTest, WritesTheGoldenChunkBytes)
{
    PresetData record;
    record.id.name = "STATE";
    record.id.packName = "STATE";
    record.id.instrumentId = 25;
    record.parameters["Volume"] = 0.5f;
    record.dataParameters["__STATE__RESERVED__MODIFIED"] = "0";
    MemoryStream stream;
    ASSERT_TRUE(WriteStateToStream(&stream, record));
    // The archive text as hosts have stored it so far: any change here breaks their saved projects.
    EXPECT_EQ(stream.mBytes, "22 serialization::archive 10 0 7 0 7 5 STATE 5 STATE 25 0  7 Unknown 0 0 0 0 0 0 0  0 0 "
                             " 0 0 0 0 -1 0 0 0  0 0 0 0 0 0 0 7 0 0 0 0 0 0 1 0 0 0 6 Volume 0.5 1 0 0 0 27 "
                             "__STATE__RESERVED__MODIFIED 1 0\n");
}

/** Streams that hold a state somewhere: which archive is read. */
TEST_F(HostStateStreamTest, FindsTheStateWhereverTheHostPutIt)
{
    const std::string first = ArchiveOf("First");
    const std::string second = ArchiveOf("Second");
    struct Case
    {
        const char* what;
        /** Bytes before the stream's position: not part of the state. */
        std::string before;
        std::string bytes;
        const char* expected;
    };
    const std::vector<Case> cases = {
        { "an archive at the position, whatever follows", "", first + second, "First" },
        { "an archive followed by foreign bytes", "", first + "\x01\x02garbage", "First" },
        { "8 leading bytes", "", std::string("\x10\0\0\0\0\0\0\0", 8) + first, "First" },
        { "a 16-byte little-endian prefix and two archives", "",
          LittleEndianWord(static_cast<uint32_t>(first.size())) + LittleEndianWord(0) + LittleEndianWord(2) +
              LittleEndianWord(0) + first + second,
          "Second" },
        { "foreign bytes and three archives", "", "junk" + first + second + ArchiveOf("Third"), "Second" },
        { "an archive before the position", ArchiveOf("Old"), first, "First" },
        { "an archive before the position, foreign bytes after it", ArchiveOf("Old"), "junk" + first, "First" },
        { "VstW + CcnK + FBCh with an archive chunk", "", Vst2Bank("FBCh", 1, first), "First" },
        { "CcnK + FBCh of format version 0", "", Vst2Bank("FBCh", 0, first, false), "First" },
        { "an FBCh chunk with two size words and two archives", "",
          Vst2Bank("FBCh", 1,
                   Word(static_cast<int32>(first.size())) + Word(static_cast<int32>(second.size())) + first + second),
          "Second" },
        { "an FBCh chunk with one archive after foreign bytes", "", Vst2Bank("FBCh", 1, "prefix" + first), "First" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MemoryStream stream(c.before + c.bytes);
        stream.mPosition = static_cast<int64>(c.before.size());
        PresetData out;
        ASSERT_EQ(Read(&stream, out), Steinberg::kResultOk);
        EXPECT_EQ(out.id.name, c.expected);
        EXPECT_EQ(out.parameters.at("Op1 Level"), 0.75f);
        EXPECT_TRUE(out.id.fromHostState);
    }
}

/** Streams that hold no usable state: the result, the log, and the caller's record left alone. */
TEST_F(HostStateStreamTest, RefusesStreamsWithoutAUsableState)
{
    const std::string first = ArchiveOf("First");
    std::string corrupt = first;
    corrupt.replace(corrupt.find("First"), 5, "Fi"); // the name's length no longer matches its text
    struct Case
    {
        const char* what;
        std::string bytes;
        tresult expected;
        const char* logged;
    };
    const std::vector<Case> cases = {
        { "an empty stream", "", Steinberg::kInvalidArgument, "Size null" },
        { "a VST2 bank of programs", Vst2Bank("FxBk", 1, ""), Steinberg::kResultFalse, "" },
        { "a corrupt archive at the position, a good one after it", corrupt + ArchiveOf("Second"),
          Steinberg::kResultFalse, "Condition failed  => false" },
        { "a newer archive library version", std::string(first).replace(26, 2, "99"), Steinberg::kResultFalse,
          "Condition failed  => false" },
        { "no archive at all", std::string(200, 'z'), Steinberg::kResultFalse, "No VST3 State found in IBstream" },
        { "an FBCh chunk without an archive", Vst2Bank("FBCh", 1, "not a state at all, not at all"),
          Steinberg::kResultFalse, "No VST3 State found in IBstream" },
        { "an FBCh chunk cut short by the stream's end", Vst2Bank("FBCh", 1, first).substr(0, 200),
          Steinberg::kResultFalse, "No VST3 State found in IBstream" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CLog::DestroyInstance();
        Testing::LogLines lines({ "state", "preset" });
        MemoryStream stream(c.bytes);
        PresetData out = Record("Running");
        const PresetData before = out;
        EXPECT_EQ(Read(&stream, out), c.expected);
        EXPECT_EQ(out, before);
        EXPECT_EQ(mUpgrades, 0);
        if (*c.logged != '\0')
        {
            EXPECT_FALSE(lines.Matching(c.logged).empty());
        }
    }
}

TEST_F(HostStateStreamTest, NoStreamIsAnInvalidArgument)
{
    Testing::LogLines lines({ "state" });
    PresetData out;
    EXPECT_EQ(Read(nullptr, out), Steinberg::kInvalidArgument);
    EXPECT_EQ(lines.Matching("[readState] Empty component state").size(), 1u);
    EXPECT_FALSE(WriteStateToStream(nullptr, out));
}

TEST_F(HostStateStreamTest, AStreamClaimingMoreThanTwoGigabytesIsRefusedNotAllocated)
{
    MemoryStream stream(std::string(64, 'q'));
    stream.mClaimedEnd = int64(1) << 33;
    PresetData out;
    EXPECT_EQ(Read(&stream, out), Steinberg::kResultFalse);
}

TEST_F(HostStateStreamTest, AShortReadKeepsWhatWasRead)
{
    Testing::LogLines lines({ "preset" });
    const std::string first = ArchiveOf("First");
    MemoryStream stream(first + std::string(100, ' '));
    stream.mReadBudget = static_cast<int64>(first.size());
    PresetData out;
    ReadStateFromStream(out, &stream);
    EXPECT_EQ(out.id.name, "First");
    EXPECT_EQ(lines.Matching("error while reading in IBstream").size(), 1u);
}

TEST_F(HostStateStreamTest, AShortWriteIsAFailure)
{
    Testing::LogLines lines({ "preset" });
    MemoryStream stream;
    stream.mWriteLimit = 10;
    EXPECT_FALSE(WriteStateToStream(&stream, Record("Cut")));
    EXPECT_EQ(stream.mWriteCalls, 1);
    EXPECT_EQ(lines.Matching("error while writing in IBstream").size(), 1u);
}

/** Comma decimals and dot grouping: what a German process locale would bring. */
struct CommaDecimals : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

TEST_F(HostStateStreamTest, TheProcessLocaleDoesNotChangeTheBytes)
{
    PresetData record = Record("Locale");
    record.id.timeLastSave = 1234567890;
    record.parameters["Fine"] = 0.3333333f;
    MemoryStream classic;
    ASSERT_TRUE(WriteStateToStream(&classic, record));

    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimals));
    MemoryStream localised;
    const bool written = WriteStateToStream(&localised, record);
    localised.mPosition = 0;
    PresetData out;
    const tresult read = Read(&localised, out);
    std::locale::global(previous);

    ASSERT_TRUE(written);
    EXPECT_EQ(localised.mBytes, classic.mBytes);
    ASSERT_EQ(read, Steinberg::kResultOk);
    EXPECT_EQ(out.parameters.at("Fine"), 0.3333333f);
}

TEST_F(HostStateStreamTest, SignatureProbeAndSearchKeepOrMoveThePosition)
{
    const std::string first = ArchiveOf("First");
    const std::string second = ArchiveOf("Second");
    MemoryStream stream("abc" + first + second);
    stream.mPosition = 3;
    EXPECT_TRUE(StreamStartsWithStateArchive(&stream));
    EXPECT_EQ(stream.mPosition, 3);
    stream.mPosition = 0;
    EXPECT_FALSE(StreamStartsWithStateArchive(&stream));
    EXPECT_EQ(stream.mPosition, 0);
    SeekToStateArchive(&stream);
    EXPECT_EQ(stream.mPosition, static_cast<int64>(3 + first.size())) << "two archives: the second";

    MemoryStream exact { std::string(kStateArchiveSignature) };
    EXPECT_FALSE(StreamStartsWithStateArchive(&exact)) << "the signature alone is no archive";

    Testing::LogLines lines({ "preset" });
    MemoryStream none(std::string(50, 'n'));
    none.mPosition = 5;
    SeekToStateArchive(&none);
    EXPECT_EQ(none.mPosition, 5);
    EXPECT_EQ(lines.Matching("No VST3 State found in IBstream").size(), 1u);
}

TEST(Vst2StateReaderTest, ReadsBanksAndTheirChunks)
{
    using Kind = Vst2StateReader::Kind;
    struct Case
    {
        const char* what;
        std::string bytes;
        Kind kind;
        std::string chunk;
    };
    const std::vector<Case> cases = {
        { "wrapped FBCh", Vst2Bank("FBCh", 1, "chunk!"), Kind::kChunk, "chunk!" },
        { "bare FBCh, version 0", Vst2Bank("FBCh", 0, "xyz", false), Kind::kChunk, "xyz" },
        { "FxBk", Vst2Bank("FxBk", 2, "", false), Kind::kBankWithoutChunk, "" },
        { "no programs", Vst2Bank("FBCh", 1, "abc", true, 0), Kind::kAbsent, "" },
        { "empty chunk", Vst2Bank("FBCh", 1, ""), Kind::kAbsent, "" },
        { "unknown bank magic", Magic("CcnK") + Word(0) + Magic("FxCk") + std::string(64, '\0'), Kind::kAbsent, "" },
        { "no CcnK", Magic("VstW") + Word(8) + Word(1) + Word(0) + Magic("Ccnk") + std::string(64, '\0'), Kind::kAbsent,
          "" },
        { "negative chunk size", Vst2Bank("FBCh", 0, "", false).substr(0, 28) + Word(-5) + "abcde", Kind::kAbsent, "" },
        { "chunk size beyond the end", Vst2Bank("FBCh", 0, "", false).substr(0, 28) + Word(0x7FFFFFFF) + "abc",
          Kind::kAbsent, "" },
        { "an archive", ArchiveOf("First"), Kind::kAbsent, "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Vst2StateReader::Result fromBytes = Vst2StateReader::ReadFromBytes(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(fromBytes.kind, c.kind);
        EXPECT_EQ(fromBytes.chunk, c.chunk);
        MemoryStream stream(c.bytes);
        const Vst2StateReader::Result fromStream = Vst2StateReader::ReadFromStream(&stream);
        EXPECT_EQ(fromStream.kind, c.kind);
        EXPECT_EQ(fromStream.chunk, c.chunk);
    }
    EXPECT_EQ(Vst2StateReader::ReadFromStream(nullptr).kind, Kind::kAbsent);
    EXPECT_EQ(Vst2StateReader::ReadFromBytes(nullptr, 12).kind, Kind::kAbsent);
}

TEST(Vst2StateReaderTest, EveryTruncationIsAbsentWithoutReadingBeyondTheEnd)
{
    const std::string bank = Vst2Bank("FBCh", 1, "the chunk");
    for (size_t length = 0; length < bank.size(); ++length)
    {
        SCOPED_TRACE(length);
        // An exact-size heap copy, so that a read past its end is caught by the address sanitizer.
        std::vector<char> bytes(bank.begin(), bank.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_EQ(Vst2StateReader::ReadFromBytes(bytes.data(), bytes.size()).kind, Vst2StateReader::Kind::kAbsent);
        MemoryStream stream(bank.substr(0, length));
        EXPECT_EQ(Vst2StateReader::ReadFromStream(&stream).kind, Vst2StateReader::Kind::kAbsent);
        EXPECT_LE(stream.mPosition, static_cast<int64>(length));
    }
}

TEST(MidiControllerNamesTest, NormalisesAndMatchesSavedNames)
{
    struct Case
    {
        const char* saved;
        const char* normalised;
    };
    const std::vector<Case> cases = {
        { "KeyMaster 49 MkII", "KEYMASTER MKII" },    { "keymaster 61 mkii", "KEYMASTER MKII" },
        { "KeyMaster 20 MkII", "KEYMASTER 20 MKII" }, { "KeyMaster 88", "KEYMASTER 88" },
        { "Pad 25 Line 37 Mini", "PAD LINE MINI" },   { "Generic", "GENERIC" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormaliseMidiControllerName(c.saved), c.normalised) << c.saved;

    const std::vector<std::string> items = { "Generic", "KeyMaster MkII", "keymaster 20 mkii", "Pad Line Mini" };
    EXPECT_EQ(FindMidiControllerItemValue("GENERIC", items), 0.0f);
    EXPECT_EQ(FindMidiControllerItemValue(NormaliseMidiControllerName("keymaster 49 MKII"), items), 1.0f / 3.0f);
    EXPECT_EQ(FindMidiControllerItemValue(NormaliseMidiControllerName("KeyMaster 20 MkII"), items), 2.0f / 3.0f);
    EXPECT_EQ(FindMidiControllerItemValue("PAD LINE MINI", items), 1.0f);
    EXPECT_EQ(FindMidiControllerItemValue("UNKNOWN", items), std::nullopt);
    EXPECT_EQ(FindMidiControllerItemValue("SOLO", { "Solo" }), 0.0f);
    EXPECT_EQ(FindMidiControllerItemValue("SOLO", {}), std::nullopt);
}

} // namespace
} // namespace Halvorn::WrapperLib
