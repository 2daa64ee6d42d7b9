#include "actions/ParamActionsLoader.h"

#include "CException.h"
#include "Log.h"
#include "Params/InstrumentParamDescArray.h"
#include "Resources.h"
#include "Utils/XMLAttributes.h"
#include "actions/ActionFileParsingHelper.h"
#include "actions/ActionsBuildContext.h"
#include "actions/ActionsNodeBuilder.h"
#include "actions/SlotData.h"
#include "xml_tools/XmlTools.h"

#include <exception>

namespace Halvorn::WrapperLib
{

namespace
{
constexpr uint32_t kNoParam = 0xFFFFFFFFu;
constexpr uint32_t kSlotIdStride = 1000000u;

/** Destroys the actions of a list from the last to the first, the reverse of their creation. */
template <typename List>
void DestroyBackToFront(List& list)
{
    while (!list.empty())
        list.pop_back();
}
} // namespace

ParamActionsLoader::ParamActionsLoader(ActionsNodeBuilder& builder, Files files)
    : mBuilder(builder), mFiles(std::move(files))
{
}

std::string ParamActionsLoader::QuotePath(const std::string& path)
{
    std::string quoted = "\"";
    for (const char c : path)
    {
        if (c == '"' || c == '&')
            quoted += '&';
        quoted += c;
    }
    return quoted + "\"";
}

std::string ParamActionsLoader::FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    // A file at the root keeps the root, so that its includes are not looked for in the current folder.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string ParamActionsLoader::FindActionsFile(SlotData& slot, const std::string& instrumentName) const
{
    if (slot.mSlotNumber == 0)
        return mFiles.mSlot0File;
    const std::string fileName = instrumentName + "_actions.xml";
    if (mFiles.mFindResource)
        return mFiles.mFindResource(fileName);
    std::string found;
    if (!Resources::GetInstance()->FindResource(fileName, found, false, false))
        return std::string();
    return found;
}

void ParamActionsLoader::CreateAndAddAllParamActions(SlotData& slot, const std::string& instrumentName)
{
    if (slot.mSlotNumber != 0)
    {
        DestroyBackToFront(slot.mParamActions);
        DestroyBackToFront(slot.mLinkedParams);
        DestroyBackToFront(slot.mPresetParametersLocks);
        slot.mSamplesManager.reset();
    }
    const std::string path = FindActionsFile(slot, instrumentName);
    if (path.empty())
        return;
    try
    {
        BuildFile(slot, path);
    }
    catch (const std::exception& error)
    {
        CLog::GetInstance()->LogIfEnabled("description", CLog::kError, "[XML] Error on parse file ", QuotePath(path),
                                          " : ", error.what());
        throw;
    }
    catch (...)
    {
        CLog::GetInstance()->LogIfEnabled("description", CLog::kError, "[XML] Error on parse file ", QuotePath(path));
        throw;
    }
}

void ParamActionsLoader::BuildFile(SlotData& slot, const std::string& path)
{
    XmlDocument document;
    std::string buffer;
    const XmlNode* root = xml_tools::LoadRootNode(path, document, buffer, false);
    xml_tools::CheckRequiredNode(root, __FILE__, __LINE__, "rootnode");

    ActionsBuildContext context;
    context.mSlotNumber = slot.mSlotNumber;
    context.mResourcesFolder = mFiles.mResourcesFolder;
    // Bound to the instrument the slot holds now: the function answers for this file only.
    const uint32_t slotNumber = slot.mSlotNumber;
    const uint32_t instrument = slot.mInstrumentIndex;
    context.mParamIdFunction = [slotNumber, instrument](const std::string&, const std::string& name, bool&)
    {
        const std::optional<uint32_t> id = InstrumentParamDescArray::GetParamIdFromName(instrument, name);
        return id.has_value() ? slotNumber * kSlotIdStride + *id : kNoParam;
    };
    context.mSyntaxVersion = XMLUtils::ReadIntAttribute("syntax_version", root, nullptr, context.mDoubleConstants, 1);
    context.mBracketSyntax = context.mSyntaxVersion >= 2;

    const std::string folder = FolderOf(path);
    ActionFileParsingHelper::ParseActionConstants(*root, context, folder);
    mBuilder.BuildActionsNode(slot, *root, context, folder, path);
}

} // namespace Halvorn::WrapperLib
