// Feeds arbitrary bytes to the parameter-actions reader as slot 0's actions file, built with the
// creators the controller starts with. The file sits beside copies of the actions fixtures, so
// that its includes can reach real files.

#include "FuzzSupport.h"

#include "Utils/BasicShared.h"
#include "actions/ActionDispatchTable.h"
#include "actions/ActionsNodeBuilder.h"
#include "actions/IActionsController.h"
#include "actions/IParamAction.h"
#include "actions/MinimalChildNodeWalker.h"
#include "actions/ParamActionsLoader.h"
#include "actions/SlotData.h"
#include "actions/StubActionCreators.h"

#include <array>

using namespace Halvorn;
using namespace Halvorn::WrapperLib;

namespace
{

/** Three slots whose parameter names all resolve, except one; no custom actions, no samples. */
class FuzzActionsController : public IActionsController
{
public:
    FuzzActionsController()
    {
        for (uint32_t i = 0; i < mSlots.size(); ++i)
            mSlots[i].mSlotNumber = i;
        mSlots[0].mInstrumentIndex = 25;
    }

    ParamNameToId GetFunParamNameToId(uint32_t slot) override
    {
        return [slot](const std::string& name) { return name == "Unknown" ? 0xFFFFFFFFu : slot * 1000000u + 1u; };
    }
    std::unique_ptr<IParamAction> CreateCustomParamAction(SlotData&, const XmlNode&, BasicShared&,
                                                          ParamNameToId) override
    {
        return nullptr;
    }
    SlotData* GetSlotData(uint32_t slot) override { return slot < mSlots.size() ? &mSlots[slot] : nullptr; }
    bool IsStoreOptionSet() const override { return false; }
    bool GetSoundStoreContentFolder(std::string&) const override { return false; }
    void RegisterSamplesManagerWithEditor(ISamplesManager&) override {}

    std::array<SlotData, 3> mSlots;
};

std::filesystem::path gFolder;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gFolder = Halvorn::Fuzzing::ProcessFolder() / "actions";
    std::filesystem::copy(FENMAR_SOURCE_DIR "/wrapperlib/tests/data/actions", gFolder,
                          std::filesystem::copy_options::recursive);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::filesystem::path file = gFolder / "input_actions.xml";
    Halvorn::Fuzzing::WriteInput(file, data, size);

    FuzzActionsController controller;
    ActionDispatchTable table;
    RegisterStubActionCreators(table);
    MinimalChildNodeWalker walker;
    ActionsNodeBuilder builder(controller, table, walker);
    ParamActionsLoader::Files files;
    files.mSlot0File = file.string();
    files.mResourcesFolder = gFolder.string() + "/";
    files.mFindResource = [](const std::string& name)
    {
        const std::filesystem::path path = gFolder / name;
        return std::filesystem::exists(path) ? path.string() : std::string();
    };
    ParamActionsLoader loader(builder, std::move(files));
    try
    {
        loader.CreateAndAddAllParamActions(controller.mSlots[0], "Fenmar V");
    }
    catch (const std::exception&)
    {
        // Logged and passed on by the loader; the controller catches it in the same way.
    }
    return 0;
}
