// Cost of the single-producer/single-consumer rings that carry values, MIDI and messages between
// the message thread and the audio threads: one push and one pop on one thread (the cost each
// side pays), and a stream between two threads (the cost with the index cache lines moving).

#include "HalvornProcessor/ProcessDataManagerQueues.h"
#include "HalvornProcessor/SpscRing.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <thread>

namespace
{

using Halvorn::WrapperLib::CrossSlotEntry;
using Halvorn::WrapperLib::MIDIPacket;
using Halvorn::WrapperLib::ParamInputEntry;
using Halvorn::WrapperLib::SpscRing;

template <typename T, size_t N>
void PushPopOneThread(benchmark::State& state)
{
    auto ring = std::make_unique<SpscRing<T, N>>();
    const auto batch = static_cast<size_t>(state.range(0));
    T entry {};
    for (auto _ : state)
    {
        for (size_t i = 0; i < batch; ++i)
            ring->Push(entry);
        for (size_t i = 0; i < batch; ++i)
            ring->Pop(entry);
        benchmark::DoNotOptimize(entry);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * batch));
}

BENCHMARK_TEMPLATE(PushPopOneThread, ParamInputEntry, 16385)->Arg(1)->Arg(64)->Arg(1024);
BENCHMARK_TEMPLATE(PushPopOneThread, MIDIPacket, 1025)->Arg(1)->Arg(64)->Arg(1024);
BENCHMARK_TEMPLATE(PushPopOneThread, CrossSlotEntry, 1793)->Arg(64);

/** A producer thread streams entries while the benchmark thread pops them. */
void StreamBetweenTwoThreads(benchmark::State& state)
{
    auto ring = std::make_unique<SpscRing<ParamInputEntry, 4097>>();
    std::atomic<bool> stop { false };
    std::thread producer(
        [&]
        {
            ParamInputEntry entry { 25, 0, 0.5f };
            while (!stop.load(std::memory_order_relaxed))
                if (ring->Push(entry))
                    ++entry.mParamId;
        });
    int64_t received = 0;
    ParamInputEntry entry {};
    for (auto _ : state)
    {
        while (!ring->Pop(entry))
        {
        }
        ++received;
    }
    stop = true;
    producer.join();
    benchmark::DoNotOptimize(entry);
    state.SetItemsProcessed(received);
}

BENCHMARK(StreamBetweenTwoThreads);

} // namespace
