#include "Vst2HostContext.h"

#include "Params/Utf16Text.h"

#include <mutex>

namespace Halvorn::WrapperLib::Vst2
{

using namespace Steinberg;

void HostContext::Detach()
{
    std::unique_lock lock(mOwnerMutex);
    mOwner = nullptr;
}

tresult PLUGIN_API HostContext::getName(Vst::String128 name)
{
    if (name == nullptr)
        return kInvalidArgument;
    Utf16Text::CopyToBuffer(kHostName, reinterpret_cast<char16_t*>(name), 127);
    return kResultOk;
}

tresult PLUGIN_API HostContext::createInstance(TUID, TUID, void** obj)
{
    // No host objects (messages, attribute lists) are offered: the wrapped class is one object.
    if (obj != nullptr)
        *obj = nullptr;
    return kNotImplemented;
}

tresult PLUGIN_API HostContext::beginEdit(Vst::ParamID id)
{
    return WithOwner(
        [&](IHostContextOwner& owner)
        {
            owner.OnBeginEdit(id);
            return kResultOk;
        });
}

tresult PLUGIN_API HostContext::performEdit(Vst::ParamID id, Vst::ParamValue valueNormalized)
{
    return WithOwner(
        [&](IHostContextOwner& owner)
        {
            owner.OnPerformEdit(id, valueNormalized);
            return kResultOk;
        });
}

tresult PLUGIN_API HostContext::endEdit(Vst::ParamID id)
{
    return WithOwner(
        [&](IHostContextOwner& owner)
        {
            owner.OnEndEdit(id);
            return kResultOk;
        });
}

tresult PLUGIN_API HostContext::restartComponent(int32 flags)
{
    return WithOwner(
        [&](IHostContextOwner& owner)
        {
            owner.OnRestartComponent(flags);
            return kResultOk;
        });
}

tresult PLUGIN_API HostContext::resizeView(IPlugView* view, ViewRect* newSize)
{
    if (view == nullptr || newSize == nullptr)
        return kInvalidArgument;
    return WithOwner([&](IHostContextOwner& owner)
                     { return owner.OnResizeView(view, newSize) ? kResultOk : kResultFalse; });
}

tresult PLUGIN_API HostContext::queryInterface(const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    if (FUnknownPrivate::iidEqual(iid, Vst::IHostApplication::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
        *obj = static_cast<Vst::IHostApplication*>(this);
    else if (FUnknownPrivate::iidEqual(iid, Vst::IComponentHandler::iid))
        *obj = static_cast<Vst::IComponentHandler*>(this);
    else if (FUnknownPrivate::iidEqual(iid, IPlugFrame::iid))
        *obj = static_cast<IPlugFrame*>(this);
    else
    {
        *obj = nullptr;
        return kNoInterface;
    }
    addRef();
    return kResultOk;
}

uint32 PLUGIN_API HostContext::addRef()
{
    return ++mRefCount;
}

uint32 PLUGIN_API HostContext::release()
{
    const uint32 left = --mRefCount;
    if (left == 0)
        delete this;
    return left;
}

} // namespace Halvorn::WrapperLib::Vst2
