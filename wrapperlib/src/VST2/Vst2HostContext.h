#pragma once

#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>

#include <atomic>
#include <shared_mutex>

namespace Halvorn::WrapperLib::Vst2
{

/** What the host context hands on to the VST2 wrapper that owns it. Same threads as the calls it receives. */
class IHostContextOwner
{
public:
    virtual ~IHostContextOwner() = default;
    virtual void OnBeginEdit(Steinberg::Vst::ParamID id) = 0;
    virtual void OnPerformEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) = 0;
    virtual void OnEndEdit(Steinberg::Vst::ParamID id) = 0;
    virtual void OnRestartComponent(Steinberg::int32 flags) = 0;
    virtual bool OnResizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* size) = 0;
};

/**
 * The host as the wrapped VST3 class sees it inside a VST2 effect: the host application (named
 * "VST2 Wrapper", which the controllers recognise), the component handler and the editor's frame.
 * Reference-counted, because the wrapped class may keep it; Detach cuts it from its owner before
 * the owner goes, after which every call does nothing. Any thread but the audio thread.
 */
class HostContext final : public Steinberg::Vst::IHostApplication,
                          public Steinberg::Vst::IComponentHandler,
                          public Steinberg::IPlugFrame
{
public:
    /** The application name the wrapped class is given. */
    static constexpr const char* kHostName = "VST2 Wrapper";

    /** One reference, for the creator. */
    explicit HostContext(IHostContextOwner* owner) : mOwner(owner) {}
    HostContext(const HostContext&) = delete;
    HostContext& operator=(const HostContext&) = delete;

    /** Cuts the link to the owner; waits for calls in progress. Owner's thread, before it goes. */
    void Detach();

    // IHostApplication
    Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override;
    Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID cid, Steinberg::TUID iid, void** obj) override;

    // IComponentHandler
    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id,
                                              Steinberg::Vst::ParamValue valueNormalized) override;
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override;

    // IPlugFrame
    Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;

    // FUnknown
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

private:
    ~HostContext() = default;

    /** Calls `call(owner)` while the owner is attached; kResultFalse once Detach cut it off. */
    template <typename Call>
    Steinberg::tresult WithOwner(Call&& call)
    {
        std::shared_lock lock(mOwnerMutex);
        if (mOwner == nullptr)
            return Steinberg::kResultFalse;
        return call(*mOwner);
    }

    std::shared_mutex mOwnerMutex;
    IHostContextOwner* mOwner;
    std::atomic<Steinberg::uint32> mRefCount { 1 };
};

} // namespace Halvorn::WrapperLib::Vst2
