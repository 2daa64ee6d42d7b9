#pragma once

#include "Preset/PresetData.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Halvorn::JuceHalvornLib
{

/**
 * Brings a preset saved by an older release of an instrument of the family up to date, in memory,
 * right after it was read and before anything applies it. Rules are keyed by instrument id (25 this
 * instrument, 60 and 1 the multi-instrument host) and mostly by the version that saved the preset
 * or the part; only the values, the data values and the part lists of the record change.
 *
 * Reading a parameter creates it with 0 when the record lacks it, except where a rule looks a name
 * up without creating it. The steps are not all idempotent (the effect conversions of instrument
 * 51, the host effect correction, one factory correction): run the upgrade once per read.
 *
 * Immutable after construction: any thread, on a record no other thread uses meanwhile.
 */
class PresetUpgrade
{
public:
    /** Brings the classification of one header into the current taxonomy (the category list). */
    using CategoryNormaliser = std::function<void(PresetDataId&)>;

    /** Id with every bit set: an empty mapping, never changed. */
    static constexpr uint32_t kEmptyMapping = 0xFFFFFFFFu;
    /** Bit of a mapped id that marks an internal (not host-visible) parameter. */
    static constexpr uint32_t kInternalBit = 0x80000000u;

    /** `normaliseCategories` may be empty: the category steps are skipped then. */
    explicit PresetUpgrade(CategoryNormaliser normaliseCategories = {});

    /**
     * The whole upgrade: the header's categories, the header's pass, every part's categories, the
     * structure fixes of the host kinds, then one pass per part. Always true; exceptions from the
     * steps (a category rule) leave the record partly upgraded and are not caught here.
     */
    bool UpgradeAfterLoad(PresetData& preset) const;

    /**
     * One pass over the header (`index` 0) or over part `index` (1-based, prefixed values of a host
     * multi preset). Throws std::out_of_range for a part beyond the record's part list.
     */
    void UpgradePart(PresetData& preset, unsigned index) const;

    /**
     * Rewrites the targets of macro `macroName` (keys `prefix` + macroName + "_Mapped" j, j = 1..36):
     * a target on internal parameter oldIds[n] becomes internal parameter newFirstId + oldIds[n] -
     * oldIds[0]. Absent slots, empty mappings and unlisted targets stay as they are.
     */
    static void RemapMacroTargets(PresetData& preset, const std::string& prefix, const std::string& macroName,
                                  const std::vector<uint32_t>& oldIds, uint32_t newFirstId);

    /**
     * Shifts the targets of macro `macroName`: for each threshold in order, a running id at least
     * that high (unsigned) grows by the matching shift. Nothing happens when the lists differ in
     * length; empty mappings are skipped.
     */
    static void ShiftMacroTargets(PresetData& preset, const std::string& prefix, const std::string& macroName,
                                  const std::vector<uint32_t>& thresholds, const std::vector<uint32_t>& shifts);

    /**
     * Version tests of the header rules: each text reads as the number at its start, the one after
     * the first '.', the one after the second '.' (leading digits like atoi; 0 when missing), so
     * "1..2" is 1.0.2 and anything after the third number is ignored. No log.
     */
    static bool IsVersionLower(std::string_view version, std::string_view reference);
    static bool IsVersionLowerOrEqual(std::string_view version, std::string_view reference);

    /** The id held by a mapping text (first four bytes, least significant first); kEmptyMapping when shorter. */
    static uint32_t ReadMappedId(const std::string& bytes);
    /** The four-byte text of a mapped id. */
    static std::string MappedIdText(uint32_t id);

private:
    /** The state of one pass: part kind, version and prefix. */
    struct Pass
    {
        unsigned mIndex = 0;
        int32_t mKind = 0;
        std::string mVersion;
        std::string mPrefix;
    };

    static void ConvertAlgorithm(PresetData& preset, const Pass& pass);
    static void ConvertEffectsOf51(PresetData& preset, const Pass& pass);
    static void RenameHostMacros(PresetData& preset);
    static void RemoveSlot0MacrosOfSingleHostPreset(PresetData& preset, const Pass& pass);
    static void RenumberHardwareMappings(PresetData& preset);
    static void RenumberMacroTargets(PresetData& preset, const Pass& pass);
    static void CorrectHostEffects(PresetData& preset, const Pass& pass);
    static void FixHostStructure(PresetData& preset);

    CategoryNormaliser mNormaliseCategories;
};

} // namespace Halvorn::JuceHalvornLib
