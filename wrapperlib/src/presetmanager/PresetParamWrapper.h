#pragma once

#include "Params/ParamDescriptor.h"
#include "Preset/IPresetParamWrapper.h"
#include "presetmanager/PresetParamWrapperHost.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Halvorn::WrapperLib
{

/**
 * The plug-in's bridge between preset records and parameter objects. It applies the values of a
 * preset to the parameters of one part or of the whole instrument in one pass, captures current
 * values back into a record, removes the values a load or save must not touch, converts values
 * saved by older instrument versions and answers name, id and version queries.
 *
 * A filter (a set of descriptor flag bits a parameter must all carry; 0 = none) and an apply mode
 * (2: through the controller's thread-safe setter; 1 or 4: directly on the parameter object,
 * silently or with notification) are chosen by the Set...Mode calls and stay until the next one.
 *
 * Holds no lock: it runs on the thread that performs a load (the loader's worker with target 1,
 * or the message thread); callers serialise loads. Owned by the preset manager.
 */
class PresetParamWrapper : public JuceHalvornLib::IPresetParamWrapper
{
public:
    /** The flag bits the filter can hold. */
    static constexpr uint64_t kFilterMask = 0x7FFFF;
    /** This instrument's catalogue row. */
    static constexpr int32_t kThisInstrument = 25;
    /** Ids whose value without bit 31 reaches this many name no slot. */
    static constexpr uint32_t kNoSlotIdStart = 4000000;

    /**
     * @param host the controller side, not owned; must outlive the wrapper
     * @param instrumentVersion this instrument's version text (major.minor.bugfix.build)
     */
    explicit PresetParamWrapper(IPresetParamWrapperHost& host, std::string instrumentVersion = GetBuildVersion());

    /** The version text this build was made with. */
    static std::string GetBuildVersion();

    void ClearParamFilter() override { SetFilter(0); }
    void SetStateLoadMode() override;
    void SetPresetLoadMode() override;
    void SetPresetSaveMode() override;
    void SetPresetApplyMode() override;
    void SetMidiAssignableMode() override;

    void RemoveFilteredParams(JuceHalvornLib::PresetData& preset, uint32_t slot, int target) override;
    void ConvertParamFromOldVersion(JuceHalvornLib::PresetData& preset, uint32_t paramId, int target) override;
    bool ConvertSlotFromOldVersion(JuceHalvornLib::PresetData& preset, uint32_t slot, int target) override;
    void ApplyParamFromPreset(JuceHalvornLib::PresetData& preset, uint32_t paramId, int target) override;
    void StoreParamInPreset(JuceHalvornLib::PresetData& preset, uint32_t paramId, int target) override;

    std::string GetParamDisplayNameById(uint32_t paramId) override;
    std::string GetParamNameById(uint32_t paramId) override;
    uint32_t GetParamSingleId(uint32_t paramId) override;
    std::vector<uint32_t> GetParamIds(uint32_t slot, int target) override;

    bool ApplyPreset(JuceHalvornLib::PresetData& preset, uint32_t slot, int target) override;

    std::string GetInstrumentVersion(int32_t instrumentId) override;

    /**
     * Converts the stored value of one versioned parameter (key `key`, part `slot`) from the
     * instrument version the preset was saved with to the newest definition: item lists by item
     * name, ranges by the shown value. Any thread that owns the record.
     */
    void ConvertVersionedValue(JuceHalvornLib::PresetData& preset, const ParamDescriptor& descriptor,
                               const std::string& key, uint32_t slot);

    /** The filter word (only its low 19 bits are used). */
    uint64_t GetParamFilter() const { return mParamFilter; }
    /** The apply mode (2, or 1 / 4 for the direct path). */
    int32_t GetApplyMode() const { return mApplyMode; }

private:
    /** The slot a value is applied to, with the table in use. */
    struct SlotContext
    {
        uint32_t mSlot = 0;
        bool mPending = false;
    };

    /** Replaces the 19 filter bits, keeping the upper bits of the word. */
    void SetFilter(uint64_t bits) { mParamFilter = (mParamFilter & ~kFilterMask) | (bits & kFilterMask); }
    /** Whether a descriptor takes part under the current filter (resetonload always does). */
    bool PassesFilter(const ParamDescriptor& descriptor) const;
    /** The slots a part number covers: [slot], or the filled slots among 0, 1, 2 for slot 0. */
    std::vector<uint32_t> GetSlotList(uint32_t slot, bool pending);
    /** The descriptor of a global id in the table chosen by `pending` (logs out-of-range ids). */
    const ParamDescriptor& LookupDescriptor(uint32_t id, bool pending);
    /** The descriptor for the name queries: current table, no message for ids naming no slot. */
    const ParamDescriptor& QueryDescriptor(uint32_t id);
    /** Builds the value of one parameter from the preset and hands it on. */
    void ApplyPresetValue(const SlotContext& context, const std::string& key, const ParamDescriptor& descriptor,
                          const JuceHalvornLib::PresetData& preset, uint32_t id);
    /** Hands a value to the controller (mode 2) or directly to the parameter object. */
    void HandOn(const SlotContext& context, const ParamDescriptor& descriptor, uint32_t id, ParamValue&& value);
    /** The record key of a descriptor in a slot: the plain name for slot 0, "_Slot<n>_" + name otherwise. */
    const std::string& KeyOf(uint32_t slot, const ParamDescriptor& descriptor);

    IPresetParamWrapperHost& mHost;
    uint64_t mParamFilter = 0;
    int32_t mApplyMode = 4;
    std::string mInstrumentVersion;
    /** Reused key buffer of KeyOf for slots other than 0. */
    std::string mKeyBuffer;
};

} // namespace Halvorn::WrapperLib
