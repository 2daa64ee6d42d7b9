#pragma once

#include "Params/GuiParamController.h"
#include "Params/IParamManager.h"
#include "Params/ParamChangeOrigin.h"
#include "Params/ParamDescriptor.h"
#include "Params/ParamIds.h"
#include "Params/ParamListenerRegistry.h"

#include <map>

namespace Halvorn::WrapperLib::Testing
{

/**
 * The few controller services that parameter controllers use: registration into a real registry
 * with tokens counted from 13, and descriptors by id from a small table.
 */
class FakeParamManager : public IParamManager
{
public:
    int RegisterController(uint32_t id, IParamListener* listener) override
    {
        if (id != ParamIds::kInvalidId && listener != nullptr)
            mRegistry.AddListener(listener, id, ParamListenerRegistry::kPrimary);
        return mNextToken++;
    }

    void UnregisterController(uint32_t id, GuiParamController* controller) override
    {
        ++mUnregisterCalls;
        if (id != ParamIds::kInvalidId)
            mRegistry.RemoveListener(id, controller);
    }

    const ParamDescriptor& GetParamDescriptor(uint32_t id) const override
    {
        const auto found = mDescriptors.find(id);
        return found != mDescriptors.end() ? found->second : mDefault;
    }

    ParamListenerRegistry mRegistry;
    std::map<uint32_t, ParamDescriptor> mDescriptors;
    ParamDescriptor mDefault;
    int mNextToken = ParamChangeOrigin::kFirstControllerToken;
    int mUnregisterCalls = 0;
};

} // namespace Halvorn::WrapperLib::Testing
