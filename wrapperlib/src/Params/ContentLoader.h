#pragma once

#include "Params/ItemList.h"
#include "Params/ParamDescriptor.h"
#include "Params/ParameterDescriptors.h"
#include "math/DoubleConstantTable.h"
#include "math/mapping/MappingHolder.h"
#include "presetmanager/XmlFileHolder.h"
#include "xml_tools/ConstantExpansion.h"
#include "xml_tools/MultiThreadLoader.h"
#include "xml_tools/XmlTools.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Halvorn::WrapperLib
{

/**
 * Reads one instrument's processor description (the parameter XML) into the instrument's
 * ParameterDescriptors and the process-wide ProcessorDescriptors: the engine library instances,
 * the constants, the named item lists and mapping tables, the `vst` and `internal` parameter
 * sections with their blocks, conditions and included files, and the reserved parameters every
 * instrument gets. Run through MultiThreadLoader::Load, so each file is read at most once per
 * process; ReadContent catches every failure, logs it and answers 2.
 *
 * Threads: one loader object is used by one thread at a time; loaders of different paths may run
 * at the same time (the shared registries take care of their own additions). Loading two
 * descriptions into the same instrument at the same time is not supported.
 *
 * The readers are spread over several source files by concern: constants and includes, the
 * section walk and blocks, one parameter node, its flags, item lists and mapping tables, value
 * lists and mappings, and the reserved parameters.
 */
class ContentLoader : public MultiThreadLoader
{
public:
    /** The host type that removes only the automation flag for `automatable="0"` (Studio One). */
    static constexpr int32_t kStudioOneHostType = 38;
    /** Largest data parameter a description may declare (`datasize`). */
    static constexpr int64_t kMaxDataSize = 16 * 1024 * 1024;
    /** Largest run of generated items (`nb`, or `from`..`to`). */
    static constexpr int64_t kMaxGeneratedItems = 100000;
    /** Largest number of parameters a section may hold: ids of more would run into the next slot. */
    static constexpr int64_t kMaxSectionParams = 1000000;

    /** The state shared by everything that reads one description. */
    struct SPredefinedInfo
    {
        /** Named item lists (definitions and generated runs); the lists belong to the descriptors. */
        std::unordered_map<std::string, ItemList*> mItemLists;
        /** The numeric constants, the variables of every expression. */
        DoubleConstantTable mDoubleConstants;
        /** The text constants, in ascending name order. */
        StringConstantMap mStringConstants;
        /** The included documents by canonical path, each parsed once per load. */
        std::map<std::string, std::unique_ptr<XmlFileHolder>> mIncludedDocuments;
        /** The file being read: relative includes start from its folder. */
        std::string mCurrentFilePath;
        /** Canonical paths of the files being read, outermost first: a file met again here is a cycle. */
        std::vector<std::string> mIncludeChain;
        /** The descriptors being filled. */
        ParameterDescriptors* mDescriptors = nullptr;
        /** The loader (its CreateMapping), or null when a reader runs on its own. */
        const ContentLoader* mLoader = nullptr;
        /** The host type (0 unknown, 38 Studio One ...), for `automatable="0"`. */
        int32_t mHostType = 0;
    };

    /** The parsing state of one load's two sections; a derived loader may extend it. */
    class ParametersParsingHelper
    {
    public:
        ParametersParsingHelper(ParameterDescriptors& descriptors, bool vstSection, bool mainLoader,
                                bool allowAssignableInternal, bool midiAssignableByDefault);
        virtual ~ParametersParsingHelper() = default;

        /** Called after each parameter is read, before it is added. Does nothing here. */
        virtual void OnParameterRead(ParamDescriptor& descriptor);

        ParameterDescriptors& mDescriptors;
        /** Parameter count per element (blocks count once per element, not per instance). */
        std::unordered_map<const XmlNode*, int64_t> mParamCounts;
        bool mVstSection;
        bool mMainLoader;
        bool mAllAutomatableSoFar = true;
        bool mAllowAssignableInternal;
        bool mMidiAssignableByDefault;
        std::string mMainProcessorInstance;
    };

    /** What enclosing blocks hand to the parameters inside them (all empty outside blocks). */
    struct BlockContext
    {
        std::string mNamePrefix;
        std::string mDisplayPrefix;
        std::string mEnginePrefix;
        /** Join prefixes with "_" (display prefixes with " "). */
        bool mSeparator = true;
        /** Keep an explicit engine name free of the name prefix. */
        bool mKeepEngineName = false;
        std::string mParentGroup;
        std::string mGroup;
    };

    /** The mapping attributes of one element (each null when absent) and the element's name. */
    struct MappingAttributes
    {
        std::string_view mNodeName;
        const XmlAttribute* mMapping = nullptr;
        const XmlAttribute* mMin = nullptr;
        const XmlAttribute* mMax = nullptr;
        const XmlAttribute* mPrecision = nullptr;
        const XmlAttribute* mPrecisionFinetune = nullptr;
        const XmlAttribute* mFlipped = nullptr;
        const XmlAttribute* mTable = nullptr;
    };

    /**
     * A loader for one instrument. readsProcessors: the controller's own loader, which reads the
     * `processor` elements, adds the MIDI CC helpers and requires the two VST3 control parameters.
     * The string list is kept for derived loaders.
     */
    ContentLoader(uint32_t instrumentId, bool readsProcessors, std::vector<std::string> stringList = {});
    ~ContentLoader() override;

    /**
     * Reads the description at the loader's path (set by MultiThreadLoader::Load). 1 when it was
     * read and passed the mandatory check, 2 otherwise (the failure is logged; the descriptors read
     * so far stay). The loading thread.
     */
    virtual int ReadContent(const std::string& hostName);

    /** The instrument's descriptors; throws std::out_of_range when it has none. */
    ParameterDescriptors& GetParameterDescriptors() const;

    /** The mapping of a kind text (steps -1, range 0..1); derived loaders may add kinds. */
    virtual MappingTools::MappingHolder CreateMapping(const std::string& kind) const;

    /** Called after the named item lists and mapping tables of the description are read. */
    virtual void OnItemListsAndMappingTablesRead(SPredefinedInfo& info);

    /** Called after the constants of the description are read. */
    virtual void OnConstantsRead(DoubleConstantTable& doubleConstants);

    /** The section object of one load (vst section first). */
    virtual std::unique_ptr<ParametersParsingHelper> CreateParametersParsingHelper(ParameterDescriptors& descriptors,
                                                                                   bool vstSection, bool mainLoader,
                                                                                   bool allowAssignableInternal,
                                                                                   bool midiAssignableByDefault);

    /** The detected host type; the controller sets it before loading (tests inject one). */
    void SetHostType(int32_t hostType) { mHostType = hostType; }
    int32_t GetHostType() const { return mHostType; }

    /** The MIDI controller layout names, the items of the reserved "MIDI Controller" parameter. */
    void SetMidiControllerNames(std::vector<std::string> names) { mMidiControllerNames = std::move(names); }

    uint32_t GetInstrumentId() const { return mInstrumentId; }
    const std::string& GetMainProcessorInstance() const { return mMainProcessorInstance; }
    const std::vector<std::string>& GetStringList() const { return mStringList; }
    const std::string& GetHostName() const { return mHostName; }

    // --- Readers of the description format (static: they work on a parsing state only) ---

    /** Reads the root's `constants` (and their included files); false for an unsupported element. */
    static bool ParseConstants(const XmlNode& element, SPredefinedInfo& info);

    /** 1 or 0 from the `constant` attribute of an `if` element; anything else throws. */
    static bool EvaluateIfCondition(const XmlNode& ifNode, const SPredefinedInfo& info);

    /**
     * Loads an included file named by the node's `filename`, relative to the current file; the
     * document is parsed once per load. Returns its root element and its canonical path. Throws on a
     * missing or unreadable file, a file without element, and a file already on the include chain.
     */
    static XmlNode* LoadXmlFile(const XmlNode& node, SPredefinedInfo& info, std::string& canonicalPath);

    /** Replaces each "IDX_" + block name in `text` by that block's index in `blockPath`, plus `offset`. */
    static std::string SubstituteBlockIndex(const std::string& text, const std::string& blockPath, int32_t offset);

    /** The number of parameters `element` holds (recorded in the helper's count map). */
    static int64_t CountParams(const XmlNode& element, ParametersParsingHelper& helper, SPredefinedInfo& info);

    /** Reads the parameters, blocks, conditions and includes under `element` into the helper's section. */
    static void ReadAndInsertParamsTags(const XmlNode& element, SPredefinedInfo& info, ParametersParsingHelper& helper,
                                        const BlockContext& block);

    /** Builds the descriptor of one `param` element (attribute vocabulary, 31 ordered steps). */
    static ParamDescriptor ReadParam(const XmlNode& node, SPredefinedInfo& info, bool vstSection,
                                     const BlockContext& block, const std::string& mainProcessorInstance,
                                     bool allowAssignableInternal, bool midiAssignableByDefault);

    /** Finishes a descriptor and appends it to the helper's current section. */
    static void CheckAutomatableOrder(ParametersParsingHelper& helper, const ParamDescriptor& descriptor);
    static void CheckAutomatableOrder(ParametersParsingHelper& helper, ParamDescriptor&& descriptor);

    /** The built-in program-change parameter of MIDI channel index n. */
    static ParamDescriptor MakeProgramChangeParam(ParametersParsingHelper& helper, int n);

    /** Reads the `item_list` children of `element` into the named lists (emptied first when `clear`). */
    static void ReadItemLists(const XmlNode& element, SPredefinedInfo& info, bool clear);

    /** The item list that the content of `element` describes (a reference, a generated run or new items). */
    static ItemList* ReadUnversionnedItemList(const XmlNode& element, SPredefinedInfo& info,
                                              const std::string& listName, bool strict);

    /** Reads the `mapping-table` children of `element` into the descriptors' custom mappings. */
    static void ReadMappingTables(const XmlNode& element, SPredefinedInfo& info);

    /** The run of numbered items of a `from` element, cached by key; reads and advances `counter`. */
    static ItemList* GetPrecomputedFromToList(ItemList* building, const XmlNode& element, const std::string& listName,
                                              SPredefinedInfo& info, int32_t& counter);

    /** The mapping that a set of mapping attributes describes; empty without mapping information. */
    static std::optional<MappingTools::MappingHolder>
    ReadMapping(const MappingAttributes& attributes, const std::string& paramName, const SPredefinedInfo& info);

    /** ReadMapping of the mapping attributes of `element`. */
    static std::optional<MappingTools::MappingHolder>
    ReadMappingNode(const XmlNode& element, const std::string& paramName, const SPredefinedInfo& info);

    /**
     * The item lists of a `param` element (plain, or versioned by `item_list` children with a
     * `version`) and its `default_item`; nothing for an element without `item` or `item_list` child.
     */
    static void ReadParamItemLists(const XmlNode& node, ParamDescriptor& descriptor, SPredefinedInfo& info);

    /** The mapping of a `param` element: its mapping attributes, or its versioned `mapping` children. */
    static void ReadParamMapping(const XmlNode& node, const MappingAttributes& attributes, ParamDescriptor& descriptor,
                                 const SPredefinedInfo& info);

    /** Reads both sections and adds every reserved parameter. */
    void InitVstReservedParameters(SPredefinedInfo& info);

    /** Adds the reserved internal parameters after the `internal` section. */
    void AddInternalReservedParameters(ParametersParsingHelper& helper);

    /**
     * The checks after loading: PresetLoading's flags, the KeyboardNote and NoteColor runs and, for
     * the main loader, the two VST3 control parameters. False (logged) on a failure.
     */
    bool CheckHalvornMandatoryParameterDescriptors();

    /**
     * Makes an included file current while its content is read: pushes it on the include chain and
     * restores the previous current file when it goes.
     */
    class IncludeScope
    {
    public:
        IncludeScope(SPredefinedInfo& info, const std::string& canonicalPath);
        ~IncludeScope();
        IncludeScope(const IncludeScope&) = delete;
        IncludeScope& operator=(const IncludeScope&) = delete;

    private:
        SPredefinedInfo& mInfo;
        std::string mPreviousPath;
    };

protected:
    int DoLoad(const std::string& argument) override { return ReadContent(argument); }

    /** Adds one `processor` element to ProcessorDescriptors. */
    void ReadInstances(const XmlNode& processor, bool onlyOne);

private:
    /** Steps 4 to 10 of the reading; throws on the first failure. */
    void ReadDocument();
    /** Reads `version` and the root flags. */
    void ReadRootAttributes();
    /** The main processor instance from the `processor` elements or ProcessorDescriptors. */
    void FindMainProcessorInstance(size_t processorCount);
    /** Logs the automatable host-visible parameters (main loader, "parameters" at info). */
    void LogVstParameters(const ParameterDescriptors& descriptors) const;
    /** Adds the hardware, MPE and MIDI CC helper parameters after the `vst` section. */
    void AddVstReservedParameters(ParametersParsingHelper& helper);

    uint32_t mInstrumentId;
    bool mReadsProcessors;
    std::vector<std::string> mStringList;
    SPredefinedInfo mPredefinedInfo;
    ParameterDescriptors* mDescriptors = nullptr;
    std::unique_ptr<XmlFileHolder> mDocument;
    XmlNode* mRoot = nullptr;
    std::string mHostName;
    std::string mMainProcessorInstance;
    bool mCorribParams = true;
    bool mAllowAssignableInternalParam = false;
    bool mMidiAssignableByDefault = true;
    int32_t mHostType = 0;
    std::vector<std::string> mMidiControllerNames;
};

} // namespace Halvorn::WrapperLib
