#pragma once

#include "BaseController.h"
#include "preset/FenmarPresetConvertor.h"

#include <functional>
#include <memory>

namespace Halvorn::Fenmar
{

/**
 * The instrument object the VST3 host creates for Fenmar V: the shared controller, which owns the
 * parameters, the engine and the audio path, plus the instrument's classic SysEx voice converter.
 * Host's main thread, process() on the audio thread.
 */
class FenmarController : public WrapperLib::BaseController
{
public:
    FenmarController();

    /**
     * The factory's creation function: a new controller with one reference, as its
     * IEditController view; null (and the failure logged) when it cannot be built. The context
     * is not used. Host's main thread.
     */
    static Steinberg::FUnknown* createInstance(void* context);

    /** Makes a SysEx converter for a new controller. */
    using ConvertorFactory = std::function<std::unique_ptr<Ostrand::FenmarPresetConvertor>()>;

    /**
     * createInstance with the converter made by `makeConvertor`: the controller, then its
     * converter, installed. When either cannot be built, what exists is destroyed (the converter,
     * then the controller), "could not create instance of controller" is logged (category
     * "internal", error) and null is answered. Host's main thread.
     */
    static Steinberg::FUnknown* CreateInstanceWith(const ConvertorFactory& makeConvertor);

    /** The controller's SysEx voice converter (null only before creation installed it). Message thread. */
    Halvorn::JuceHalvornLib::ISysexConvertor* GetSysexConvertor() override { return mSysexConvertor.get(); }

    OBJ_METHODS(FenmarController, BaseController)

protected:
    /** Deletes the SysEx converter, then the controller goes. */
    ~FenmarController() override;

private:
    std::unique_ptr<Ostrand::FenmarPresetConvertor> mSysexConvertor;
};

} // namespace Halvorn::Fenmar
