#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace Halvorn::WrapperLib
{

/**
 * The kinds of host application the plug-in knows. The numbers are stored (they are the items of the
 * internal parameter "PluginHostType"), so never reorder them. Several kinds are valid values that
 * host detection never returns.
 */
enum class PluginHostType : uint32_t
{
    kUnknownHost = 0,
    kAbletonLive6 = 1,
    kAbletonLive7 = 2,
    kAbletonLive8 = 3,
    kAbletonLive = 4,
    kAdobeAudition = 5,
    kAdobePremiere = 6,
    kAppleLogic = 7,
    kArdour = 8,
    kStandaloneHalvorn = 9,
    kBitwigStudio = 10,
    kCakewalkSonar8 = 11,
    kCakewalkSonar = 12,
    kProTools = 13,
    kDigitalPerformer = 14,
    kFruityLoops = 15,
    kGarageBand = 16,
    kMagixSamplitude = 17,
    kMainStage = 18,
    kPyramix = 19,
    kMuseReceptor = 20,
    kReaper = 21,
    kSteinbergCubase4 = 22,
    kSteinbergCubase5 = 23,
    kSteinbergCubase5Bridged = 24,
    kSteinbergCubase6 = 25,
    kSteinbergCubase7 = 26,
    kSteinbergCubase = 27,
    kSteinbergNuendo3 = 28,
    kSteinbergNuendo4 = 29,
    kSteinbergNuendo5 = 30,
    kSteinbergNuendo = 31,
    kSteinbergWavelab5 = 32,
    kSteinbergWavelab6 = 33,
    kSteinbergWavelab7 = 34,
    kSteinbergWavelab8 = 35,
    kSteinbergWavelab = 36,
    kSteinbergTestHost = 37,
    kStudioOne = 38,
    kTracktion3 = 39,
    kTracktion = 40,
    kWaveBurner = 41,
    kVBVSTScanner = 42,
    kMixbus = 43,
    kReason = 44,
    kKompleteKontrol = 45,
    kMaschine = 46,
    kWaveform = 47,
};

/** The number of host kinds (and of items of the "PluginHostType" parameter). */
inline constexpr uint32_t kNumPluginHostTypes = 48;

/**
 * The coarse host grouping the controller tests for host-specific behaviour; every host kind
 * without a group of its own is kHostFamilyOther.
 */
enum HostFamily : int32_t
{
    kHostFamilyOther = 0,
    kHostFamilyAbletonLive = 1,
    kHostFamilyLogic = 2,
    kHostFamilyFruityLoops = 3,
    kHostFamilyCubase = 4,
    kHostFamilySonar = 5,
    kHostFamilyStudioOne = 6,
    kHostFamilyProTools = 7,
    kHostFamilyMainStage = 8,
    kHostFamilyGarageBand = 9,
    kHostFamilyReaper = 10,
    kHostFamilyDigitalPerformer = 11,
};

/** The display names of the host kinds, indexed by kind. Any thread. */
const std::array<std::string_view, kNumPluginHostTypes>& GetPluginHostTypeNames();

/** The display name of `kind`; "Unknown Host" for a value outside the table. Any thread. */
std::string_view GetPluginHostTypeName(PluginHostType kind);

/** The host family of `kind` (kHostFamilyOther for kinds without one, and for unknown values). Any thread. */
HostFamily GetHostFamily(PluginHostType kind);

/** The normalised value that selects `kind` among the 48 items of "PluginHostType": kind / 47. Any thread. */
double GetPluginHostTypeNormalizedValue(PluginHostType kind);

} // namespace Halvorn::WrapperLib
