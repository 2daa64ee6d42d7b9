#pragma once

#include "DynamicLibrary.h"
#include "ProcessorInterface.h"

#include <string>
#include <utility>

namespace Halvorn::WrapperLib
{

/** {pre-processor factory, processor factory}; both null on any failure. The caller owns them. */
using ProcessorFactories = std::pair<Halvorn::Processor::IProcessorFactory*, Halvorn::Processor::IProcessorFactory*>;

/**
 * Opens the engine library at `path` into `library` (which keeps it loaded afterwards) and makes
 * its processor factory and, when the library exports one, its pre-processor factory. Every step
 * and failure is logged in category "process". Message thread.
 */
ProcessorFactories LoadProcessorFactories(DynamicLibrary& library, const std::string& path);

} // namespace Halvorn::WrapperLib
