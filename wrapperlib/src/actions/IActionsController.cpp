#include "actions/IActionsController.h"

#include "actions/IParamAction.h"

namespace Halvorn::WrapperLib
{

std::unique_ptr<IParamAction> IActionsController::CreateCustomParamAction(SlotData&, const XmlNode&, BasicShared&,
                                                                          ParamNameToId)
{
    return nullptr;
}

} // namespace Halvorn::WrapperLib
