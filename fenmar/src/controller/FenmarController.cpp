#include "FenmarController.h"

#include "InstanceCreation.h"

#include <pluginterfaces/base/ustring.h>
#include <pluginterfaces/vst/vstspeaker.h>

#include <cstring>
#include <stdexcept>

namespace Halvorn::Fenmar
{

using namespace Steinberg;
using namespace Steinberg::Vst;

FenmarController::FenmarController() = default;

FenmarController::~FenmarController()
{
    mSysexConvertor.reset();
}

FUnknown* FenmarController::createInstance(void* /*context*/)
{
    return CreateInstanceWith([] { return std::make_unique<Ostrand::FenmarPresetConvertor>(); });
}

FUnknown* FenmarController::CreateInstanceWith(const ConvertorFactory& makeConvertor)
{
    return WrapperLib::CreateInstanceOrLog(
        [&makeConvertor]() -> FUnknown*
        {
            auto* controller = new FenmarController();
            try
            {
                std::unique_ptr<Ostrand::FenmarPresetConvertor> convertor = makeConvertor();
                if (!convertor)
                    throw std::runtime_error("no SysEx converter");
                controller->mSysexConvertor = std::move(convertor);
            }
            catch (...)
            {
                // The converter is gone already (or was never made); the controller's only reference goes.
                controller->release();
                throw;
            }
            return static_cast<IEditController*>(controller);
        });
}

} // namespace Halvorn::Fenmar
