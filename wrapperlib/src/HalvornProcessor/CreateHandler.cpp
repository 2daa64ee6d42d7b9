#include "HalvornProcessor/CreateHandler.h"

#include "HalvornProcessor/MultiPlugInHandler.h"

namespace Halvorn::WrapperLib
{

std::unique_ptr<PlugInHandler> CreateHandler(const std::string& name, int32_t tag, const ProcessorFactories& factories,
                                             std::unique_ptr<PrePlugInHandler>& sharedPreProcessor,
                                             IPerformanceManager* recorder)
{
    if (factories.first == nullptr)
        return std::make_unique<PlugInHandler>(name, tag, factories.second, recorder);

    auto handler = std::make_unique<MultiPlugInHandler>(name, tag, factories.second, recorder);
    if (sharedPreProcessor)
    {
        handler->SetPreProcessorHandler(sharedPreProcessor.get());
        return handler;
    }
    sharedPreProcessor = std::make_unique<PrePlugInHandler>(name, tag, factories.first, recorder);
    handler->SetPreProcessorHandler(sharedPreProcessor.get());
    handler->SetPreProcessorActive(true);
    return handler;
}

} // namespace Halvorn::WrapperLib
