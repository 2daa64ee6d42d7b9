// Preset archives: writing and reading a large preset, and reading the headers of many files.
#include "Preset/PresetArchive.h"
#include "Preset/PresetHeader.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace Halvorn::JuceHalvornLib;

namespace
{
/** 10,000 parameter values and 200 data values of 384 bytes, with a rich header. */
PresetData MakeLargePreset()
{
    PresetData preset;
    preset.id.name = "Large";
    preset.id.packName = "Bench";
    preset.id.instrumentId = 25;
    preset.id.type = "Keys";
    preset.id.characteristics = { { "Mood", { "Dark", "Calm" } } };
    char name[32];
    for (int i = 0; i < 10000; ++i)
    {
        std::snprintf(name, sizeof(name), "Param_%05d", i);
        preset.parameters[name] = static_cast<float>(i) / 10000.0f + 1e-7f;
    }
    for (int i = 0; i < 200; ++i)
    {
        std::snprintf(name, sizeof(name), "Data_%03d", i);
        std::string bytes(384, '\0');
        for (size_t b = 0; b < bytes.size(); ++b)
            bytes[b] = static_cast<char>((b * 31 + static_cast<size_t>(i)) & 0xFF);
        preset.dataParameters[name] = bytes;
    }
    return preset;
}

/** A stream buffer appending to a string whose capacity survives between iterations. */
class StringSink : public std::streambuf
{
public:
    std::string mBytes;

protected:
    std::streamsize xsputn(const char* data, std::streamsize size) override
    {
        mBytes.append(data, static_cast<size_t>(size));
        return size;
    }
    int_type overflow(int_type c) override
    {
        if (c != traits_type::eof())
            mBytes.push_back(static_cast<char>(c));
        return traits_type::not_eof(c);
    }
};

void BM_WriteLargePreset(benchmark::State& state)
{
    PresetData preset = MakeLargePreset();
    StringSink sink;
    std::ostream out(&sink);
    for (auto _ : state)
    {
        sink.mBytes.clear();
        SavePresetDataToStream(out, preset);
        benchmark::DoNotOptimize(sink.mBytes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sink.mBytes.size()));
}
BENCHMARK(BM_WriteLargePreset)->Unit(benchmark::kMicrosecond);

void BM_ReadLargePreset(benchmark::State& state)
{
    PresetData preset = MakeLargePreset();
    std::ostringstream out;
    SavePresetDataToStream(out, preset);
    const std::string bytes = out.str();
    for (auto _ : state)
    {
        std::istringstream in(bytes);
        PresetData read;
        LoadPresetDataFromStream(read, in);
        benchmark::DoNotOptimize(read.parameters.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ReadLargePreset)->Unit(benchmark::kMicrosecond);

/** 1,000 preset files of 200 values each in a private temporary folder, removed at exit. */
class PresetFolder
{
public:
    PresetFolder()
        : mFolder(std::filesystem::temp_directory_path() / ("fenmar-presetbench-" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(mFolder);
        for (int i = 0; i < 1000; ++i)
        {
            PresetData preset;
            preset.id.name = "Preset " + std::to_string(i);
            preset.id.packName = "Bench";
            preset.id.instrumentId = 25;
            preset.id.type = "Pad";
            for (int p = 0; p < 200; ++p)
                preset.parameters["Param_" + std::to_string(p)] = 0.5f;
            const std::filesystem::path path = mFolder / preset.id.name;
            std::ofstream out(path, std::ios::binary);
            SavePresetDataToStream(out, preset);
            mFiles.push_back(path);
        }
    }
    ~PresetFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(mFolder, ignored);
    }

    const std::vector<std::filesystem::path>& GetFiles() const { return mFiles; }

private:
    std::filesystem::path mFolder;
    std::vector<std::filesystem::path> mFiles;
};

void BM_ReadHeadersOf1000Files(benchmark::State& state)
{
    static PresetFolder folder;
    for (auto _ : state)
    {
        int read = 0;
        for (const std::filesystem::path& file : folder.GetFiles())
        {
            PresetDataId id;
            read += ReadPresetId(file, id, 0) ? 1 : 0;
        }
        benchmark::DoNotOptimize(read);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * folder.GetFiles().size()));
}
BENCHMARK(BM_ReadHeadersOf1000Files)->Unit(benchmark::kMillisecond);
} // namespace
