#include "actions/ActionsNodeBuilder.h"
#include "PathUtils.h"

#include "CException.h"
#include "Log.h"
#include "actions/ActionDispatchTable.h"
#include "actions/ActionFileParsingHelper.h"
#include "actions/IActionsController.h"
#include "actions/IChildNodeWalker.h"
#include "actions/SlotData.h"

#include <algorithm>
#include <filesystem>
#include <memory>

namespace Halvorn::WrapperLib
{

namespace
{
/** Pops the include chain when an included file is done, also when its build throws. */
class ChainEntry
{
public:
    ChainEntry(std::vector<std::string>& chain, std::string path) : mChain(chain) { mChain.push_back(std::move(path)); }
    ~ChainEntry() { mChain.pop_back(); }
    ChainEntry(const ChainEntry&) = delete;
    ChainEntry& operator=(const ChainEntry&) = delete;

private:
    std::vector<std::string>& mChain;
};
} // namespace

ActionsNodeBuilder::ActionsNodeBuilder(IActionsController& controller, const ActionDispatchTable& table,
                                       IChildNodeWalker& walker)
    : mController(controller), mTable(table), mWalker(walker)
{
}

void ActionsNodeBuilder::BuildActionsNode(SlotData& slot, const XmlNode& node, BasicShared& shared,
                                          const std::string& folder, const std::string& nodeFile)
{
    std::unique_ptr<ChainEntry> entry;
    if (!nodeFile.empty())
        entry = std::make_unique<ChainEntry>(mIncludeChain, CanonicalPathOrSame(nodeFile));
    mWalker.ProcessChildNodes(
        node, shared, {}, [&](XmlNode& element) { CreateParamAction(slot, element, shared, folder); }, kWalkMode);
}

void ActionsNodeBuilder::CreateParamAction(SlotData& slot, XmlNode& element, BasicShared& shared,
                                           const std::string& folder)
{
    // An element without a name counts as an unknown element with an empty name.
    const std::string name(element.name(), element.name_size());
    if (name == "constants")
        return;
    if (name == "xmlfile_actions")
    {
        IncludeActionsFile(slot, element, shared, folder);
        return;
    }
    const ActionCreateArgs args { element, name, shared, slot, mController };
    if (mTable.Dispatch(args))
        return;
    std::unique_ptr<IParamAction> custom =
        mController.CreateCustomParamAction(slot, element, shared, mController.GetFunParamNameToId(slot.mSlotNumber));
    if (custom == nullptr)
        HALVORN_THROW("Unknown action: " + name);
    slot.mParamActions.push_back(std::move(custom));
}

void ActionsNodeBuilder::IncludeActionsFile(SlotData& slot, const XmlNode& element, BasicShared& shared,
                                            const std::string& folder)
{
    const XmlAttribute* filename = XMLUtils::FindAttribute(&element, "filename");
    XMLUtils::ThrowRequiredAttributeMissing(filename, __FILE__, __LINE__, "filename", "");
    const std::string file =
        ActionFileParsingHelper::JoinPath(folder, std::string(filename->value(), filename->value_size()));
    std::error_code error;
    if (!std::filesystem::exists(file, error) || error)
    {
        CLog::GetInstance()->LogIfEnabled("description", CLog::kError, "[XML] Could not get file: ", file);
        return;
    }
    const std::string canonical = CanonicalPathOrSame(file);
    if (std::find(mIncludeChain.begin(), mIncludeChain.end(), canonical) != mIncludeChain.end())
    {
        std::string chain;
        for (const std::string& path : mIncludeChain)
            chain += path + " -> ";
        HALVORN_THROW("Include cycle in actions files: " + chain + canonical);
    }

    XmlDocument document;
    std::string buffer;
    const XmlNode* root = xml_tools::LoadRootNode(file, document, buffer, false);
    xml_tools::CheckRequiredNode(root, __FILE__, __LINE__, "rootnode");
    ActionFileParsingHelper::ParseActionConstants(*root, shared, folder);
    ChainEntry entry(mIncludeChain, canonical);
    BuildActionsNode(slot, *root, shared, folder);
}

} // namespace Halvorn::WrapperLib
