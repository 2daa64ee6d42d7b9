#pragma once

#include "actions/ActionDispatchTable.h"
#include "actions/ActionsNodeBuilder.h"
#include "actions/IActionsController.h"
#include "actions/MinimalChildNodeWalker.h"
#include "actions/ParamActionsLoader.h"

#include <string>

namespace Halvorn::WrapperLib
{

class BaseController;

/**
 * What builds a controller's parameter actions: the dispatch table of the action elements, the
 * child walker, the node builder and the file loader, with the controller seen as the actions'
 * IActionsController (name lookups by slot, the main slot records, no sound store, no editor yet).
 *
 * Message thread; one build at a time.
 */
class ControllerParamActions : public IActionsController
{
public:
    /** `controller` must outlive the object. */
    explicit ControllerParamActions(BaseController& controller);

    /**
     * Builds the actions of `slot` from its actions file (slot 0: `slot0File`, the product's file;
     * slots 1 and 2: the resource named after `instrumentName`). Throws what the build throws,
     * after logging it.
     */
    void CreateAndAddAllParamActions(SlotData& slot, const std::string& instrumentName, const std::string& slot0File);

    ParamNameToId GetFunParamNameToId(uint32_t slot) override;
    SlotData* GetSlotData(uint32_t slot) override;
    bool IsStoreOptionSet() const override { return false; }
    bool GetSoundStoreContentFolder(std::string& /*folder*/) const override { return false; }
    void RegisterSamplesManagerWithEditor(ISamplesManager& /*manager*/) override {}

private:
    BaseController& mController;
    ActionDispatchTable mTable;
    MinimalChildNodeWalker mWalker;
    ActionsNodeBuilder mBuilder;
    ParamActionsLoader mLoader;
};

} // namespace Halvorn::WrapperLib
