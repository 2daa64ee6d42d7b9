// Reading a processor description of 2,500 parameters (plus the reserved ones), as the plug-in
// does once per process when an instrument loads.

#include "HalvornProcessor/ProcessorDescriptors.h"
#include "Params/ContentLoader.h"
#include "Params/InstrumentParamDescArray.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace Halvorn;
using namespace Halvorn::WrapperLib;

namespace
{
/** A loader that reads its file again and again (Load would read a path only once per process). */
class RepeatingLoader : public ContentLoader
{
public:
    RepeatingLoader(const std::string& path) : ContentLoader(25, true) { mFilePath = path; }
};

/**
 * 2,000 host-visible parameters (operators of envelopes with lists, mappings and generated runs)
 * and 500 internal ones (data, flags), in blocks as instrument descriptions are written.
 */
std::string MakeDescription()
{
    std::string text = R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode version="1.4.2">
  <processor instance="Main" libname="fenmarEngine" libpath="/opt/fenmar"/>
  <constants>
    <double name="Operators" value="20"/>
    <double name="Stages" value="10"/>
    <string name="ENV" value="Envelope"/>
  </constants>
  <item_list name="Curves"><item text="Linear"/><item text="Exp"/><item text="Log"/><item text="S"/></item_list>
  <mapping-table name="Times" values="0, 0.01, 0.1, 1, 10, 60"/>
  <vst>
    <block name="Op" nbblock="Operators" display_name="Operator ">
      <block name="Env" nbblock="Stages" display_name="Stage ">
        <param name="Rate" mapping="linear" mapping-min="0" mapping-max="99" defaultvalmapped="50" unit="%" singleid="IDX_Env"/>
        <param name="Level" mapping-table="Times" mapping-precision="2" savedinpreffile="0" group_name="Levels"/>
        <param name="Curve" default_item="1"><item_list name="Curves"/></param>
        <param name="Keys" transmittedtoprocessor="0" default_item="12"><item from="0" to="127" text="Key "/></param>
        <param name="Time" processor_paramname="T" mapping="EnveloppeTime" mapping-min="0" mapping-max="1"/>
        <param name="Shape" defaultvalnormeval="1 / Stages" mappable="1" mapping_param="Mod IDX_Op" text_desc="ENV shape"/>
        <param name="Mode"><item text="Off"/><item text="Loop"/><item text="Once"/></param>
        <param name="Fine" mapping="BipolarX" mapping-min="-1" mapping-max="1" mapping-flipped="1"/>
        <param name="Vel" defaultvalnorm="0.3" resetable="1" resetvalnorm="0.3"/>
        <param name="Depth" midiassignable="0" historyignorefromprocessor="1"/>
      </block>
    </block>
  </vst>
  <internal>
    <block name="Slot" nbblock="100">
      <param name="Table" datasize="64" datainitval="0.25"/>
      <param name="Name" datainittype="string" datainitval="Init" transmittedtoprocessor="0"/>
      <param name="Flags" datasize="8" datainittype="bytes" datainitval="1,2,3,4,5,6,7,8"/>
      <param name="Hidden" automatable="0" notsetmodified="1" ignoreonload="1"/>
      <param name="Steps"><item from="0" nb="16" step="0.5"/></param>
    </block>
    <param name="VST3_CtrlAllSoundsOff"/>
    <param name="VST3_CtrlAllNotesOff"/>
  </internal>
</rootnode>
)";
    return text;
}

std::string WriteDescription()
{
    std::string folder = std::filesystem::temp_directory_path().string() + "/fenmar-bench-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr)
        std::abort();
    const std::string path = folder + "/description.xml";
    std::ofstream(path) << MakeDescription();
    return path;
}

void BM_LoadDescription2500(benchmark::State& state)
{
    const std::string path = WriteDescription();
    for (auto _ : state)
    {
        state.PauseTiming();
        InstrumentParamDescArray::DestroyInstance();
        ProcessorDescriptors::DestroyInstance();
        RepeatingLoader loader(path);
        state.ResumeTiming();
        const int status = loader.ReadContent("bench");
        benchmark::DoNotOptimize(status);
        if (status != MultiThreadLoader::kLoaded)
            state.SkipWithError("the description did not load");
    }
    state.counters["params"] = static_cast<double>(InstrumentParamDescArray::GetVstParamCount(25) +
                                                   InstrumentParamDescArray::GetInternalParamCount(25));
    InstrumentParamDescArray::DestroyInstance();
    ProcessorDescriptors::DestroyInstance();
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}
BENCHMARK(BM_LoadDescription2500)->Unit(benchmark::kMillisecond);
} // namespace
