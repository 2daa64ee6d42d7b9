// Applying a whole preset of this instrument (every parameter of its description) through the
// preset parameter wrapper, as a preset load does on the loading thread.

#include "Params/ContentLoader.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "presetmanager/PresetParamWrapper.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace Halvorn;
using namespace Halvorn::WrapperLib;

namespace
{
/** The controller side: slot 0 holds the instrument, values live in two plain tables. */
class TableHost : public IPresetParamWrapperHost
{
public:
    explicit TableHost(const ParameterDescriptors& set)
        : mSet(set), mVst(set.GetVstParamCount()), mInternal(set.GetInternalParamCount())
    {
        for (size_t i = 0; i < mVst.size(); ++i)
            mVst[i] = set.GetVstParamDescriptors()[i].mDefaultValue;
        for (size_t i = 0; i < mInternal.size(); ++i)
            mInternal[i] = set.GetInternalParamDescriptors()[i].mDefaultValue;
    }
    uint32_t GetSlotCount() const override { return 3; }
    uint32_t GetSlotInstrumentId(uint32_t slot, bool) override { return slot == 0 ? 25 : 0; }
    const ParameterDescriptors* GetInstrumentDescriptors(uint32_t id) override { return id == 25 ? &mSet : nullptr; }
    const ParamDescriptor& GetDefaultDescriptor() override { return mSet.GetDefaultDescriptor(); }
    void EnsureSlotParameters(uint32_t, bool) override {}
    const ParamValue* GetParamValue(uint32_t id, bool) override { return &Slot(id); }
    bool SetParamValue(uint32_t id, const ParamValue& value, int) override { Slot(id) = value; return true; }
    bool ApplyStoredParamValue(uint32_t id, const ParamDescriptor&, ParamValue&& value, int, bool) override
    {
        Slot(id) = std::move(value);
        return true;
    }
    bool HasUserChangedMacro() override { return false; }

private:
    ParamValue& Slot(uint32_t id)
    {
        const uint32_t index = ParamIds::GetIndex(id);
        return ParamIds::IsInternal(id) ? mInternal[index] : mVst[index];
    }
    const ParameterDescriptors& mSet;
    std::vector<ParamValue> mVst;
    std::vector<ParamValue> mInternal;
};

void BM_ApplyWholePreset(benchmark::State& state)
{
    // A path is read once per process, and the benchmark runs this function several times.
    static const int status = ContentLoader(25, true).Load(std::string(FENMAR_RESOURCES_DIR) + "/Fenmar V.xml", "bench");
    if (status != MultiThreadLoader::kLoaded)
    {
        state.SkipWithError("the description could not be read");
        return;
    }
    const ParameterDescriptors& set = InstrumentParamDescArray::GetInstrumentDescriptors(25);

    // Every parameter stored, floats away from their defaults so that each one is written.
    JuceHalvornLib::PresetData preset;
    preset.id.instrumentId = 25;
    preset.id.instrumentVersion = PresetParamWrapper::GetBuildVersion();
    for (const auto* list : { &set.GetInternalParamDescriptors(), &set.GetVstParamDescriptors() })
        for (const ParamDescriptor& descriptor : *list)
        {
            if (descriptor.mDefaultValue.IsFloat())
                preset.parameters[descriptor.mName] = 0.37f;
            else
                preset.dataParameters[descriptor.mName] =
                    std::string(reinterpret_cast<const char*>(descriptor.mDefaultValue.GetData()),
                                descriptor.mDefaultValue.GetSize());
        }

    TableHost host(set);
    PresetParamWrapper wrapper(host);
    wrapper.SetPresetLoadMode();
    for (auto _ : state)
    {
        JuceHalvornLib::PresetData copy = preset;
        benchmark::DoNotOptimize(wrapper.ApplyPreset(copy, 0, 0));
    }
    state.counters["params"] = static_cast<double>(set.GetVstParamCount() + set.GetInternalParamCount());
}
BENCHMARK(BM_ApplyWholePreset)->Unit(benchmark::kMicrosecond);
} // namespace
