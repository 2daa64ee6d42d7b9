#pragma once

#include "HalvornProcessor/IPerformanceManager.h"
#include "HalvornProcessor/LoadProcessorFactories.h"
#include "HalvornProcessor/PlugInHandler.h"
#include "HalvornProcessor/PrePlugInHandler.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Halvorn::WrapperLib
{

/**
 * Makes the handler of one engine instance. With a pre-processor factory: a MultiPlugInHandler
 * pointing to the pre-processor of `sharedPreProcessor`; the first one creates that pre-processor
 * there and starts active, later ones find it and start inactive. `sharedPreProcessor` must
 * outlive every handler made with it. Without: a plain PlugInHandler. The factories and
 * `recorder` are not owned. Message thread.
 */
std::unique_ptr<PlugInHandler> CreateHandler(const std::string& name, int32_t tag, const ProcessorFactories& factories,
                                             std::unique_ptr<PrePlugInHandler>& sharedPreProcessor,
                                             IPerformanceManager* recorder);

} // namespace Halvorn::WrapperLib
