#include "Params/ContentLoader.h"
#include "PathUtils.h"

#include "HalvornProcessor/ProcessorDescriptors.h"
#include "LogMacros.h"
#include "Params/DescriptionXml.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Timing.h"
#include "math/mapping/PotardMappingUtils.h"

#include <filesystem>

namespace Halvorn::WrapperLib
{

using namespace DescriptionXml;

namespace
{
/** The part of a path after its last "/" or "\". */
std::string FileNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

/** One of the three root flags: a bool whose error names the attribute as its node. */
bool ReadRootFlag(const XmlNode& root, std::string_view name, bool defaultValue)
{
    const XmlAttribute* attribute = FindAttribute(root, name);
    return attribute != nullptr ? xml_tools::ParseBool(ValueOf(*attribute), name, name) : defaultValue;
}

/**
 * Whether the parameters after `base` + "1" are `base` + 2 ... `base` + 128 at consecutive ids;
 * true when `base` + "1" is not declared.
 */
bool HasCompleteRun(const ParameterDescriptors& descriptors, const std::string& base)
{
    const std::optional<uint32_t> first = descriptors.GetParamIdFromName(base + "1");
    if (!first)
        return true;
    const bool internal = ParamIds::IsInternal(*first);
    const std::vector<ParamDescriptor>& list =
        internal ? descriptors.GetInternalParamDescriptors() : descriptors.GetVstParamDescriptors();
    const size_t index = *first & ~ParamIds::kInternalBit;
    for (size_t j = 1; j <= 127; ++j)
    {
        if (index + j >= list.size() || list[index + j].mName != base + std::to_string(j + 1))
            return false;
    }
    return true;
}
} // namespace

ContentLoader::ParametersParsingHelper::ParametersParsingHelper(ParameterDescriptors& descriptors, bool vstSection,
                                                                bool mainLoader, bool allowAssignableInternal,
                                                                bool midiAssignableByDefault)
    : mDescriptors(descriptors), mVstSection(vstSection), mMainLoader(mainLoader),
      mAllowAssignableInternal(allowAssignableInternal), mMidiAssignableByDefault(midiAssignableByDefault)
{
    mParamCounts.max_load_factor(1.0f);
    mParamCounts.reserve(101);
}

void ContentLoader::ParametersParsingHelper::OnParameterRead(ParamDescriptor&) {}

ContentLoader::IncludeScope::IncludeScope(SPredefinedInfo& info, const std::string& canonicalPath)
    : mInfo(info), mPreviousPath(info.mCurrentFilePath)
{
    mInfo.mIncludeChain.push_back(canonicalPath);
    mInfo.mCurrentFilePath = canonicalPath;
}

ContentLoader::IncludeScope::~IncludeScope()
{
    mInfo.mIncludeChain.pop_back();
    mInfo.mCurrentFilePath = std::move(mPreviousPath);
}

ContentLoader::ContentLoader(uint32_t instrumentId, bool readsProcessors, std::vector<std::string> stringList)
    : mInstrumentId(instrumentId), mReadsProcessors(readsProcessors), mStringList(std::move(stringList))
{
    mDescriptors = InstrumentParamDescArray::GetInstance()->Find(instrumentId);
    mPredefinedInfo.mLoader = this;
}

ContentLoader::~ContentLoader() = default;

ParameterDescriptors& ContentLoader::GetParameterDescriptors() const
{
    return InstrumentParamDescArray::GetInstrumentDescriptors(mInstrumentId);
}

MappingTools::MappingHolder ContentLoader::CreateMapping(const std::string& kind) const
{
    return MappingTools::PotardMappingUtils::CreateMapping(kind, -1, 0.0f, 1.0f);
}

void ContentLoader::OnItemListsAndMappingTablesRead(SPredefinedInfo&) {}

void ContentLoader::OnConstantsRead(DoubleConstantTable&) {}

std::unique_ptr<ContentLoader::ParametersParsingHelper>
ContentLoader::CreateParametersParsingHelper(ParameterDescriptors& descriptors, bool vstSection, bool mainLoader,
                                             bool allowAssignableInternal, bool midiAssignableByDefault)
{
    return std::make_unique<ParametersParsingHelper>(descriptors, vstSection, mainLoader, allowAssignableInternal,
                                                     midiAssignableByDefault);
}

int ContentLoader::ReadContent(const std::string& hostName)
{
    mHostName = hostName;
    CTiming timing("Read Parameter XML " + FileNameOf(mFilePath), CLog::kInfo, true, "timing");
    InstrumentParamDescArray::EnsureInstrument(mInstrumentId);
    CLog* log = CLog::GetInstance();
    if (mFilePath.empty())
    {
        log->LogIfEnabled("description", CLog::kNotice, "[XML] File not initialized, unlock and exit.");
        return kFailed;
    }

    bool read = false;
    try
    {
        ReadDocument();
        read = true;
    }
    catch (const std::exception& e)
    {
        log->LogIfEnabled("description", CLog::kError, "[XML] Error on parse file ", mFilePath, " : ", e.what());
    }
    catch (...)
    {
        log->LogIfEnabled("description", CLog::kError, "[XML] Error on parse file ", mFilePath);
    }
    mRoot = nullptr;
    ReleaseXmlFileHolder(mDocument);
    mPredefinedInfo.mIncludedDocuments.clear();
    mPredefinedInfo.mIncludeChain.clear();
    if (!read)
        return kFailed;

    log->LogIfEnabled("description", CLog::kInfo, "[XML] Check Internal Params Mandatory.");
    if (!CheckHalvornMandatoryParameterDescriptors())
    {
        log->LogIfEnabled("description", CLog::kNotice, "[XML] CheckHalvornMandatoryParameterDescriptors failed, exit.",
                          mFilePath);
        return kFailed;
    }
    return kLoaded;
}

void ContentLoader::ReadDocument()
{
    CLog::GetInstance()->LogIfEnabled("description", CLog::kNotice, "Parsing processor contents file ", mFilePath);
    mRoot = nullptr;
    if (LoadXmlFileHolder(mFilePath, mDocument, false))
    {
        for (XmlNode* node = mDocument->mDocument.first_node(); node != nullptr; node = node->next_sibling())
        {
            if (node->type() == rapidxml::node_element && NameOf(*node) == "rootnode")
            {
                mRoot = node;
                break;
            }
        }
    }
    xml_tools::CheckRequiredNode(mRoot, __FILE__, __LINE__, "rootnode");
    ReadRootAttributes();

    size_t processorCount = 0;
    ForEachElement(*mRoot, [&](const XmlNode& child) { processorCount += NameOf(child) == "processor" ? 1 : 0; });
    if (mReadsProcessors)
    {
        ForEachElement(*mRoot,
                       [&](const XmlNode& child)
                       {
                           if (NameOf(child) == "processor")
                               ReadInstances(child, processorCount == 1);
                       });
    }
    FindMainProcessorInstance(processorCount);

    SPredefinedInfo& info = mPredefinedInfo;
    info.mDoubleConstants.clear();
    info.mCurrentFilePath = mFilePath;
    info.mIncludeChain.assign(1, CanonicalPathOrSame(mFilePath));
    info.mHostType = mHostType;
    info.mLoader = this;
    info.mDescriptors = mDescriptors;
    if (!ParseConstants(*mRoot, info))
        HALVORN_THROW("[Param XML] Couldn't parse constants node.");
    OnConstantsRead(info.mDoubleConstants);

    mDescriptors = &GetParameterDescriptors();
    info.mDescriptors = mDescriptors;
    ReadItemLists(*mRoot, info, true);
    ReadMappingTables(*mRoot, info);
    OnItemListsAndMappingTablesRead(info);

    InitVstReservedParameters(info);
}

void ContentLoader::ReadRootAttributes()
{
    int major = 0;
    int minor = 0;
    int bugfix = 0;
    xml_tools::GetVersionAttribute(mRoot, major, minor, bugfix);
    if (major >= 128)
        HALVORN_THROW("Version major should be inferior to 127");
    if (minor >= 128)
        HALVORN_THROW("Version minor should be inferior to 127");
    if (bugfix >= 128)
        HALVORN_THROW("Version bugfix should be inferior to 127");
    ParameterDescriptors& descriptors = GetParameterDescriptors();
    descriptors.SetVersion(static_cast<uint8_t>(major), static_cast<uint8_t>(minor), static_cast<uint8_t>(bugfix));
    descriptors.SetInstrumentVersionGenerated(TextOf(FindAttribute(*mRoot, "instrument_version_generated")));

    mCorribParams = ReadRootFlag(*mRoot, "corrib_params", true);
    mAllowAssignableInternalParam = ReadRootFlag(*mRoot, "allow-assignable-internal-param", false);
    mMidiAssignableByDefault = ReadRootFlag(*mRoot, "midi-assignable-by-default", true);
}

void ContentLoader::ReadInstances(const XmlNode& processor, bool onlyOne)
{
    const std::string instance = RequiredText(processor, "instance");
    const std::string libName = RequiredText(processor, "libname");
    const std::string libPath = RequiredText(processor, "libpath");
    // The engine loader finds the library by this exact path; no search here.
    const std::string fullName = libPath + "/lib" + libName + ".so";
    const XmlAttribute* isMainAttribute = FindAttribute(processor, "is_main");
    const bool isMain =
        isMainAttribute != nullptr ? xml_tools::ParseBool(ValueOf(*isMainAttribute), instance, "is_main") : onlyOne;

    switch (ProcessorDescriptors::GetInstance()->AddDescriptorIfNew(fullName, instance, isMain))
    {
    case ProcessorDescriptors::AddResult::kDuplicateInstance:
        HALVORN_THROW("Duplicate processor name " + instance);
    case ProcessorDescriptors::AddResult::kRefused:
        CLog::GetInstance()->LogIfEnabled("description", CLog::kError, "processor descriptor could not be added",
                                          "\n[LOG] ## instance_name = ", instance);
        break;
    case ProcessorDescriptors::AddResult::kAdded:
        break;
    }
    CLog::GetInstance()->LogIfEnabled("description", CLog::kInfo, "Processor : id=", instance, ", name=", fullName);
}

void ContentLoader::FindMainProcessorInstance(size_t processorCount)
{
    if (processorCount == 1)
    {
        mMainProcessorInstance = TextOf(FindAttribute(*FirstElement(*mRoot, "processor"), "instance"));
        return;
    }
    if (const ProcessorDescriptor* main = ProcessorDescriptors::GetInstance()->FindMain())
    {
        mMainProcessorInstance = main->mProcessorInstanceName;
        return;
    }
    HLOG_ERROR("description", "ProcessorDescriptors: main processor not found.");
    mMainProcessorInstance.clear();
}

void ContentLoader::CheckAutomatableOrder(ParametersParsingHelper& helper, const ParamDescriptor& descriptor)
{
    CheckAutomatableOrder(helper, ParamDescriptor(descriptor));
}

void ContentLoader::CheckAutomatableOrder(ParametersParsingHelper& helper, ParamDescriptor&& descriptor)
{
    if (descriptor.mDisplayName.empty())
        descriptor.mDisplayName = descriptor.mName;
    ParameterDescriptors& descriptors = helper.mDescriptors;
    if (!helper.mVstSection)
    {
        const auto index = static_cast<uint32_t>(descriptors.GetInternalParamCount());
        descriptors.AddDescriptor(std::move(descriptor), ParamIds::MakeLocalId(index, true));
        return;
    }
    const bool automatable = (descriptor.mVstFlags & VstFlags::kCanAutomate) != 0;
    if (automatable && !helper.mAllAutomatableSoFar)
        HALVORN_THROW("Parameter " + descriptor.mName +
                      " can't be automatable because the previous parameter  is non automatable.");
    if (!automatable)
        helper.mAllAutomatableSoFar = false;
    const auto index = static_cast<uint32_t>(descriptors.GetVstParamCount());
    descriptors.AddDescriptor(std::move(descriptor), ParamIds::MakeLocalId(index, false));
}

void ContentLoader::LogVstParameters(const ParameterDescriptors& descriptors) const
{
    CLog* log = CLog::GetInstance();
    if (!log->IsEnabled("parameters", CLog::kInfo))
        return;
    std::string text = "VST Parameters:\n";
    const std::vector<ParamDescriptor>& list = descriptors.GetVstParamDescriptors();
    for (size_t i = 0; i < list.size() && (list[i].mVstFlags & VstFlags::kCanAutomate) != 0; ++i)
        text += std::to_string(i) + ": " + list[i].mDisplayName + "\n";
    log->LogIfEnabled("parameters", CLog::kInfo, text);
}

bool ContentLoader::CheckHalvornMandatoryParameterDescriptors()
{
    ParameterDescriptors& descriptors = mDescriptors != nullptr ? *mDescriptors : GetParameterDescriptors();
    // Parameters the host or the engine drives: never stored, never restored.
    auto makeTransient = [&](const char* name)
    {
        const std::optional<uint32_t> id = descriptors.GetParamIdFromName(name);
        if (!id)
            return false;
        ParamDescriptor* descriptor = descriptors.FindMutableDescriptor(*id);
        descriptor->mFlags &= ~(ParamFlags::kSavedInState | ParamFlags::kSavedInPreset);
        descriptor->mFlags |= ParamFlags::kIgnoreOnLoad;
        return true;
    };
    CLog* log = CLog::GetInstance();
    makeTransient("PresetLoading");
    if (!HasCompleteRun(descriptors, "KeyboardNote"))
    {
        log->LogIfEnabled("description", CLog::kError,
                          "[XML] One parameter KeyboardNote is defined - 128 need to be defined to handle the keyboard "
                          "gui automatically");
        return false;
    }
    if (!HasCompleteRun(descriptors, "NoteColor"))
    {
        log->LogIfEnabled("description", CLog::kError,
                          "[XML] One parameter NoteColor is defined - 128 need to be defined to handle the keyboard "
                          "gui automatically");
        return false;
    }
    if (mReadsProcessors)
    {
        for (const char* name : { "VST3_CtrlAllSoundsOff", "VST3_CtrlAllNotesOff" })
        {
            if (!makeTransient(name))
            {
                log->LogIfEnabled("description", CLog::kError, "[XML] Cannot find mandatory parameter ", name);
                return false;
            }
        }
    }
    return true;
}

} // namespace Halvorn::WrapperLib
