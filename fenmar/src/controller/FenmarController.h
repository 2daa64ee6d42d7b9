#pragma once

#include "BaseController.h"

namespace Halvorn::Fenmar
{

/**
 * The instrument object the VST3 host creates for Fenmar V. For now it is the shell alone: one
 * stereo audio output ("Stereo Out"), one event input ("Midi In", 16 channels), no parameters,
 * and silence from process(). Host's main thread, process() on the audio thread.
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

    /** Declares the buses. Host's main thread. */
    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;

    /** Writes silence into every output channel and flags it silent. Audio thread; no allocation. */
    Steinberg::tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;

    OBJ_METHODS(FenmarController, BaseController)

protected:
    ~FenmarController() override;
};

} // namespace Halvorn::Fenmar
