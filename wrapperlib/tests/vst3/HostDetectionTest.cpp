#include "HostDetection.h"
#include "PluginHostType.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace Halvorn::WrapperLib
{
namespace
{

using K = PluginHostType;

struct DetectionCase
{
    const char* mPath;
    K mExpected;
};

// Each row is a trap: the rule that must win, and a later (or earlier) rule that would also match.
const DetectionCase kDetectionCases[] = {
    // Versioned path rules come before the name rule.
    { "/Applications/Ableton Live 8.2/Live", K::kAbletonLive8 },
    { "/opt/Ableton Live 6.0/Live", K::kAbletonLive6 },
    { "/opt/Live 7.1/bin/Live", K::kAbletonLive7 },
    { "/opt/Ableton Live 9/Live", K::kAbletonLive },
    { "/usr/bin/OLIVER", K::kAbletonLive },
    // The name rule looks at the name only: "Live" in a folder is not a match.
    { "/home/live/bin/some-daw", K::kUnknownHost },
    // Case does not matter.
    { "/usr/local/bin/REAPER", K::kReaper },
    { "/usr/bin/reaper", K::kReaper },
    { "/opt/bin/ReApEr64", K::kReaper },
    // Versioned Nuendo/Cubase names before the plain ones.
    { "/opt/Nuendo 3", K::kSteinbergNuendo3 },
    { "/opt/Nuendo 4", K::kSteinbergNuendo4 },
    { "/opt/Nuendo 5", K::kSteinbergNuendo5 },
    { "/opt/Nuendo 12", K::kSteinbergNuendo },
    { "/opt/Cubase 4", K::kSteinbergCubase4 },
    { "/opt/Cubase 5", K::kSteinbergCubase5 },
    { "/opt/Cubase 6", K::kSteinbergCubase6 },
    { "/opt/Cubase 7", K::kSteinbergCubase7 },
    { "/opt/Cubase 13", K::kSteinbergCubase },
    // Wavelab versions are path rules; the plain one is a name rule.
    { "/opt/Wavelab 7/bin/wl", K::kSteinbergWavelab7 },
    { "/opt/Wavelab 8/bin/wl", K::kSteinbergWavelab8 },
    { "/opt/Wavelab 9/bin/wl", K::kUnknownHost },
    { "/opt/bin/Wavelab 9", K::kSteinbergWavelab },
    // "Studio One" is searched in the path, "Tracktion 3" too.
    { "/opt/Studio One 5/bin/daw", K::kStudioOne },
    { "/opt/Tracktion 3/bin/t", K::kTracktion3 },
    { "/opt/bin/Tracktion 7", K::kTracktion },
    // "FL" catches many names that no earlier rule took; an earlier rule wins over it.
    { "/opt/bin/FL64", K::kFruityLoops },
    { "/opt/bin/Flstudio", K::kFruityLoops },
    { "/opt/bin/Waveflow", K::kFruityLoops },
    { "/opt/bin/Logic Pro FL", K::kAppleLogic },
    { "/opt/bin/Digital Performer", K::kDigitalPerformer },
    { "/opt/bin/WaveBurner", K::kWaveBurner },
    { "/opt/bin/Adobe Premiere Pro", K::kAdobePremiere },
    { "/opt/bin/Pro Tools", K::kProTools },
    { "/opt/bin/Bitwig Studio", K::kBitwigStudio },
    { "/opt/bin/GarageBand", K::kGarageBand },
    { "/opt/bin/MainStage 3", K::kMainStage },
    { "/opt/bin/Mixbus32C", K::kMixbus },
    { "/opt/bin/Reason 12", K::kReason },
    { "/opt/bin/Komplete Kontrol", K::kKompleteKontrol },
    { "/opt/bin/Maschine 2", K::kMaschine },
    { "/opt/bin/Waveform 12", K::kWaveform },
    // Our own standalone application, only when nothing earlier matched.
    { "/opt/Fenmar/Fenmar V", K::kStandaloneHalvorn },
    { "/opt/Fenmar/fenmar v", K::kStandaloneHalvorn },
    { "/opt/Fenmar/Fenmar V Live", K::kAbletonLive },
    // A name without a slash is the whole path; an empty path matches nothing.
    { "Bitwig", K::kBitwigStudio },
    { "", K::kUnknownHost },
    { "/usr/bin/bash", K::kUnknownHost },
};

TEST(HostDetectionTest, RulesAreTriedInOrderAndTheFirstMatchWins)
{
    for (const DetectionCase& c : kDetectionCases)
        EXPECT_EQ(DetectHostApplication(c.mPath, ""), c.mExpected) << "path: \"" << c.mPath << "\"";
}

TEST(HostDetectionTest, InsideTheAudioUnitHostingServiceTheBundleNameStandsForPathAndName)
{
    const std::string service = "/System/Library/Frameworks/AudioToolbox.framework/XPCServices/"
                                "AUHostingServiceXPC.xpc/Contents/MacOS/AUHostingServiceXPC";
    EXPECT_EQ(DetectHostApplication(service, "Live 8.1"), K::kAbletonLive8); // a path rule on the name
    EXPECT_EQ(DetectHostApplication(service, "Studio One"), K::kStudioOne);
    EXPECT_EQ(DetectHostApplication(service, "GarageBand"), K::kGarageBand);
    EXPECT_EQ(DetectHostApplication(service, ""), K::kUnknownHost);
    // The service's own path would otherwise decide nothing either; the substitution is by path only.
    EXPECT_EQ(DetectHostApplication("/opt/Reason/Reason", "Live"), K::kReason);
}

TEST(HostDetectionTest, KindsWithoutARuleAreNeverReturned)
{
    std::set<K> produced;
    for (const DetectionCase& c : kDetectionCases)
        produced.insert(DetectHostApplication(c.mPath, ""));
    for (const K never : { K::kAdobeAudition, K::kArdour, K::kCakewalkSonar8, K::kCakewalkSonar, K::kMagixSamplitude,
                           K::kPyramix, K::kMuseReceptor, K::kSteinbergCubase5Bridged, K::kSteinbergWavelab5,
                           K::kSteinbergWavelab6, K::kSteinbergTestHost, K::kVBVSTScanner })
    {
        EXPECT_EQ(produced.count(never), 0u) << static_cast<uint32_t>(never);
        // Not even an executable named after the kind's display name gives it.
        const std::string path = "/opt/bin/" + std::string(GetPluginHostTypeName(never));
        EXPECT_NE(DetectHostApplication(path, ""), never) << path;
    }
    // Every kind a rule produces is covered by the table above (so it exercises all 35 rules).
    EXPECT_EQ(produced.size(), 36u); // 35 rule kinds + unknown
}

TEST(HostDetectionTest, TheProductionPathIsThisTestBinaryAndNoHost)
{
    // The test binary's name matches no rule; the production entry reads the real executable path.
    EXPECT_EQ(DetectHostApplication(), K::kUnknownHost);
    EXPECT_EQ(GetMainBundleName(), "");
}

TEST(HostDetectionTest, ContainsIgnoringCaseOnEdges)
{
    EXPECT_TRUE(ContainsIgnoringCase("abc", ""));
    EXPECT_TRUE(ContainsIgnoringCase("", ""));
    EXPECT_FALSE(ContainsIgnoringCase("", "a"));
    EXPECT_FALSE(ContainsIgnoringCase("Liv", "Live"));
    EXPECT_TRUE(ContainsIgnoringCase("xxLIVExx", "live"));
}

TEST(PluginHostTypeTest, DisplayNamesAreTheFortyEightParameterItemsInOrder)
{
    const char* const kExpected[] = {
        "Unknown Host",
        "Ableton Live 6",
        "Ableton Live 7",
        "Ableton Live 8",
        "Ableton Live",
        "Adobe Audition",
        "Adobe Premiere",
        "Apple Logic",
        "Ardour",
        "Standalone Halvorn",
        "Bitwig Studio",
        "Cakewalk Sonar 8",
        "Cakewalk Sonar",
        "ProTools",
        "DigitalPerformer",
        "FruityLoops",
        "Garage Band",
        "Magix Samplitude",
        "Main Stage",
        "Pyramix",
        "Muse Receptor",
        "Reaper",
        "Steinberg Cubase 4",
        "Steinberg Cubase 5",
        "Steinberg Cubase 5 Bridged",
        "Steinberg Cubase 6",
        "Steinberg Cubase 7",
        "Steinberg Cubase",
        "Steinberg Nuendo 3",
        "Steinberg Nuendo 4",
        "Steinberg Nuendo 5",
        "Steinberg Nuendo",
        "Steinberg Wavelab 5",
        "Steinberg Wavelab 6",
        "Steinberg Wavelab 7",
        "Steinberg Wavelab 8",
        "Steinberg Wavelab",
        "Steinberg TestHost",
        "Studio One",
        "Tracktion 3",
        "Tracktion",
        "WaveBurner",
        "VBVSTScanner",
        "Mixbus",
        "Reason",
        "Komplete Kontrol",
        "Maschine",
        "Waveform",
    };
    static_assert(std::size(kExpected) == kNumPluginHostTypes);
    const auto& names = GetPluginHostTypeNames();
    for (uint32_t kind = 0; kind < kNumPluginHostTypes; ++kind)
    {
        EXPECT_EQ(names[kind], kExpected[kind]) << kind;
        EXPECT_EQ(GetPluginHostTypeName(static_cast<K>(kind)), kExpected[kind]);
    }
    EXPECT_EQ(GetPluginHostTypeName(static_cast<K>(48)), "Unknown Host");
    EXPECT_EQ(GetPluginHostTypeName(K::kWaveform), "Waveform");
}

TEST(PluginHostTypeTest, NormalisedValueSelectsTheKindsItem)
{
    EXPECT_DOUBLE_EQ(GetPluginHostTypeNormalizedValue(K::kUnknownHost), 0.0);
    EXPECT_DOUBLE_EQ(GetPluginHostTypeNormalizedValue(K::kWaveform), 1.0);
    for (uint32_t kind = 0; kind < kNumPluginHostTypes; ++kind)
    {
        const double value = GetPluginHostTypeNormalizedValue(static_cast<K>(kind));
        EXPECT_EQ(static_cast<uint32_t>(value * 47.0 + 0.5), kind);
    }
}

TEST(PluginHostTypeTest, HostFamilyOfEveryKind)
{
    std::map<uint32_t, HostFamily> expected = {
        { 1, kHostFamilyAbletonLive }, { 2, kHostFamilyAbletonLive },
        { 3, kHostFamilyAbletonLive }, { 4, kHostFamilyAbletonLive },
        { 7, kHostFamilyLogic },       { 15, kHostFamilyFruityLoops },
        { 22, kHostFamilyCubase },     { 23, kHostFamilyCubase },
        { 24, kHostFamilyCubase },     { 25, kHostFamilyCubase },
        { 26, kHostFamilyCubase },     { 27, kHostFamilyCubase },
        { 11, kHostFamilySonar },      { 12, kHostFamilySonar },
        { 38, kHostFamilyStudioOne },  { 13, kHostFamilyProTools },
        { 18, kHostFamilyMainStage },  { 16, kHostFamilyGarageBand },
        { 21, kHostFamilyReaper },     { 14, kHostFamilyDigitalPerformer },
    };
    for (uint32_t kind = 0; kind <= kNumPluginHostTypes; ++kind)
    {
        const auto it = expected.find(kind);
        const HostFamily want = it == expected.end() ? kHostFamilyOther : it->second;
        EXPECT_EQ(GetHostFamily(static_cast<K>(kind)), want) << kind;
    }
    EXPECT_EQ(static_cast<int32_t>(kHostFamilyDigitalPerformer), 11);
    EXPECT_EQ(static_cast<int32_t>(kHostFamilyProTools), 7);
}

} // namespace
} // namespace Halvorn::WrapperLib
