// Mapping speed: a whole array through MapBlock (the frequency axis of a spectrum display, for
// instance) against the same array through Map one value at a time.
#include "math/mapping/MappingHolder.h"
#include "math/mapping/PotardMappingUtils.h"
#include "math/mapping/TablePotardMapping.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace
{
using namespace Halvorn::MappingTools;

// One tag per MapBlock implementation family (vector exp, vector pow, vector rational, per element).
const char* const kTags[] = { "Exp(3)",      "X(2.7)",        "BipolarExp(2)",   "BipolarVariableCenterInvPow(2,0.25)",
                              "Harmonic(4)", "EnveloppeTime", "StToFreq(440,13)" };

std::vector<float> Ramp(size_t count)
{
    std::vector<float> values(count);
    for (size_t i = 0; i < count; ++i)
        values[i] = float(i) / float(count);
    return values;
}

/** Range: first argument the tag index, second the number of values. */
void BM_MapBlock(benchmark::State& state)
{
    const MappingHolder holder = PotardMappingUtils::CreateMapping(kTags[state.range(0)], -1, 0.0f, 1.0f);
    const IPotardMapping& mapping = holder.GetMapping();
    const std::vector<float> source = Ramp(size_t(state.range(1)));
    std::vector<float> values = source;
    for (auto _ : state)
    {
        // The values are re-seeded each round so every round maps the same positions.
        std::copy(source.begin(), source.end(), values.begin());
        mapping.MapBlock(values.data(), uint32_t(values.size()));
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel(kTags[state.range(0)]);
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(1));
}

/** The same work through the virtual Map, value by value: the baseline MapBlock must beat. */
void BM_MapPerValue(benchmark::State& state)
{
    const MappingHolder holder = PotardMappingUtils::CreateMapping(kTags[state.range(0)], -1, 0.0f, 1.0f);
    const IPotardMapping& mapping = holder.GetMapping();
    const std::vector<float> source = Ramp(size_t(state.range(1)));
    std::vector<float> values = source;
    for (auto _ : state)
    {
        for (size_t i = 0; i < source.size(); ++i)
            values[i] = mapping.Map(source[i]);
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel(kTags[state.range(0)]);
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(1));
}

/** A 128-value table (image sliders, custom parameter curves) over the array. */
void BM_TableMapBlock(benchmark::State& state)
{
    std::vector<float> table(128);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = float(i * i);
    const TablePotardMapping mapping(table);
    const std::vector<float> source = Ramp(size_t(state.range(0)));
    std::vector<float> values = source;
    for (auto _ : state)
    {
        std::copy(source.begin(), source.end(), values.begin());
        mapping.MapBlock(values.data(), uint32_t(values.size()));
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void TagsAndSizes(benchmark::internal::Benchmark* bench)
{
    for (int64_t tag = 0; tag < int64_t(std::size(kTags)); ++tag)
        for (int64_t count : { 7, 512, 4096 }) // 7: the scalar tail dominates
            bench->Args({ tag, count });
}
} // namespace

BENCHMARK(BM_MapBlock)->Apply(TagsAndSizes);
BENCHMARK(BM_MapPerValue)->Apply(TagsAndSizes);
BENCHMARK(BM_TableMapBlock)->Arg(7)->Arg(512)->Arg(4096);
