// The serialization library as an independent oracle: it reads every archive we write, and the
// archives it writes in each older class version (kept as fixtures) are read by our reader.
#include "BoostPresetMirror.h"
#include "Preset/PresetArchive.h"
#include "PresetTestSupport.h"
#include "TestFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <utility>

using namespace Halvorn::JuceHalvornLib;
using namespace Halvorn::Testing;
namespace Mirror = Halvorn::Testing::BoostMirror;

namespace
{
void ExpectSameHeader(const Mirror::Id<7>& mirror, const PresetDataId& id)
{
    EXPECT_EQ(mirror.name, id.name);
    EXPECT_EQ(mirror.packName, id.packName);
    EXPECT_EQ(mirror.instrumentId, id.instrumentId);
    EXPECT_EQ(mirror.soundDesigner, id.soundDesigner);
    EXPECT_EQ(mirror.legacyType, id.legacyType);
    EXPECT_EQ(mirror.legacyCharacteristics, id.legacyCharacteristics);
    EXPECT_EQ(mirror.isFactory, id.isFactory);
    EXPECT_EQ(mirror.isFavorite, id.isFavorite);
    EXPECT_EQ(mirror.comment, id.comment);
    EXPECT_EQ(mirror.timeLastSave, id.timeLastSave);
    EXPECT_EQ(mirror.instrumentVersion, id.instrumentVersion);
    EXPECT_EQ(mirror.reservedByte1, id.reservedByte1);
    EXPECT_EQ(mirror.reservedByte2, id.reservedByte2);
    EXPECT_EQ(mirror.reservedByte3, id.reservedByte3);
    EXPECT_EQ(mirror.mode, id.mode);
    EXPECT_EQ(mirror.instrumentVariation, id.instrumentVariation);
    EXPECT_EQ(mirror.productIds, id.productIds);
    EXPECT_EQ(mirror.reservedText, id.reservedText);
    EXPECT_EQ(mirror.metadata, id.metadata);
}

std::string FixturePath(unsigned version)
{
    return std::string(FENMAR_PRESET_FIXTURE_DIR) + "/presetdata-v" + std::to_string(version);
}

/** What the serialization library of this system writes, with the header of library version 10. */
template <class Record>
std::string BoostArchive(const Record& record)
{
    std::ostringstream out;
    {
        boost::archive::text_oarchive archive(out);
        archive << record;
    }
    std::string bytes = out.str();
    const std::string head = "22 serialization::archive ";
    EXPECT_EQ(bytes.compare(0, head.size(), head), 0);
    const size_t end = bytes.find(' ', head.size());
    bytes.replace(head.size(), end - head.size(), "10");
    return bytes;
}

template <unsigned V>
Mirror::Id<V> MakeFixtureHeader(const std::string& name, bool factory)
{
    Mirror::Id<V> id;
    id.name = name;
    id.packName = "Keys";
    id.instrumentId = factory ? 25 : 60;
    id.soundDesigner = "Ann";
    id.legacyType = "Piano";
    id.legacyCharacteristics = { "Bright", "Soft" };
    id.isFactory = factory;
    id.isFavorite = true;
    id.comment = "two words\nand a line";
    id.timeLastSave = 1700000000;
    id.instrumentVersion = "1.2.3";
    id.reservedByte1 = 7;
    id.reservedByte2 = 8;
    id.reservedByte3 = 9;
    id.mode = 1;
    id.instrumentVariation = 2;
    id.productIds = { 3, -4 };
    id.reservedText = "r";
    id.sampleDuration = 480;
    id.metadata = { { "Type", "Keys" },
                    { "Artist", "Bo" },
                    { "Characteristics", "Mood,Dark|Calm;" },
                    { "HardwareVersion", "3" },
                    { "PlaylistPreset", "1" },
                    { "Tags", "t1" },
                    { "Other", "x" } };
    id.dropped = { "gone" };
    id.playlistPreset = 4;
    return id;
}

template <unsigned V>
Mirror::Data<V> MakeFixture()
{
    Mirror::Data<V> data;
    data.a = 17;
    data.b = 18;
    data.c = 19;
    data.m = 5;
    data.unused = true;
    data.id = MakeFixtureHeader<V>("Bells v" + std::to_string(V), true);
    data.children = { MakeFixtureHeader<V>("Child", false) };
    data.grandChildren = { { MakeFixtureHeader<V>("Grand", false) } };
    data.parameters = { { "Gain", 0.5f }, { "Cutoff", 0.3f } };
    data.dataParameters = {
        { "Name", "Init" }, { "Level", "0.25" }, { "Weird", "1e50" }, { "Lead", " 0.75abc" }, { "Gain", "0.125" }
    };
    return data;
}

/** The header our reader must make of MakeFixtureHeader stored in class version V. */
template <unsigned V>
PresetDataId ExpectedHeader(const std::string& name, bool factory)
{
    PresetDataId id;
    id.name = name;
    id.soundDesigner = "Ann";
    id.legacyType = "Piano";
    id.isFactory = factory;
    id.packName = factory ? "Factory" : "User";
    if (V >= 1)
    {
        id.packName = "Keys";
        id.instrumentId = factory ? 25 : 60;
        id.legacyCharacteristics = { "Bright", "Soft" };
        id.isFavorite = true;
        id.comment = "two words\nand a line";
        id.timeLastSave = 1700000000;
        id.instrumentVersion = "1.2.3";
    }
    if (V >= 2)
    {
        id.reservedByte1 = 7;
        id.reservedByte2 = 8;
        id.reservedByte3 = 9;
        id.mode = 1;
    }
    if (V >= 4)
        id.instrumentVariation = 2;
    if (V >= 5)
    {
        id.productIds = { 3, -4 };
        id.reservedText = "r";
    }
    if (V == 6)
        id.metadata = { { "SampleDuration", "480" } };
    if (V >= 7)
    {
        id.metadata = MakeFixtureHeader<V>(name, factory).metadata;
        id.type = "Keys";
        id.artist = "Bo";
        id.characteristics = { { "Mood", { "Dark", "Calm" } } };
        id.hardwareVersion = 3;
        id.playlistPreset = V == 9 ? 4 : 1;
    }
    return id;
}

template <unsigned V>
void CheckFixture()
{
    SCOPED_TRACE("class version " + std::to_string(V));
    const std::string bytes = BoostArchive(MakeFixture<V>());
    const std::string path = FixturePath(V);
    const char* regenerate = std::getenv("FENMAR_WRITE_PRESET_FIXTURES");
    if (regenerate != nullptr && std::string(regenerate) == "1")
        WriteTextFile(path, bytes);
    EXPECT_EQ(ReadTextFile(path), bytes) << "fixture " << path << " differs from what the library writes";

    const PresetData read = ReadArchive(ReadTextFile(path));
    PresetDataId expected = ExpectedHeader<V>("Bells v" + std::to_string(V), true);
    if (V == 0)
    {
        // Version 0 keeps reserved bytes and mode before the header.
        expected.reservedByte2 = 17;
        expected.reservedByte1 = 18;
        expected.reservedByte3 = 19;
        expected.mode = 1;
    }
    EXPECT_EQ(read.id, expected);
    ASSERT_EQ(read.children.size(), 1u);
    EXPECT_EQ(read.children[0], ExpectedHeader<V>("Child", false));
    if (V >= 3)
    {
        ASSERT_EQ(read.grandChildren.size(), 1u);
        ASSERT_EQ(read.grandChildren[0].size(), 1u);
        EXPECT_EQ(read.grandChildren[0][0], ExpectedHeader<V>("Grand", false));
    }
    else
    {
        EXPECT_TRUE(read.grandChildren.empty());
    }

    if (V == 0)
    {
        // Data values that read as numbers moved to the parameters (replacing one already there).
        EXPECT_EQ(read.parameters,
                  (std::map<std::string, float> {
                      { "Cutoff", 0.3f }, { "Gain", 0.125f }, { "Lead", 0.75f }, { "Level", 0.25f } }));
        EXPECT_EQ(read.dataParameters,
                  (std::map<std::string, std::string> { { "Name", "Init" }, { "Weird", "1e50" } }));
    }
    else
    {
        EXPECT_EQ(read.parameters, (std::map<std::string, float> { { "Cutoff", 0.3f }, { "Gain", 0.5f } }));
        EXPECT_EQ(read.dataParameters, MakeFixture<V>().dataParameters);
    }

    // The header alone reads the same.
    std::istringstream in(bytes);
    EXPECT_EQ(LoadPresetHeaderFromStream(in), read.id);
}

template <unsigned... V>
void CheckFixtures(std::integer_sequence<unsigned, V...>)
{
    (CheckFixture<V>(), ...);
}
} // namespace

TEST(PresetArchiveBoost, LibraryReadsEverythingWeWrite)
{
    PresetData preset = MakeRichPreset();
    const std::string bytes = WriteArchive(preset);

    Mirror::Data<7> mirror;
    {
        std::istringstream in(bytes);
        boost::archive::text_iarchive archive(in);
        archive >> mirror;
    }
    ExpectSameHeader(mirror.id, preset.id);
    ASSERT_EQ(mirror.children.size(), preset.children.size());
    for (size_t i = 0; i < mirror.children.size(); ++i)
        ExpectSameHeader(mirror.children[i], preset.children[i]);
    ASSERT_EQ(mirror.grandChildren.size(), preset.grandChildren.size());
    for (size_t i = 0; i < mirror.grandChildren.size(); ++i)
    {
        ASSERT_EQ(mirror.grandChildren[i].size(), preset.grandChildren[i].size());
        for (size_t j = 0; j < mirror.grandChildren[i].size(); ++j)
            ExpectSameHeader(mirror.grandChildren[i][j], preset.grandChildren[i][j]);
    }
    EXPECT_EQ(mirror.parameters, preset.parameters);
    EXPECT_EQ(mirror.dataParameters, preset.dataParameters);
}

TEST(PresetArchiveBoost, LibraryReadsTheSmallArchives)
{
    const std::vector<FileToImport> files = { { "Samples/a.wav", std::string("RIFF\0 x", 7) }, { "b", "" } };
    std::ostringstream listOut;
    SaveFilesToImport(listOut, files);
    std::vector<Mirror::File> mirrorFiles;
    {
        std::istringstream in(listOut.str());
        boost::archive::text_iarchive archive(in);
        archive >> mirrorFiles;
    }
    ASSERT_EQ(mirrorFiles.size(), 2u);
    EXPECT_EQ(mirrorFiles[0].path, "Samples/a.wav");
    EXPECT_EQ(mirrorFiles[0].content, files[0].content);
    EXPECT_EQ(mirrorFiles[1].path, "b");

    std::ostringstream favouriteOut;
    SavePresetDataFactoryModified(favouriteOut, PresetDataFactoryModified { true });
    Mirror::FactoryModified favourite;
    {
        std::istringstream in(favouriteOut.str());
        boost::archive::text_iarchive archive(in);
        archive >> favourite;
    }
    EXPECT_TRUE(favourite.isFavorite);

    // And what the library writes, we read.
    std::vector<FileToImport> read;
    std::istringstream in(BoostArchive(mirrorFiles));
    LoadFilesToImport(in, read);
    EXPECT_EQ(read, files);
}

TEST(PresetArchiveBoost, EveryOldClassVersionIsRead)
{
    CheckFixtures(std::make_integer_sequence<unsigned, 10>());
}

TEST(PresetArchiveBoost, VersionZeroModeIsKeptWhenNotPositive)
{
    for (const int32_t stored : { -2, 0, 1, 7 })
    {
        Mirror::Data<0> data;
        data.m = stored;
        const PresetData read = ReadArchive(BoostArchive(data));
        EXPECT_EQ(read.id.mode, stored <= 0 ? stored : 1) << stored;
        EXPECT_EQ(read.id.packName, "User");
    }
}
