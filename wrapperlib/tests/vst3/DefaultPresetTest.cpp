#include "DefaultPresetLocator.h"
#include "LogRecorder.h"
#include "LogTestSupport.h"
#include "Preset/PresetArchive.h"
#include "TestFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace Halvorn::WrapperLib
{
namespace
{

using JuceHalvornLib::PresetData;

const std::string kProduct = "Fenmar V";

std::string Featured(const std::vector<std::string>& paths)
{
    std::string xml = "<?xml version=\"1.0\"?>\n<rootnode>";
    for (const std::string& path : paths)
        xml += "<item path=\"" + path + "\"/>";
    return xml + "</rootnode>";
}

std::string PresetArchive(const std::string& name)
{
    PresetData preset;
    preset.id.name = name;
    preset.id.packName = "Factory";
    preset.parameters["Cutoff"] = 0.25f;
    std::ostringstream out;
    JuceHalvornLib::SavePresetDataToStream(out, preset);
    return out.str();
}

/** A data folder and a presets root under one fresh temporary folder; files written below them. */
struct Layout
{
    Layout() : mBase(Testing::MakeTempFolder("default_preset")) {}

    std::string Root() const { return mBase + "/presets"; }
    std::string Data() const { return mBase + "/data"; }

    /** Writes `content` at `relative` below the base folder, creating its folders. */
    void Write(const std::string& relative, const std::string& content) const
    {
        const std::filesystem::path path = mBase + "/" + relative;
        std::filesystem::create_directories(path.parent_path());
        Testing::WriteTextFile(path.string(), content);
    }

    DefaultPresetLocator Locator() const { return DefaultPresetLocator({ Root(), Data(), kProduct }); }

    std::string mBase;
};

const std::string kFeaturedList = "presets/Fenmar V/presets.featured.xml";
const std::string kBank = "presets/Fenmar V/Factory/Factory/";

TEST(DefaultPresetLocator, SearchOrder)
{
    Testing::FreshLogger fresh;
    struct Case
    {
        const char* mWhat;
        std::vector<std::pair<std::string, std::string>> mFiles;
        /** Expected path; "<user>" stands for the user default file. */
        std::string mExpected;
    };
    const std::string lead = "Fenmar V/Factory/Bank/Lead";
    const Case cases[] = {
        { "the user default file wins over the featured list",
          { { "data/tmp/defaultpreset.pref", "x" }, { kFeaturedList, Featured({ lead }) } },
          "<user>" },
        { "the first item of this product, as written",
          { { kFeaturedList, Featured({ "Other Synth/Factory/Bank/A", lead, "Fenmar V/Factory/Bank/Second" }) } },
          lead },
        { "a product name alone, or followed by slashes only, or in another case does not match",
          { { kFeaturedList, Featured({ "Fenmar V", "Fenmar V///", "fenmar v/Factory/x", "/Fenmar V//Factory/Y" }) } },
          "/Fenmar V//Factory/Y" },
        { "no match: the first regular file of the factory bank, hidden names skipped",
          { { kFeaturedList, Featured({ "Other/A" }) },
            { kBank + ".hidden", "x" },
            { kBank + "Sub/Deep", "x" },
            { kBank + "Warm Pad", "x" } },
          "Fenmar V/Factory/Factory/Warm Pad" },
        { "a one-letter name is not hidden",
          { { kFeaturedList, Featured({}) }, { kBank + "Z", "x" } },
          "Fenmar V/Factory/Factory/Z" },
        { "no match and no factory bank folder", { { kFeaturedList, Featured({ "Other/A" }) } }, "" },
        { "no match and only hidden files and folders in the bank",
          { { kFeaturedList, Featured({ "Other/A" }) }, { kBank + ".DS_Store", "x" }, { kBank + "Sub/Deep", "x" } },
          "" },
        { "a missing featured list does not fall back to the bank", { { kBank + "Warm Pad", "x" } }, "" },
        { "a featured list without rootnode does not fall back to the bank",
          { { kFeaturedList, "<list><item path=\"Fenmar V/Factory/Bank/Lead\"/></list>" },
            { kBank + "Warm Pad", "x" } },
          "" },
        { "a malformed featured list is no list",
          { { kFeaturedList, "<rootnode><item path=\"Fenmar V/a\"" }, { kBank + "Warm Pad", "x" } },
          "" },
    };
    for (const Case& c : cases)
    {
        const Layout layout;
        for (const auto& [path, content] : c.mFiles)
            layout.Write(path, content);
        const std::string expected = c.mExpected == "<user>" ? layout.Data() + "/tmp/defaultpreset.pref" : c.mExpected;
        EXPECT_EQ(layout.Locator().FindPresetPath(), expected) << c.mWhat;
    }
}

TEST(DefaultPresetLocator, PathsAndTheirResolution)
{
    const DefaultPresetLocator locator({ "/p/root/", "/d/data/", kProduct });
    EXPECT_EQ(DefaultPresetLocator::GetDefaultPresetPath("/d/data/"), "/d/data/tmp/defaultpreset.pref");
    EXPECT_EQ(DefaultPresetLocator::GetDefaultPresetPath(""), "") << "never the system's /tmp";
    EXPECT_EQ(locator.GetFactoryBankFolder(), "/p/root/Fenmar V/Factory/Factory/");
    EXPECT_EQ(locator.ResolvePresetPath("/d/data/tmp/defaultpreset.pref"), "/d/data/tmp/defaultpreset.pref");
    EXPECT_EQ(locator.ResolvePresetPath("Fenmar V/Factory/Bank/Lead"), "/p/root/Fenmar V/Factory/Bank/Lead");
    EXPECT_EQ(locator.ResolvePresetPath("/Fenmar V//Factory/Y"), "/p/root/Fenmar V//Factory/Y");
    EXPECT_EQ(DefaultPresetLocator({ "", "/d", kProduct }).ResolvePresetPath("Fenmar V/x"), "")
        << "not the working directory";

    // The list path is weakly canonical: dot components of the root are resolved.
    const Layout layout;
    layout.Write(kFeaturedList, Featured({}));
    const DefaultPresetLocator dotted({ layout.Root() + "/./", layout.Data(), kProduct });
    EXPECT_EQ(dotted.GetFeaturedListPath(), std::filesystem::canonical(layout.mBase + "/" + kFeaturedList).string());
}

TEST(DefaultPresetLocator, ReadsTheFoundPresetRelativeToTheRoot)
{
    Testing::FreshLogger fresh;
    Testing::LogRecorder state("state");
    const Layout layout;
    layout.Write(kFeaturedList, Featured({ "Fenmar V/Factory/Bank/Lead" }));
    layout.Write("presets/Fenmar V/Factory/Bank/Lead", PresetArchive("Lead"));

    PresetData preset;
    int upgrades = 0;
    EXPECT_TRUE(layout.Locator().InitDefaultPreset("", preset,
                                                   [&](PresetData& read)
                                                   {
                                                       ++upgrades;
                                                       EXPECT_EQ(read.id.name, "Lead");
                                                   }));
    EXPECT_EQ(upgrades, 1);
    EXPECT_EQ(preset.id.name, "Lead");
    EXPECT_EQ(preset.id.packName, "Factory");
    EXPECT_EQ(preset.parameters.at("Cutoff"), 0.25f);
    EXPECT_EQ(state.At("info"),
              (std::vector<std::string> { "[InitDefaultPreset] Bank: Preset:Fenmar V/Factory/Bank/Lead" }));

    // The user default file is read where it is.
    layout.Write("data/tmp/defaultpreset.pref", PresetArchive("Mine"));
    EXPECT_TRUE(layout.Locator().InitDefaultPreset("", preset));
    EXPECT_EQ(preset.id.name, "Mine");
}

TEST(DefaultPresetLocator, FailuresAreLoggedAndLeaveTheRecordAsItWas)
{
    Testing::FreshLogger fresh;
    Testing::LogRecorder init("init");
    PresetData kept;
    kept.id.name = "Kept";
    kept.id.packName = "User";
    PresetData preset = kept;

    const Layout empty;
    EXPECT_FALSE(empty.Locator().InitDefaultPreset("", preset));
    EXPECT_EQ(init.At("error"), (std::vector<std::string> { "Load default preset failed - init preset path empty" }));

    init.Clear();
    const Layout missing;
    missing.Write(kFeaturedList, Featured({ "Fenmar V/Factory/Bank/Gone" }));
    EXPECT_FALSE(missing.Locator().InitDefaultPreset("", preset));
    EXPECT_EQ(init.At("error"),
              (std::vector<std::string> {
                  "Load preset failed [File not found] \n[LOG] ## initPresetPath = "
                  "Fenmar V/Factory/Bank/Gone\n[LOG] ## path = " +
                  missing.Root() + "/Fenmar V/Factory/Bank/Gone\n[LOG] ## presetDBFolder = " + missing.Root() }));

    // A damaged preset is not half applied.
    const std::string damaged[] = { "not an archive at all", PresetArchive("Cut Short").substr(0, 60) };
    for (const std::string& content : damaged)
    {
        init.Clear();
        const Layout layout;
        layout.Write("data/tmp/defaultpreset.pref", content);
        EXPECT_FALSE(layout.Locator().InitDefaultPreset("", preset));
        const std::vector<std::string> errors = init.At("error");
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].rfind("Read preset failed : ", 0), 0u) << errors[0];
        const std::string tail = " \n[LOG] ## initPresetPath = " + layout.Data() +
                                 "/tmp/defaultpreset.pref\n[LOG] ## path = " + layout.Data() +
                                 "/tmp/defaultpreset.pref";
        EXPECT_EQ(errors[0].substr(errors[0].size() - tail.size()), tail);
        EXPECT_EQ(preset, kept);
    }

    // A folder where the user default file should be counts as "something exists" and fails to read.
    init.Clear();
    const Layout folder;
    std::filesystem::create_directories(folder.Data() + "/tmp/defaultpreset.pref");
    EXPECT_FALSE(folder.Locator().InitDefaultPreset("", preset));
    EXPECT_EQ(init.At("error").size(), 1u);
    EXPECT_EQ(preset, kept);
}

} // namespace
} // namespace Halvorn::WrapperLib
