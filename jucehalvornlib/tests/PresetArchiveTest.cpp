// The archive form of the preset records, byte for byte, and what survives a write and a read.
#include "Preset/PresetArchive.h"
#include "Preset/PresetArchiveException.h"
#include "Preset/PresetMetadata.h"
#include "PresetTestSupport.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <locale>
#include <sstream>

using namespace Halvorn::JuceHalvornLib;
using namespace Halvorn::Testing;

namespace
{
/** The bytes of an empty metadata, children, grand-children, parameter and data list after a header. */
const std::string kEmptyLists = " 0 0 0 7" // children: preamble, count, item version 7
                                " 0 0 0 0" // grand-children: preamble, count, item version
                                " 0 0 0 0" // parameters: preamble, count, item version
                                " 0 0"     // data values: count and item version (class already met)
                                "\n";

/** The archive of a default preset named A, group by group. */
const std::string kDefaultPresetNamedA = "22 serialization::archive 10"
                                         " 0 7"       // PresetData preamble
                                         " 0 7"       // PresetDataId preamble
                                         " 1 A"       // name
                                         " 0 "        // empty pack
                                         " 0"         // instrument
                                         " 0 "        // empty sound designer
                                         " 7 Unknown" // legacy type
                                         " 0 0 0 0"   // empty characteristic list with preamble
                                         " 0 0"       // factory and favourite flags
                                         " 0 "        // empty comment
                                         " 0"         // time
                                         " 0 "        // empty version
                                         " 0 0 0"     // reserved bytes
                                         " 0"         // mode
                                         " -1"        // variation
                                         " 0 0"       // product ids: count and item version, no preamble
                                         " 0 "        // empty reserved text
                                         " 0 0 0 0"   // empty metadata with preamble
                                         + kEmptyLists;

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

/** A comma-decimal, dot-grouping number format, as in many European locales. */
struct CommaDecimal : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

class GlobalLocaleGuard
{
public:
    explicit GlobalLocaleGuard(const std::locale& locale) : mPrevious(std::locale::global(locale)) {}
    ~GlobalLocaleGuard() { std::locale::global(mPrevious); }

private:
    std::locale mPrevious;
};
} // namespace

TEST(PresetArchive, DefaultPresetIsWrittenTokenForToken)
{
    PresetData preset;
    preset.id.name = "A";
    EXPECT_EQ(WriteArchive(preset), kDefaultPresetNamedA);
}

TEST(PresetArchive, MetadataHoldingOnlyTheTypeIsAMapOfOnePair)
{
    PresetData preset;
    preset.id.name = "A";
    preset.id.type = "Keys";
    const std::string bytes = WriteArchive(preset);
    EXPECT_EQ(bytes, Replace(kDefaultPresetNamedA, " 0 0 0 0 0 0 0 7", " 0 0 1 0 0 0 4 Type 4 Keys 0 0 0 7"));
    // The record itself now holds the key it was written with.
    EXPECT_EQ(preset.id.metadata, (std::map<std::string, std::string> { { "Type", "Keys" } }));
}

TEST(PresetArchive, LaterObjectsOfAClassHaveNoPreamble)
{
    PresetData preset;
    preset.id.name = "A";
    preset.children.resize(2);
    preset.children[0].name = "B";
    preset.grandChildren = { {}, { PresetDataId() } };
    preset.parameters = { { "p", 0.5f }, { "q", 0.25f } };
    preset.dataParameters = { { "d", "x" } };
    const std::string bytes = WriteArchive(preset);

    const std::string child = " 0  0 0  7 Unknown 0 0 0 0 0  0 0  0 0 0 0 -1 0 0 0  0 0"; // after its name
    const std::string expectedTail = " 0 0 2 7"                                           // children
                                     " 1 B" +
                                     child + " 0 " + child + // two headers
                                     " 0 0 2 0"              // grand-children
                                     " 0 7"                  // first inner list (class met)
                                     " 1 7 0 " +
                                     child +                         // second, one header
                                     " 0 0 2 0 0 0 1 p 0.5 1 q 0.25" // parameters, one pair preamble
                                     " 1 0 0 0 1 d 1 x\n";           // data values, first text pair
    ASSERT_GE(bytes.size(), expectedTail.size());
    EXPECT_EQ(bytes.substr(bytes.size() - expectedTail.size()), expectedTail);
}

TEST(PresetArchive, RichPresetSurvivesWriteAndRead)
{
    PresetData preset = MakeRichPreset();
    const std::string bytes = WriteArchive(preset);
    const PresetData read = ReadArchive(bytes);
    EXPECT_EQ(read, preset);
    // And it is written again to the same bytes.
    PresetData again = read;
    EXPECT_EQ(WriteArchive(again), bytes);
}

TEST(PresetArchive, FieldsThatAreNeverStoredReadAsDefaults)
{
    PresetData preset;
    preset.id.defaultType = "Bass";
    preset.id.fromHostState = true;
    preset.id.hostStateText = "state";
    preset.id.workingState = { 1, 2 };
    const PresetData read = ReadArchive(WriteArchive(preset));
    EXPECT_EQ(read.id, PresetDataId());
}

TEST(PresetArchive, FloatsAreWrittenWithEightSignificantDigits)
{
    struct Case
    {
        float value;
        const char* text;
    };
    const Case cases[] = {
        { 0.5f, "0.5" },
        { 0.3f, "0.30000001" },
        { 1e-5f, "9.9999997e-06" },
        { 0.0f, "0" },
        { -0.0f, "-0" },
        { 1.0f, "1" },
        { 12345678.0f, "12345678" },
        { 123456789.0f, "1.2345679e+08" },
        { 1e-40f, "9.9999461e-41" },
    };
    for (const Case& c : cases)
    {
        PresetData preset;
        preset.parameters["p"] = c.value;
        const std::string bytes = WriteArchive(preset);
        EXPECT_NE(bytes.find(" 1 p " + std::string(c.text) + " 0 0\n"), std::string::npos) << c.text << " in " << bytes;
        float expected = 0.0f;
        std::from_chars(c.text, c.text + std::strlen(c.text), expected);
        EXPECT_EQ(ReadArchive(bytes).parameters.at("p"), expected) << c.text;
    }
}

TEST(PresetArchive, NaNAndInfinitiesAreWrittenAsZeroAndTheRecordHoldsZero)
{
    PresetData preset;
    preset.parameters = { { "inf", std::numeric_limits<float>::infinity() },
                          { "minf", -std::numeric_limits<float>::infinity() },
                          { "nan", std::numeric_limits<float>::quiet_NaN() },
                          { "max", std::numeric_limits<float>::max() } };
    const std::string bytes = WriteArchive(preset);
    EXPECT_NE(bytes.find(" 3 inf 0 3 max 3.4028235e+38 4 minf 0 3 nan 0 "), std::string::npos) << bytes;
    EXPECT_EQ(preset.parameters.at("inf"), 0.0f);
    EXPECT_EQ(preset.parameters.at("minf"), 0.0f);
    EXPECT_EQ(preset.parameters.at("nan"), 0.0f);
    EXPECT_EQ(ReadArchive(bytes), preset);
}

TEST(PresetArchive, FloatsIgnoreACommaDecimalGlobalLocale)
{
    const std::locale comma(std::locale::classic(), new CommaDecimal);
    std::string bytes;
    PresetData read;
    {
        GlobalLocaleGuard guard(comma);
        PresetData preset;
        preset.parameters = { { "half", 0.5f }, { "big", 1234567.0f } };
        preset.id.timeLastSave = 1234567;
        bytes = WriteArchive(preset);
        read = ReadArchive(bytes);
    }
    EXPECT_NE(bytes.find(" 3 big 1234567 4 half 0.5 "), std::string::npos) << bytes;
    EXPECT_NE(bytes.find(" 1234567 "), std::string::npos);
    EXPECT_EQ(read.parameters.at("half"), 0.5f);
    EXPECT_EQ(read.parameters.at("big"), 1234567.0f);
}

TEST(PresetArchive, StreamsImbuedWithACommaLocaleStillGetClassicNumbers)
{
    PresetData preset;
    preset.parameters["half"] = 0.5f;
    std::ostringstream out;
    out.imbue(std::locale(std::locale::classic(), new CommaDecimal));
    SavePresetDataToStream(out, preset);
    EXPECT_NE(out.str().find(" 4 half 0.5 "), std::string::npos);
    std::istringstream in(out.str());
    in.imbue(std::locale(std::locale::classic(), new CommaDecimal));
    PresetData read;
    LoadPresetDataFromStream(read, in);
    EXPECT_EQ(read.parameters.at("half"), 0.5f);
}

TEST(PresetArchive, MirroredKeysAreRebuiltBeforeEveryWrite)
{
    PresetData preset;
    preset.id.instrumentPart1 = 5;
    preset.id.metadata = { { "Tags", "a|b" }, { "Artist", "stale" }, { "Kept", "k" }, { "InstrumentPart2", "9" } };
    WriteArchive(preset);
    EXPECT_EQ(preset.id.metadata, (std::map<std::string, std::string> {
                                      { "InstrumentPart1", "5" }, { "InstVersionPart1", "" }, { "Kept", "k" } }));
}

TEST(PresetArchive, EveryMirroredFieldTravelsUnderItsKey)
{
    PresetDataId id = MakeRichId("N");
    id.metadata.clear();
    id.instrumentPart2 = -3; // written as the same 32 bits, unsigned
    PresetMetadata::StoreFields(id);
    const std::map<std::string, std::string> expected = {
        { "PlaylistPreset", "3" },
        { "InstrumentPart1", "25" },
        { "InstVersionPart1", "1.9.0" },
        { "InstrumentPart2", "4294967293" },
        { "InstVersionPart2", "" },
        { "InstrumentPart1VariationIdx", "1" },
        { "InstrumentPart2VariationIdx", "0" },
        { "CRVersionFirst", "5.0.0" },
        { "CRVersionLast", "5.1.2" },
        { "OriginalPackName", "Factory Pack" },
        { "OriginalPresetName", "Origin" },
        { "OriginalFactory", "1" },
        { "Artist", "Bo" },
        { "Subtype", "Electric" },
        { "Type", "Keys" },
        { "Characteristics", "Mood,Dark|Calm;Timbre,;" },
        { "HardwareVersion", "2" },
        { "IsInitPreset", "0" },
    };
    EXPECT_EQ(id.metadata, expected);

    PresetDataId read;
    read.metadata = id.metadata;
    PresetMetadata::LoadFields(read);
    EXPECT_EQ(read.instrumentPart2, -3);
    // Only the mirrored fields were loaded; compare them through a second store.
    PresetMetadata::StoreFields(read);
    EXPECT_EQ(read.metadata, expected);
}

TEST(PresetArchive, TagsReadFromAFileStayInMemoryUntilTheNextWrite)
{
    PresetData preset;
    const std::string bytes = Replace(WriteArchive(preset), " 0 0 0 0 0 0 0 7", " 0 0 1 0 0 0 4 Tags 3 a|b 0 0 0 7");
    PresetData read = ReadArchive(bytes);
    EXPECT_EQ(read.id.metadata.at("Tags"), "a|b");
    EXPECT_EQ(WriteArchive(read).find("Tags"), std::string::npos);
}

TEST(PresetArchive, CharacteristicsTextIsCutAtSemicolonsCommasAndBars)
{
    using Groups = std::map<std::string, std::vector<std::string>>;
    EXPECT_EQ(PresetMetadata::ParseCharacteristics("Mood,Dark|Calm;;Timbre;"),
              (Groups { { "Mood", { "Dark", "Calm" } }, { "Timbre", {} } }));
    EXPECT_EQ(PresetMetadata::ParseCharacteristics("A,x;A,y|z;,;B,,q,r;"),
              (Groups { { "A", { "y", "z" } }, { "B", { "q" } } }));
    EXPECT_EQ(PresetMetadata::ParseCharacteristics(""), Groups {});
    EXPECT_EQ(PresetMetadata::FormatCharacteristics(Groups { { "b", { "1" } }, { "a", {} } }), "a,;b,1;");
}

TEST(PresetArchive, ANumberKeyThatIsNotANumberFailsTheWholeRead)
{
    PresetData preset;
    preset.id.hardwareVersion = 7;
    const std::string bytes = Replace(WriteArchive(preset), "15 HardwareVersion 1 7", "15 HardwareVersion 1 x");
    EXPECT_THROW(ReadArchive(bytes), std::invalid_argument);
}

TEST(PresetArchive, ClassVersionsAboveNineAreRefusedWithTheirText)
{
    PresetData preset;
    preset.id.name = "A";
    const std::string bytes = WriteArchive(preset);
    const struct
    {
        std::string from;
        std::string to;
        std::string message;
    } cases[] = {
        { "10 0 7 0 7", "10 0 10 0 7", "PresetData version 10 is too high. Can't read preset." },
        { "10 0 7 0 7", "10 0 12 0 7", "PresetData version 12 is too high. Can't read preset." },
        { "10 0 7 0 7", "10 0 7 0 10", "PresetDataId version 10 is too high. Can't read preset." },
    };
    for (const auto& c : cases)
    {
        try
        {
            ReadArchive(Replace(bytes, c.from, c.to));
            ADD_FAILURE() << "read " << c.to;
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
}

TEST(PresetArchive, HeaderAloneIsReadWithoutTheRest)
{
    PresetData preset = MakeRichPreset();
    const std::string bytes = WriteArchive(preset);
    // Everything after the header is cut off: the header is still read.
    const std::string firstChild = "8 Part one";
    const std::string headerOnly = bytes.substr(0, bytes.find(firstChild));
    std::istringstream in(headerOnly);
    EXPECT_EQ(LoadPresetHeaderFromStream(in), preset.id);
}

TEST(PresetArchive, TwoArchivesFollowEachOtherInOneStream)
{
    PresetData preset = MakeRichPreset();
    const std::vector<FileToImport> files = { { "Samples/a b.wav", std::string("RIFF\0\n", 6) }, { "c", "" } };
    std::stringstream stream;
    SavePresetDataToStream(stream, preset);
    SaveFilesToImport(stream, files);

    PresetData read;
    LoadPresetDataFromStream(read, stream);
    std::vector<FileToImport> readFiles;
    LoadFilesToImport(stream, readFiles);
    EXPECT_EQ(read, preset);
    EXPECT_EQ(readFiles, files);
}

TEST(PresetArchive, FileListsAndFavouriteFlagsHaveTheirOwnSmallArchives)
{
    std::ostringstream list;
    SaveFilesToImport(list, { { "a", "xy" }, { "b", "" } });
    EXPECT_EQ(list.str(), "22 serialization::archive 10 0 0 2 1 0 1 1 a 2 xy 1 b 0 \n");

    std::ostringstream favourite;
    SavePresetDataFactoryModified(favourite, PresetDataFactoryModified { true });
    EXPECT_EQ(favourite.str(), "22 serialization::archive 10 0 7 1\n");
    std::istringstream in(favourite.str());
    PresetDataFactoryModified read;
    LoadPresetDataFactoryModified(in, read);
    EXPECT_TRUE(read.isFavorite);
}

TEST(PresetArchive, AFailedStreamRaisesTheOutputStreamError)
{
    std::ostringstream out;
    out.setstate(std::ios::badbit);
    PresetData preset;
    try
    {
        SavePresetDataToStream(out, preset);
        ADD_FAILURE() << "wrote to a failed stream";
    }
    catch (const PresetArchiveException& error)
    {
        EXPECT_EQ(std::string(error.what()), "output stream error");
    }
}
