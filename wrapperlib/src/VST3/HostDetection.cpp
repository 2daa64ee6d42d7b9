#include "HostDetection.h"

#include "Resources.h"

#include <algorithm>
#include <array>
#include <locale>

namespace Halvorn::WrapperLib
{

namespace
{

enum class SearchIn
{
    kPath,
    kName,
};

struct HostRule
{
    SearchIn mSearchIn;
    std::string_view mText;
    PluginHostType mKind;
};

using K = PluginHostType;

// Tried in order; the first match wins. Versioned texts come before the plain ones that they contain.
constexpr std::array<HostRule, 35> kHostRules = { {
    { SearchIn::kPath, "Live 6.", K::kAbletonLive6 },
    { SearchIn::kPath, "Live 7.", K::kAbletonLive7 },
    { SearchIn::kPath, "Live 8.", K::kAbletonLive8 },
    { SearchIn::kName, "Live", K::kAbletonLive },
    { SearchIn::kName, "Adobe Premiere", K::kAdobePremiere },
    { SearchIn::kName, "Logic", K::kAppleLogic },
    { SearchIn::kName, "Pro Tools", K::kProTools },
    { SearchIn::kName, "Nuendo 3", K::kSteinbergNuendo3 },
    { SearchIn::kName, "Nuendo 4", K::kSteinbergNuendo4 },
    { SearchIn::kName, "Nuendo 5", K::kSteinbergNuendo5 },
    { SearchIn::kName, "Nuendo", K::kSteinbergNuendo },
    { SearchIn::kName, "Cubase 4", K::kSteinbergCubase4 },
    { SearchIn::kName, "Cubase 5", K::kSteinbergCubase5 },
    { SearchIn::kName, "Cubase 6", K::kSteinbergCubase6 },
    { SearchIn::kName, "Cubase 7", K::kSteinbergCubase7 },
    { SearchIn::kName, "Cubase", K::kSteinbergCubase },
    { SearchIn::kPath, "Wavelab 7", K::kSteinbergWavelab7 },
    { SearchIn::kPath, "Wavelab 8", K::kSteinbergWavelab8 },
    { SearchIn::kName, "Wavelab", K::kSteinbergWavelab },
    { SearchIn::kName, "WaveBurner", K::kWaveBurner },
    { SearchIn::kName, "Digital Performer", K::kDigitalPerformer },
    { SearchIn::kName, "reaper", K::kReaper },
    { SearchIn::kPath, "Studio One", K::kStudioOne },
    { SearchIn::kPath, "Tracktion 3", K::kTracktion3 },
    { SearchIn::kName, "Tracktion", K::kTracktion },
    { SearchIn::kName, "FL", K::kFruityLoops },
    { SearchIn::kName, "Bitwig", K::kBitwigStudio },
    { SearchIn::kName, "GarageBand", K::kGarageBand },
    { SearchIn::kName, "MainStage", K::kMainStage },
    { SearchIn::kName, "Mixbus", K::kMixbus },
    { SearchIn::kName, "Reason", K::kReason },
    { SearchIn::kName, "Komplete Kontrol", K::kKompleteKontrol },
    { SearchIn::kName, "Maschine", K::kMaschine },
    { SearchIn::kName, "Waveform", K::kWaveform },
    { SearchIn::kName, kStandaloneApplicationName, K::kStandaloneHalvorn },
} };

constexpr std::string_view kAudioUnitHostingService = "AUHostingServiceXPC";

} // namespace

bool ContainsIgnoringCase(std::string_view text, std::string_view what)
{
    const auto& facet = std::use_facet<std::ctype<char>>(std::locale());
    const auto found = std::search(text.begin(), text.end(), what.begin(), what.end(),
                                   [&facet](char a, char b) { return facet.toupper(a) == facet.toupper(b); });
    return found != text.end() || what.empty();
}

PluginHostType DetectHostApplication(const std::string& executablePath, const std::string& mainBundleName)
{
    std::string path = executablePath;
    const size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);

    // The system's Audio Unit hosting process says nothing about the host; its main bundle does.
    if (path.find(kAudioUnitHostingService) != std::string::npos)
    {
        path = mainBundleName;
        name = mainBundleName;
    }

    for (const HostRule& rule : kHostRules)
    {
        const std::string& searched = rule.mSearchIn == SearchIn::kPath ? path : name;
        if (ContainsIgnoringCase(searched, rule.mText))
            return rule.mKind;
    }
    return PluginHostType::kUnknownHost;
}

PluginHostType DetectHostApplication()
{
    // An unreadable executable path (reported by GetHostFullPath) is an empty text: no rule matches.
    const std::string path = GetHostFullPath();
    const std::string bundleName =
        path.find(kAudioUnitHostingService) != std::string::npos ? GetMainBundleName() : std::string();
    return DetectHostApplication(path, bundleName);
}

std::string GetMainBundleName()
{
    // No application bundles on Linux: there is no bundle-name key to read.
    return {};
}

} // namespace Halvorn::WrapperLib
