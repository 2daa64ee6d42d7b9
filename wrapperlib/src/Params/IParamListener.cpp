#include "Params/IParamListener.h"

#include "Params/ParamListenerRegistry.h"

namespace Halvorn::WrapperLib
{

IParamListener::~IParamListener()
{
    mDetaching = true;
    // RemoveListener leaves the back-references alone while detaching, so the map can be walked.
    for (const auto& [id, registry] : mBackReferences)
        registry->RemoveListener(id, this);
    mBackReferences.clear();
}

ParamListenerRegistry* IParamListener::GetRegistryFor(uint32_t id) const
{
    const auto found = mBackReferences.find(id);
    return found != mBackReferences.end() ? found->second : nullptr;
}

} // namespace Halvorn::WrapperLib
