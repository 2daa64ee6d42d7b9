#pragma once

#include <pluginterfaces/base/funknown.h>

#include <functional>

namespace Halvorn::WrapperLib
{

/**
 * Runs a factory creation function and turns any failure into the factory's null answer: when
 * `create` throws, whatever it built is already destroyed by its own owners, the failure is
 * logged ("could not create instance of controller\n", category "internal", level "error") and
 * null is answered. Host's main thread.
 */
Steinberg::FUnknown* CreateInstanceOrLog(const std::function<Steinberg::FUnknown*()>& create);

} // namespace Halvorn::WrapperLib
