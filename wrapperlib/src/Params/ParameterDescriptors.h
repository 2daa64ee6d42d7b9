#pragma once

#include "Params/ItemList.h"
#include "Params/ParamDescriptor.h"
#include "math/mapping/IPotardMappingCustom.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Halvorn::WrapperLib
{

/** A descriptor filed in a category list, with its local id. */
struct DescriptorRef
{
    uint32_t mId;
    const ParamDescriptor* mDescriptor;
};

/** A transmitted descriptor filed for the engine, with its index (local id with bit 31 cleared). */
struct EngineParamRef
{
    uint32_t mIndex;
    const ParamDescriptor* mDescriptor;
};

/** The engine parameters of one kind: those whose value goes with the state, and with presets. */
struct EngineParamLists
{
    std::vector<EngineParamRef> mState;
    std::vector<EngineParamRef> mPreset;
};

/**
 * The parameter descriptors of one instrument: the host-visible and internal lists (index = local id
 * with bit 31 cleared), the name and engine-id indexes, the category lists that preset, state,
 * preference, undo and engine code walk, the MIDI controller tables, and the item lists and custom
 * mappings that the descriptors point to (owned here, alive as long as the set).
 *
 * Filled once by the description reader (Reserve, then AddDescriptor ...), then bound to the engine
 * by the plug-ins manager; afterwards only read, by the message thread and the audio thread. No lock:
 * writers and readers never overlap. All ids here are local ids.
 */
class ParameterDescriptors
{
public:
    /** {parameter id, present}: the answer of the MIDI channel tables. */
    using OptionalId = std::optional<uint32_t>;

    ParameterDescriptors() = default;
    ParameterDescriptors(const ParameterDescriptors&) = delete;
    ParameterDescriptors& operator=(const ParameterDescriptors&) = delete;

    /** Reserves both descriptor lists and sizes the name index for all of them. Loading thread, before the first add.
     */
    void Reserve(size_t vstCount, size_t internalCount);

    /**
     * Registers the name, appends the descriptor to the host-visible list (bit 31 of `id` clear) or
     * the internal list, and files it into the category lists. `id` must be the next index of its
     * list. A duplicate name throws CException name + ": duplicate parameter name." and adds nothing.
     * Loading thread.
     */
    void AddDescriptor(ParamDescriptor descriptor, uint32_t id);

    /** Adds name -> id to the name index; an existing name throws CException name + ": duplicate parameter name.". */
    void RegisterParamName(const std::string& name, uint32_t id);

    /**
     * The descriptor of a local id; beyond its list logs (category "internal", error) and answers the
     * default descriptor (empty name). Any thread.
     */
    const ParamDescriptor& GetDescriptor(uint32_t id) const;

    /** As GetDescriptor, but an id beyond its list throws CException "GetDescriptorForHalvornMandatoryParameter". */
    const ParamDescriptor& GetDescriptorForHalvornMandatoryParameter(uint32_t id) const;

    /**
     * The descriptor of a local id for the loader and the controller to adjust flags after filing
     * (the category lists are not refiled); null beyond its list. Loading or message thread.
     */
    ParamDescriptor* FindMutableDescriptor(uint32_t id);

    /** The local id of a name. Any thread. */
    std::optional<uint32_t> GetParamIdFromName(const std::string& name) const;

    /**
     * The index of the first MIDI CC helper among the host-visible parameters; while unset (all ones)
     * logs the failed condition and answers all ones anyway.
     */
    uint32_t GetFirstMIDICCHelperVstIndex() const;
    /** Sets the index of the first MIDI CC helper. Loading thread. */
    void SetFirstMIDIHelper(uint32_t index) { mFirstMIDIHelper = index; }
    /** The index of the first MIDI CC helper, all ones while unset (no log). */
    uint32_t GetFirstMIDIHelper() const { return mFirstMIDIHelper; }

    /**
     * Whether the id names one of the reserved parameters that the loader appends after the declared
     * ones: a host-visible id >= base - 94 (base: the first MIDI CC helper, or while unset the
     * host-visible count), an internal index >= internal count - 63. Lists shorter than 94 (63) have
     * no reserved parameter.
     */
    bool IsReservedParam(uint32_t id) const;

    /**
     * Registers the VST3 MIDI controller parameters of `controller`: the parameter `baseName`, then
     * "Channel<n>_" + baseName for n = 1..16 up to the first missing one (a missing one from channel
     * 2 on is logged). Host-visible ones become non-automatable, non-MIDI-assignable controller
     * parameters. An unknown base name does nothing. Loading thread.
     */
    void RegisterMidiChannelParams(const std::string& baseName, int32_t controller);

    /** Sets (channel or -1 for any, controller) -> the id of `name`; an unknown name does nothing. Loading thread. */
    void RegisterMidiControllerParam(const std::string& name, int32_t channel, int32_t controller);

    /**
     * The parameter of a VST3 controller on a channel: channel 17 and channels without a variant give
     * the base parameter; empty when the controller has no parameters.
     */
    OptionalId GetMidiChannelParamId(int32_t controller, uint16_t channel) const;

    /**
     * Binds a descriptor to its engine parameter index (and optionally the pre-processor's) and
     * indexes the engine indexes back to the id. An out-of-range id logs and answers false.
     * Plug-ins manager, while binding (no reader runs then).
     */
    bool SetDescriptorPlugInsBinding(uint32_t id, std::optional<uint32_t> preProcessor, uint32_t processor);

    /** The local id bound to an engine parameter index. */
    std::optional<uint32_t> GetParamIdFromEngineParamIndex(uint32_t engineIndex) const;

    /** Transmission to the processor (true) or none (false); an out-of-range id logs and answers false. */
    bool SetShouldBeSentToEngine(uint32_t id, bool send);

    /**
     * Adds a named mapping (a mapping table). An existing name throws CException
     * "Custom mapping '" + name + "' already defined" and drops the new mapping. Loading thread.
     */
    void AddCustomMapping(const std::string& name, std::unique_ptr<MappingTools::IPotardMappingCustom> mapping);
    /** The named mapping, or null. */
    const MappingTools::IPotardMappingCustom* FindCustomMapping(const std::string& name) const;

    /** Appends a new empty item list (implicit values), owned by this set. Loading thread. */
    ItemList& CreateItemList();

    /**
     * Writes the names of an instrument's parameters: "<rootnode>", "<vst>", one
     * `<param name="..." display_name="..."/>` line per host-visible parameter except the MIDI CC
     * helpers (VST flags exactly 0x400), "</vst>", "<internal>", one line per internal parameter,
     * "</internal>", "</rootnode>", a blank line. The five XML special characters of the names are
     * escaped. The file is replaced atomically; false when it cannot be written. An instrument
     * without descriptors throws std::out_of_range. Message thread.
     */
    static bool DumpToXml(const std::string& path, uint32_t instrumentId);
    /** The text that DumpToXml writes for this set. */
    std::string MakeXmlDump() const;

    // Read access to the lists (references into this set; valid as long as it lives).
    const std::vector<ParamDescriptor>& GetVstParamDescriptors() const { return mVstParamDescriptors; }
    const std::vector<ParamDescriptor>& GetInternalParamDescriptors() const { return mInternalParamDescriptors; }
    const std::map<int32_t, std::vector<OptionalId>>& GetMidiControllerChannelParams() const
    {
        return mMidiControllerChannelParams;
    }
    const std::map<std::pair<int32_t, int32_t>, uint32_t>& GetMidiControllerParams() const
    {
        return mMidiControllerParams;
    }
    const std::vector<DescriptorRef>& GetMappingParams() const { return mMappingParams; }
    const std::vector<DescriptorRef>& GetPrefFileParams() const { return mPrefFileParams; }
    const std::vector<DescriptorRef>& GetVersionedParams() const { return mVersionedParams; }
    const std::vector<uint32_t>& GetStateOnlyParamIds() const { return mStateOnlyParamIds; }
    const std::vector<uint32_t>& GetUnsavedParamIds() const { return mUnsavedParamIds; }
    const std::vector<uint32_t>& GetOptimizeLoadParamIds() const { return mOptimizeLoadParamIds; }
    const std::vector<DescriptorRef>& GetEngineListenerParams() const { return mEngineListenerParams; }
    const EngineParamLists& GetInternalFloatEngineParams() const { return mInternalFloatEngineParams; }
    const EngineParamLists& GetInternalDataEngineParams() const { return mInternalDataEngineParams; }
    const EngineParamLists& GetVstEngineParams() const { return mVstEngineParams; }
    const std::set<uint32_t>& GetStreamParamIds() const { return mStreamParamIds; }
    const std::map<uint32_t, uint32_t>& GetParamIdByEngineParamId() const { return mParamIdByEngineParamId; }
    size_t GetItemListCount() const { return mItemLists.size(); }
    const ParamDescriptor& GetDefaultDescriptor() const { return mDefaultDescriptor; }

    size_t GetVstParamCount() const { return mVstParamDescriptors.size(); }
    size_t GetInternalParamCount() const { return mInternalParamDescriptors.size(); }

    const std::string& GetInstrumentVersionGenerated() const { return mInstrumentVersionGenerated; }
    void SetInstrumentVersionGenerated(const std::string& text) { mInstrumentVersionGenerated = text; }

    /** The version of the parameter description. */
    void SetVersion(uint8_t major, uint8_t minor, uint8_t bugfix)
    {
        mVersionMajor = major;
        mVersionMinor = minor;
        mVersionBugfix = bugfix;
    }
    uint8_t GetVersionMajor() const { return mVersionMajor; }
    uint8_t GetVersionMinor() const { return mVersionMinor; }
    uint8_t GetVersionBugfix() const { return mVersionBugfix; }

private:
    /** Files the descriptor just appended under `id` into the category lists. */
    void FileDescriptor(const ParamDescriptor& descriptor, uint32_t id);
    /** Re-points every filed reference after a descriptor list had to grow past its reserved size. */
    void RepointReferences();
    /** Marks a host-visible parameter as a VST3 MIDI controller parameter. */
    void MarkMidiControllerParam(uint32_t id);
    /** Whether `id` lies inside its list; logs like the binding operations otherwise. */
    bool CheckBindingId(uint32_t id) const;

    std::vector<ParamDescriptor> mVstParamDescriptors;
    std::map<int32_t, std::vector<OptionalId>> mMidiControllerChannelParams;
    std::map<std::pair<int32_t, int32_t>, uint32_t> mMidiControllerParams;
    std::vector<ParamDescriptor> mInternalParamDescriptors;
    std::vector<DescriptorRef> mMappingParams;
    std::vector<DescriptorRef> mPrefFileParams;
    std::vector<DescriptorRef> mVersionedParams;
    std::vector<uint32_t> mStateOnlyParamIds;
    std::vector<uint32_t> mUnsavedParamIds;
    std::vector<uint32_t> mOptimizeLoadParamIds;
    std::vector<DescriptorRef> mEngineListenerParams;
    EngineParamLists mInternalFloatEngineParams;
    EngineParamLists mInternalDataEngineParams;
    EngineParamLists mVstEngineParams;
    std::set<uint32_t> mStreamParamIds;
    std::vector<std::unique_ptr<ItemList>> mItemLists;
    std::unordered_map<std::string, std::unique_ptr<MappingTools::IPotardMappingCustom>> mCustomMappings;
    std::string mInstrumentVersionGenerated;
    ParamDescriptor mDefaultDescriptor;
    uint32_t mFirstMIDIHelper = 0xFFFFFFFFu;
    uint8_t mVersionMajor = 0;
    uint8_t mVersionMinor = 0;
    uint8_t mVersionBugfix = 0;
    std::unordered_map<std::string, uint32_t> mParamIdsByName;
    std::map<uint32_t, uint32_t> mParamIdByEngineParamId;
};

} // namespace Halvorn::WrapperLib
