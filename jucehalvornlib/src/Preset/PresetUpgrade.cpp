#include "Preset/PresetUpgrade.h"

#include "Log.h"
#include "LogMacros.h"
#include "Preset/FactoryPresetCorrections.h"
#include "Preset/PresetPartNaming.h"
#include "StringUtils.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace Halvorn::JuceHalvornLib
{

namespace
{
constexpr const char* kCommon = "common";

/** The host kinds whose presets carry host macros and slot prefixes. */
constexpr int32_t kHostKind = 60;
constexpr int32_t kOldHostKind = 1;
/** This instrument. */
constexpr int32_t kThisInstrument = 25;
/** The single-precision 1/31, the step of the 31-position algorithm selector. */
constexpr float kAlgorithmStep = 0.032258064f;
/**
 * The first release that stores the algorithm as k/31 and stamps its version into every state and
 * preset it writes. What it and later releases wrote is exact: a value it saved on the old k/32
 * grid (an automated "Algorithm" at 0.125, say) is the user's value, not an old selector position.
 */
constexpr const char* kAlgorithmGridVersion = "1.10.0";

/** Like atoi on the text from `from`: blanks, a sign, leading digits; 0 without digits. Saturates. */
int64_t ReadLeadingNumber(std::string_view text, size_t from)
{
    size_t at = from;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])) != 0)
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    int64_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        value = std::min<int64_t>(value * 10 + (text[at] - '0'), std::numeric_limits<int32_t>::max());
    return negative ? -value : value;
}

/** The three numbers of a version text as the header rules read it (not ParseVersion's split). */
std::array<int64_t, 3> ReadVersionNumbers(std::string_view text)
{
    std::array<int64_t, 3> numbers {};
    size_t from = 0;
    for (size_t n = 0; n < numbers.size(); ++n)
    {
        numbers[n] = ReadLeadingNumber(text, from);
        const size_t dot = text.find('.', from);
        if (dot == std::string_view::npos)
            break;
        from = dot + 1;
    }
    return numbers;
}

/** Whether `value` is a whole number that an int holds. */
bool IsWholeInt(float value)
{
    return std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < 2147483520.0f;
}

/** "Macro" k "_Mapped" j for the four macros and their 36 slots. */
std::vector<std::string> AllMacroMappingNames()
{
    std::vector<std::string> names;
    for (int k = 1; k <= 4; ++k)
        for (int j = 1; j <= 36; ++j)
            names.push_back("Macro" + std::to_string(k) + "_Mapped" + std::to_string(j));
    return names;
}
} // namespace

PresetUpgrade::PresetUpgrade(CategoryNormaliser normaliseCategories)
    : mNormaliseCategories(std::move(normaliseCategories))
{
}

bool PresetUpgrade::UpgradeAfterLoad(PresetData& preset) const
{
    if (mNormaliseCategories)
        mNormaliseCategories(preset.id);
    UpgradePart(preset, 0);
    if (mNormaliseCategories)
        for (PresetDataId& child : preset.children)
            mNormaliseCategories(child);
    FixHostStructure(preset);
    // The part count is read again before each pass.
    for (unsigned index = 1; index <= preset.children.size(); ++index)
        UpgradePart(preset, index);
    return true;
}

void PresetUpgrade::UpgradePart(PresetData& preset, unsigned index) const
{
    Pass pass;
    pass.mIndex = index;
    if (index == 0)
    {
        pass.mKind = preset.id.instrumentId;
        pass.mVersion = preset.id.instrumentVersion;
    }
    else
    {
        const PresetDataId& part = preset.children.at(index - 1);
        pass.mKind = part.instrumentId;
        if (pass.mKind == 0)
            return;
        pass.mVersion = part.instrumentVersion;
        // Parts are always prefixed the host's way, whatever the header's kind.
        pass.mPrefix = GetSlotName(index, kHostKind).first;
    }

    ConvertAlgorithm(preset, pass);
    ConvertEffectsOf51(preset, pass);
    const int32_t headerKind = preset.id.instrumentId;
    if ((headerKind == kHostKind || headerKind == kOldHostKind) &&
        IsVersionLower(preset.id.instrumentVersion, "4.90.0"))
        RenameHostMacros(preset);
    RemoveSlot0MacrosOfSingleHostPreset(preset, pass);
    FactoryPresetCorrections::Apply(preset, pass.mKind);
    if (!preset.id.isFactory)
        RenumberHardwareMappings(preset);
    RenumberMacroTargets(preset, pass);
    CorrectHostEffects(preset, pass);
}

void PresetUpgrade::ConvertAlgorithm(PresetData& preset, const Pass& pass)
{
    if (pass.mKind != kThisInstrument)
        return;
    // A preset without a version is older than any release that wrote one.
    if (!pass.mVersion.empty() && !IsVersionLower(pass.mVersion, kAlgorithmGridVersion))
        return;
    // The writer drops values equal to their default, so a preset of this instrument may lack the
    // entry: there is nothing to convert then, and the preset stays readable.
    const auto found = preset.parameters.find(pass.mPrefix + "Algorithm");
    if (found == preset.parameters.end())
        return;
    // Older releases stored the algorithm as k/32, newer ones as k/31. Both tests use the value
    // read before the step: k/32 ends as k/31 (31/32 as 1), 1 and the k/31 values are kept.
    const float old = found->second;
    const float on32 = 32.0f * old;
    if (IsWholeInt(on32))
        found->second = static_cast<float>(static_cast<int>(on32)) * kAlgorithmStep;
    const float on31 = 31.0f * old;
    if (IsWholeInt(on31))
        found->second = static_cast<float>(static_cast<int>(on31)) * kAlgorithmStep;
}

void PresetUpgrade::ConvertEffectsOf51(PresetData& preset, const Pass& pass)
{
    if (pass.mKind != 51)
        return;
    std::map<std::string, float>& values = preset.parameters;
    const std::string& headerVersion = preset.id.instrumentVersion;
    if (IsVersionLowerOrEqual(headerVersion, "0.90.1.B"))
        for (const char* name : { "FX1_Compressor_InputGain", "FX2_Compressor_InputGain", "FX3_Compressor_InputGain" })
        {
            float& gain = values[name];
            gain = std::min(std::max(2.0f * gain - 0.5f, 0.0f), 1.0f);
        }
    if (IsVersionLowerOrEqual(headerVersion, "0.90.5.B"))
    {
        // From the old S-shaped depth scale to the logarithmic one (0, 0.5 and 1 stay in place).
        float& depth = values["Vibrato_Depth"];
        const float x = depth <= 0.5f ? 0.51556885f * std::exp(7.0f * depth - 3.5f) - 0.015568852f
                                      : 1.0155689f - 0.51556885f * std::exp(3.5f - 7.0f * depth);
        depth = std::log(664.14166f * x + 1.0f) * 0.15384616f;
    }
}

void PresetUpgrade::RenameHostMacros(PresetData& preset)
{
    for (const char* macro : { "Macro1", "Macro2", "Macro3", "Macro4" })
    {
        const std::string name(macro);
        if (auto value = preset.parameters.find(name); value != preset.parameters.end())
        {
            const float moved = value->second;
            preset.parameters.erase(value);
            preset.parameters["__" + name] = moved;
        }
        if (auto text = preset.dataParameters.find(name + "_Name"); text != preset.dataParameters.end())
        {
            std::string moved = std::move(text->second);
            preset.dataParameters.erase(text);
            preset.dataParameters["__" + name + "_Name"] = std::move(moved);
        }
    }
}

void PresetUpgrade::RemoveSlot0MacrosOfSingleHostPreset(PresetData& preset, const Pass& pass)
{
    const PresetDataId& id = preset.id;
    if (pass.mIndex != 0 || id.instrumentId != kHostKind || id.mode != 1 ||
        (id.instrumentPart1 != 0 && id.instrumentPart2 != 0))
        return;
    CLog::GetInstance()->LogIfEnabled(kCommon, CLog::kNotice, "Remove macros on slot 0 on corrib single preset");
    static const std::vector<std::string> names = AllMacroMappingNames();
    PresetData::RemoveDataParams(preset, {}, names);
}

void PresetUpgrade::RenumberHardwareMappings(PresetData& preset)
{
    struct Row
    {
        int32_t mKind;
        const char* mLastVersion;
        uint32_t mLow;
        uint32_t mHigh;
    };
    static constexpr std::array<Row, 4> kRows { {
        { 38, "2.1.1", 369, 386 },
        { 4, "3.5.1", 1004, 1009 },
        { 11, "2.5.1", 108, 132 },
        { 27, "1.5.1", 254, 256 },
    } };
    const auto row =
        std::find_if(kRows.begin(), kRows.end(), [&](const Row& r) { return r.mKind == preset.id.instrumentId; });
    if (row == kRows.end() || !IsVersionLowerOrEqual(preset.id.instrumentVersion, row->mLastVersion))
        return;
    static const std::string kMappedPrefix = "__Mapped__";
    for (auto& [name, bytes] : preset.dataParameters)
    {
        if (name.size() < 10 || name.compare(0, kMappedPrefix.size(), kMappedPrefix) != 0)
            continue;
        // Internal ids (bit 31) lie above every range, so a second pass changes nothing.
        const uint32_t id = ReadMappedId(bytes);
        if (id >= row->mLow && id <= row->mHigh)
            bytes = MappedIdText((id - row->mLow) | kInternalBit);
    }
}

void PresetUpgrade::RenumberMacroTargets(PresetData& preset, const Pass& pass)
{
    const auto notNewerThan = [&pass](std::string_view reference)
    { return ParseVersion(pass.mVersion) <= ParseVersion(reference); };
    const std::string& prefix = pass.mPrefix;
    switch (pass.mKind)
    {
    case kThisInstrument:
        if (notNewerThan("1.8.0"))
            RemapMacroTargets(preset, prefix, "Macro1", { 11390 }, 0);
        break;
    case 36:
        if (notNewerThan("1.4.0"))
            RemapMacroTargets(preset, prefix, "Macro4", { 11030, 11031, 11032, 11033 }, 20);
        break;
    case 15:
        if (notNewerThan("2.8.0"))
            RemapMacroTargets(preset, prefix, "Macro3", { 10514 }, 0);
        break;
    case 52:
        if (notNewerThan("1.1.1"))
        {
            RemapMacroTargets(preset, prefix, "Macro1", { 10566, 10567, 10579 }, 0);
            std::vector<uint32_t> old;
            for (uint32_t m = 0; m < 12; ++m)
                for (uint32_t r = 0; r < 3; ++r)
                    old.push_back(10444 + 9 * m + r);
            RemapMacroTargets(preset, prefix, "Macro4", old, 22);
        }
        break;
    case 35:
        if (notNewerThan("1.4.0"))
        {
            std::vector<uint32_t> old;
            for (uint32_t m = 0; m < 24; ++m)
                old.push_back(10448 + 18 * m);
            RemapMacroTargets(preset, prefix, "Macro3", old, 6);
        }
        break;
    case 68:
        if (notNewerThan("0.90.0.B"))
            for (const char* macro : { "Macro1", "Macro2", "Macro3", "Macro4" })
                ShiftMacroTargets(preset, prefix, macro, { 92, 136, 269, 402 }, { 2, 1, 1, 1 });
        break;
    case 75:
        if (notNewerThan("0.90.1.2234"))
            for (const char* macro : { "Macro1", "Macro2", "Macro3", "Macro4" })
                ShiftMacroTargets(preset, prefix, macro, { 91 }, { 5 });
        break;
    default:
        break;
    }
}

void PresetUpgrade::CorrectHostEffects(PresetData& preset, const Pass& pass)
{
    if (preset.id.instrumentId != kHostKind || preset.id.mode != 1)
        return;
    const Version version = ParseVersion(pass.mVersion);
    if (!(ParseVersion("5.4.1") <= version && version <= ParseVersion("5.4.3.B")))
        return;
    const std::array<std::pair<const char*, const char*>, 2> pairs { { { "FX1_SELECTOR", "FX1_Dry_Wet" },
                                                                       { "FX2_SELECTOR", "FX2_Dry_Wet" } } };
    for (const auto& [selectorName, dryWetName] : pairs)
    {
        const auto selector = preset.parameters.find(selectorName);
        const auto dryWet = preset.parameters.find(dryWetName);
        if (selector == preset.parameters.end() || dryWet == preset.parameters.end())
            continue;
        // int(selector x 13) is 9 exactly for products in [9, 10).
        const float index = selector->second * 13.0f;
        if (index >= 9.0f && index < 10.0f)
            dryWet->second = std::min(2.0f * dryWet->second, 1.0f);
    }
}

void PresetUpgrade::FixHostStructure(PresetData& preset)
{
    const PresetDataId& id = preset.id;
    if (id.instrumentId == 58 && id.mode == 0)
    {
        preset.grandChildren.clear();
        preset.children.clear();
        return;
    }
    if (id.instrumentId == kHostKind && id.mode == 1 && preset.children.size() >= 2 && preset.grandChildren.size() >= 2)
    {
        if (preset.children[0].instrumentId == 58)
            preset.grandChildren[0].clear();
        if (preset.children[1].instrumentId == 58)
            preset.grandChildren[1].clear();
    }
}

void PresetUpgrade::RemapMacroTargets(PresetData& preset, const std::string& prefix, const std::string& macroName,
                                      const std::vector<uint32_t>& oldIds, uint32_t newFirstId)
{
    if (oldIds.empty())
        return;
    for (unsigned j = 1; j <= 36; ++j)
    {
        const auto found = preset.dataParameters.find(prefix + macroName + "_Mapped" + std::to_string(j));
        if (found == preset.dataParameters.end())
            continue;
        const uint32_t id = ReadMappedId(found->second);
        if (id == kEmptyMapping)
            continue;
        const auto old = std::find_if(oldIds.begin(), oldIds.end(),
                                      [id](uint32_t candidate) { return (candidate | kInternalBit) == id; });
        if (old != oldIds.end())
            found->second = MappedIdText((newFirstId + (*old - oldIds.front())) | kInternalBit);
    }
}

void PresetUpgrade::ShiftMacroTargets(PresetData& preset, const std::string& prefix, const std::string& macroName,
                                      const std::vector<uint32_t>& thresholds, const std::vector<uint32_t>& shifts)
{
    if (thresholds.size() != shifts.size())
        return;
    for (unsigned j = 1; j <= 36; ++j)
    {
        const auto found = preset.dataParameters.find(prefix + macroName + "_Mapped" + std::to_string(j));
        if (found == preset.dataParameters.end())
            continue;
        const uint32_t stored = ReadMappedId(found->second);
        if (stored == kEmptyMapping)
            continue;
        // The comparisons use the running id, so one shift can carry it over the next threshold.
        uint32_t shifted = stored;
        for (size_t n = 0; n < thresholds.size(); ++n)
            if (shifted >= thresholds[n])
                shifted += shifts[n];
        if (shifted != stored && shifted != kEmptyMapping)
            found->second = MappedIdText(shifted);
    }
}

bool PresetUpgrade::IsVersionLower(std::string_view version, std::string_view reference)
{
    return ReadVersionNumbers(version) < ReadVersionNumbers(reference);
}

bool PresetUpgrade::IsVersionLowerOrEqual(std::string_view version, std::string_view reference)
{
    return ReadVersionNumbers(version) <= ReadVersionNumbers(reference);
}

uint32_t PresetUpgrade::ReadMappedId(const std::string& bytes)
{
    if (bytes.size() < 4)
        return kEmptyMapping;
    uint32_t id = 0;
    for (size_t i = 0; i < 4; ++i)
        id |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return id;
}

std::string PresetUpgrade::MappedIdText(uint32_t id)
{
    std::string bytes(4, '\0');
    for (size_t i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((id >> (8 * i)) & 0xFFu);
    return bytes;
}

} // namespace Halvorn::JuceHalvornLib
