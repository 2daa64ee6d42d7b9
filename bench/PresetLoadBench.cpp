// The second step of a preset load (the time the processor slot is locked and the engine bound):
// a full preset of this instrument loaded by the real controller over the shipped description and
// the real engine library. The preset manager times its second step itself; that time is reported.

#include "BaseController.h"
#include "Params/ContentLoader.h"
#include "Preset/PresetFiles.h"
#include "presetmanager/PresetManager.h"
#include "presetmanager/PresetParamWrapper.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace
{

using Halvorn::WrapperLib::BaseController;

/** The base controller; host calls run at once (no host is attached). */
class BenchController : public BaseController
{
public:
    void CallHost(std::function<void()> call) override { call(); }
    using BaseController::mInitialised;

protected:
    ~BenchController() override = default;
};

/** The shipped description, its processor pointed at the built engine library, in a private folder. */
std::string WriteDescription(const std::string& folder)
{
    std::ifstream in(std::string(FENMAR_RESOURCES_DIR) + "/Fenmar V.xml", std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();
    const std::filesystem::path engine(FENMAR_ENGINE_LIBRARY);
    const size_t begin = text.find("<processor ");
    const size_t at = begin == std::string::npos ? begin : text.find("libpath=\"", begin);
    if (at != std::string::npos)
    {
        const size_t from = at + 9;
        text.replace(from, text.find('"', from) - from, engine.parent_path().string());
    }
    const std::string path = folder + "/Fenmar V.xml";
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

/** The description, loaded once per process (a second load of the same instrument is refused). */
struct LoadedDescription
{
    LoadedDescription()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "fenmar-presetbench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        mFolder = pattern;
        Halvorn::WrapperLib::ContentLoader loader(BaseController::kInstrumentId, true);
        mLoaded = loader.Load(WriteDescription(mFolder), "") != 2;
    }
    ~LoadedDescription()
    {
        std::error_code ignored;
        if (!mFolder.empty())
            std::filesystem::remove_all(mFolder, ignored);
    }
    std::string mFolder;
    bool mLoaded = false;
};

void BM_PresetLoadStepTwo(benchmark::State& state)
{
    static const LoadedDescription description;
    if (!description.mLoaded)
    {
        state.SkipWithError("the description could not be loaded");
        return;
    }
    const std::string& folder = description.mFolder;
    auto* controller = new BenchController();
    for (const bool shadow : { false, true })
        controller->CreateParameters(controller->GetSlotData(0, shadow), controller->GetReservedParamIdTables(shadow),
                                     BaseController::kInstrumentId);
    const bool engine = controller->InitProcessing();
    controller->mInitialised = true;
    controller->CreatePresetManager();
    Halvorn::WrapperLib::PresetManager& manager = *controller->GetPresetManager();

    // A full preset: every value this instrument saves in a preset, as the wrapper captures them.
    const std::string path = folder + "/Bench/Full";
    manager.GetPresetParamWrapper()->SetPresetSaveMode();
    if (!engine)
        state.SkipWithError("the engine library could not be loaded");
    else if (!controller->SavePresetFileNow(path))
        state.SkipWithError("the preset file could not be written");
    const std::string label = "Load 'Full' Step 2";
    for (auto _ : state)
    {
        if (!controller->LoadPresetFileNow(path))
        {
            state.SkipWithError("the preset was not loaded");
            break;
        }
        const std::vector<float> times = controller->GetPerformanceRecorder().GetDataPoints(label);
        state.SetIterationTime(times.empty() ? 0.0 : times.back() / 1000.0);
    }
    state.counters["parameters"] =
        static_cast<double>(manager.GetPresetParamWrapper()->GetParamIds(0, 0).size());
    controller->ReleasePresetManager();
    controller->TerminateProcessing();
    controller->release();
}

} // namespace

BENCHMARK(BM_PresetLoadStepTwo)->UseManualTime()->Unit(benchmark::kMicrosecond);
