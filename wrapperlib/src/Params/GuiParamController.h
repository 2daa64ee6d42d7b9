#pragma once

#include "Params/IParamListener.h"

#include <cstdint>

namespace Halvorn::WrapperLib
{

class IParamManager;

/**
 * The listener that binds one widget to one parameter. It registers itself with the parameter
 * manager when created, keeping the returned token as the origin of its own changes, so that it is
 * not told about them; it unregisters when destroyed. Message thread.
 */
class GuiParamController : public IParamListener
{
public:
    /** Registers this controller for `id` with `manager` (which must outlive it). */
    GuiParamController(IParamManager& manager, uint32_t id);
    /** Unregisters from the manager, then detaches from every registry. */
    ~GuiParamController() override;

    /**
     * Ignores changes of other ids and changes whose origin is this controller's token; origin 6
     * goes to OnParamValueNotified, every other origin to OnParamValueChanged.
     */
    void ParamChangedNotification(uint32_t id, const ParamValue& value, int origin) override;

    /** The parameter's value changed. */
    virtual void OnParamValueChanged(const ParamValue& value) = 0;
    /** The parameter's value was notified without being stored (origin 6). Nothing by default. */
    virtual void OnParamValueNotified(const ParamValue& value);

    uint32_t GetParamId() const { return mParamId; }
    int GetToken() const { return mToken; }

protected:
    IParamManager& mParamManager;
    uint32_t mParamId;
    int mToken;
};

} // namespace Halvorn::WrapperLib
