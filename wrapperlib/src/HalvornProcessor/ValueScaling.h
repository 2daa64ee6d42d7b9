#pragma once

#include "Params/ParamDescriptor.h"

#include <cstdint>

namespace Halvorn::WrapperLib
{

/**
 * Plug-in value (0..1) to engine value. A list parameter's value picks an item; the item's engine
 * value (its position for implicit lists) becomes step / (steps - 1), the steps being
 * `inProcessorValueNb` or, when that is 0, the item count. Non-list values pass unchanged.
 * Returns false (with a logged error) when the item has no engine value or the value is beyond
 * the engine's steps. Any thread; logs only on failure.
 */
bool ScaleParamValueToIProcessor(const ParamDescriptor& desc, uint32_t inProcessorValueNb, float* out, float value);

/**
 * Engine value to plug-in value: the inverse of ScaleParamValueToIProcessor. An engine step that
 * no item carries logs an error and gives 0. Any thread; logs only on failure.
 */
float ScaleIProcessorValueToParam(const ParamDescriptor& inDesc, uint32_t inProcessorValueNb, float value);

} // namespace Halvorn::WrapperLib
