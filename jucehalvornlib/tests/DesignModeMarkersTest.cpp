// The sound-design and validator mode marker files.
#include "Preset/DesignModeMarkers.h"

#include "Resources.h"
#include "TestFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

using namespace Halvorn;
using namespace Halvorn::JuceHalvornLib;
using namespace Halvorn::Testing;

TEST(DesignModeMarkers, FlagsFollowTheMarkerFiles)
{
    struct Case
    {
        const char* label;
        std::optional<std::string> soundDesign; // content of the sound-design marker, none: missing
        bool validator;
        DesignModeMarkers expected;
    };
    const std::vector<Case> cases = {
        { "no files", std::nullopt, false, { false, false, false } },
        { "sound design 0", "0", false, { true, false, false } },
        { "sound design 1", "1", false, { true, true, false } },
        { "sound design empty", "", false, { true, true, false } },
        { "sound design other", "yes", false, { true, true, false } },
        { "validator only", std::nullopt, true, { false, false, true } },
        { "both", "1", true, { true, true, false } },
        { "both, sound design off", "0", true, { true, false, false } },
    };
    for (const Case& c : cases)
    {
        const std::string folder = MakeTempFolder("markers");
        if (c.soundDesign)
            WriteTextFile(folder + "/sounddesignmode.txt", *c.soundDesign);
        if (c.validator)
            WriteTextFile(folder + "/validatormode.txt", "");
        const DesignModeMarkers markers = ReadDesignModeMarkers(folder);
        EXPECT_EQ(markers.mSoundDesignFilePresent, c.expected.mSoundDesignFilePresent) << c.label;
        EXPECT_EQ(markers.mSoundDesignMode, c.expected.mSoundDesignMode) << c.label;
        EXPECT_EQ(markers.mValidatorMode, c.expected.mValidatorMode) << c.label;
    }
}

TEST(DesignModeMarkers, AMarkerThatCannotBeReadCountsAsOn)
{
    const std::string folder = MakeTempFolder("markers");
    std::filesystem::create_directories(folder + "/sounddesignmode.txt");
    EXPECT_EQ(ReadDesignModeMarkers(folder), (DesignModeMarkers { true, true, false }));
}

TEST(DesignModeMarkers, TheWrittenModeIsReadBackFromTheProgramDataFolder)
{
    const std::string folder = GetDesignModeMarkerFolder();
    EXPECT_EQ(folder, Resources::GetInstance()->GetProgramDataPath() + "/Halvorn/");
    std::filesystem::remove_all(folder + "sounddesignmode.txt");
    std::filesystem::remove_all(folder + "validatormode.txt");
    EXPECT_EQ(ReadDesignModeMarkers(), (DesignModeMarkers { false, false, false }));

    ASSERT_TRUE(WriteSoundDesignModeMarker(true));
    EXPECT_EQ(ReadTextFile(folder + "sounddesignmode.txt"), "1");
    EXPECT_EQ(ReadDesignModeMarkers(), (DesignModeMarkers { true, true, false }));

    ASSERT_TRUE(WriteSoundDesignModeMarker(false));
    EXPECT_EQ(ReadTextFile(folder + "sounddesignmode.txt"), "0");
    EXPECT_EQ(ReadDesignModeMarkers(), (DesignModeMarkers { true, false, false }));

    // Only the marker itself is left in the folder: no temporary file survives the write.
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        entries += entry.path().filename().string().find("sounddesignmode") != std::string::npos ? 1 : 0;
    EXPECT_EQ(entries, 1u);
    std::filesystem::remove(folder + "sounddesignmode.txt");
}

TEST(DesignModeMarkers, AFolderThatCannotBeCreatedIsReportedAndNothingWritten)
{
    const std::string base = MakeTempFolder("markers");
    WriteTextFile(base + "/file", "in the way");
    EXPECT_FALSE(WriteSoundDesignModeMarker(true, base + "/file/Halvorn/"));
}
