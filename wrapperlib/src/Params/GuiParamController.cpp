#include "Params/GuiParamController.h"

#include "Params/IParamManager.h"
#include "Params/ParamChangeOrigin.h"

namespace Halvorn::WrapperLib
{

GuiParamController::GuiParamController(IParamManager& manager, uint32_t id)
    : mParamManager(manager), mParamId(id), mToken(manager.RegisterController(id, this))
{
}

GuiParamController::~GuiParamController()
{
    mParamManager.UnregisterController(mParamId, this);
}

void GuiParamController::ParamChangedNotification(uint32_t id, const ParamValue& value, int origin)
{
    if (origin == mToken || id != mParamId)
        return;
    if (origin == ParamChangeOrigin::kNotifyOnly)
        OnParamValueNotified(value);
    else
        OnParamValueChanged(value);
}

void GuiParamController::OnParamValueNotified(const ParamValue& /*value*/) {}

} // namespace Halvorn::WrapperLib
