// Cost of telling a parameter's listeners about a change, by number of listeners: the registry
// lookup, the copy of the listener set and the per-listener registration check.
#include "Params/IParamListener.h"
#include "Params/InternalParam.h"
#include "Params/ParamDescriptor.h"
#include "Params/ParamListenerRegistry.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{

using namespace Halvorn::WrapperLib;

class CountingListener : public IParamListener
{
public:
    void ParamChangedNotification(uint32_t, const ParamValue& value, int) override
    {
        mSum += value.GetFloat();
        benchmark::DoNotOptimize(mSum);
    }
    float mSum = 0.0f;
};

/** NotifyListeners on an id with state.range(0) listeners. */
void BM_NotifyListeners(benchmark::State& state)
{
    ParamListenerRegistry registry;
    std::vector<std::unique_ptr<CountingListener>> listeners;
    for (int64_t i = 0; i < state.range(0); ++i)
    {
        listeners.push_back(std::make_unique<CountingListener>());
        registry.AddListener(listeners.back().get(), 1000042, ParamListenerRegistry::kPrimary);
    }
    const ParamValue value(0.5f);
    for (auto _ : state)
        registry.NotifyListeners(1000042, value, 3);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_NotifyListeners)->Arg(1)->Arg(10)->Arg(100);

/** A parameter change as the controller makes it: SetValue in mode 2 with a new value each time. */
void BM_SetValueAndNotify(benchmark::State& state)
{
    ParamListenerRegistry registry;
    ParamDescriptor descriptor;
    InternalParam param(0x80000000u | 17u, descriptor, &registry);
    std::vector<std::unique_ptr<CountingListener>> listeners;
    for (int64_t i = 0; i < state.range(0); ++i)
    {
        listeners.push_back(std::make_unique<CountingListener>());
        registry.AddListener(listeners.back().get(), param.GetId(), ParamListenerRegistry::kPrimary);
    }
    float x = 0.0f;
    for (auto _ : state)
    {
        x = x < 1.0f ? x + 0.001f : 0.0f;
        param.SetValue(ParamValue(x), 3, BaseParameter::kNotifyIfChanged);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SetValueAndNotify)->Arg(1)->Arg(10)->Arg(100);

/** A notification of a parameter nobody listens to: one failed lookup. */
void BM_NotifyWithoutListeners(benchmark::State& state)
{
    ParamListenerRegistry registry;
    CountingListener other;
    registry.AddListener(&other, 7, ParamListenerRegistry::kPrimary);
    const ParamValue value(0.5f);
    for (auto _ : state)
        registry.NotifyListeners(8, value, 3);
}
BENCHMARK(BM_NotifyWithoutListeners);

} // namespace
