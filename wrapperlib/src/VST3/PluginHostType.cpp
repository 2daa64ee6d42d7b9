#include "PluginHostType.h"

namespace Halvorn::WrapperLib
{

const std::array<std::string_view, kNumPluginHostTypes>& GetPluginHostTypeNames()
{
    static constexpr std::array<std::string_view, kNumPluginHostTypes> kNames = {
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
    return kNames;
}

std::string_view GetPluginHostTypeName(PluginHostType kind)
{
    const auto index = static_cast<uint32_t>(kind);
    const auto& names = GetPluginHostTypeNames();
    return index < kNumPluginHostTypes ? names[index] : names[0];
}

HostFamily GetHostFamily(PluginHostType kind)
{
    using K = PluginHostType;
    switch (kind)
    {
    case K::kAbletonLive6:
    case K::kAbletonLive7:
    case K::kAbletonLive8:
    case K::kAbletonLive:
        return kHostFamilyAbletonLive;
    case K::kAppleLogic:
        return kHostFamilyLogic;
    case K::kFruityLoops:
        return kHostFamilyFruityLoops;
    case K::kSteinbergCubase4:
    case K::kSteinbergCubase5:
    case K::kSteinbergCubase5Bridged:
    case K::kSteinbergCubase6:
    case K::kSteinbergCubase7:
    case K::kSteinbergCubase:
        return kHostFamilyCubase;
    case K::kCakewalkSonar8:
    case K::kCakewalkSonar:
        return kHostFamilySonar;
    case K::kStudioOne:
        return kHostFamilyStudioOne;
    case K::kProTools:
        return kHostFamilyProTools;
    case K::kMainStage:
        return kHostFamilyMainStage;
    case K::kGarageBand:
        return kHostFamilyGarageBand;
    case K::kReaper:
        return kHostFamilyReaper;
    case K::kDigitalPerformer:
        return kHostFamilyDigitalPerformer;
    default:
        return kHostFamilyOther;
    }
}

double GetPluginHostTypeNormalizedValue(PluginHostType kind)
{
    return static_cast<double>(static_cast<uint32_t>(kind)) * (1.0 / static_cast<double>(kNumPluginHostTypes - 1));
}

} // namespace Halvorn::WrapperLib
