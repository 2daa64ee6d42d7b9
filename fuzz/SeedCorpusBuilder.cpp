// Writes the seed corpus of every fuzz target into <output folder>/<target>/: the tests' fixture
// files, generated voice files, the shipped description and actions files, and records made by the
// readers' own writers (presets, host states, an exported preset archive, a preferences file).
// Usage: fenmar_fuzz_seeds <output folder>

#include "Params/Preferences.h"
#include "Preset/FileToImport.h"
#include "Preset/PresetArchive.h"
#include "Preset/PresetData.h"
#include "SysexBankGenerator.h"
#include "ZipFile.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace Halvorn::JuceHalvornLib;
namespace Gen = Halvorn::Fenmar::Testing;

namespace
{

const fs::path kSource = FENMAR_SOURCE_DIR;

void WriteSeed(const fs::path& folder, const std::string& name, const std::string& bytes)
{
    fs::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
    {
        std::cerr << "fenmar_fuzz_seeds: cannot write " << (folder / name) << "\n";
        std::exit(1);
    }
}

std::string ReadFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/** Every regular file below `from` (recursively) into `folder`, named after its relative path. */
void CopyFixtures(const fs::path& from, const fs::path& folder, const std::string& prefix)
{
    if (!fs::is_directory(from))
    {
        std::cerr << "fenmar_fuzz_seeds: missing fixture folder " << from << "\n";
        std::exit(1);
    }
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(from))
    {
        if (!entry.is_regular_file())
            continue;
        std::string name = fs::relative(entry.path(), from).string();
        for (char& c : name)
            if (c == '/')
                c = '_';
        WriteSeed(folder, prefix + name, ReadFile(entry.path()));
    }
}

std::string AsText(const Gen::Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

PresetData MakePreset(const std::string& name, const std::string& bank, bool factory)
{
    PresetData preset;
    preset.id.name = name;
    preset.id.packName = bank;
    preset.id.instrumentId = 25;
    preset.id.isFactory = factory;
    preset.parameters["Cutoff"] = 0.5f;
    preset.parameters["Op1 Level"] = 0.99f;
    preset.dataParameters["Blob"] = std::string("\0\x01\xff", 3);
    return preset;
}

std::string PresetText(PresetData preset)
{
    std::ostringstream out;
    SavePresetDataToStream(out, preset);
    return out.str();
}

std::string FilesText(const std::vector<FileToImport>& files)
{
    std::ostringstream out;
    SaveFilesToImport(out, files);
    return out.str();
}

std::string Word(int32_t value)
{
    const auto bits = static_cast<uint32_t>(value);
    return { static_cast<char>(bits >> 24), static_cast<char>(bits >> 16), static_cast<char>(bits >> 8),
             static_cast<char>(bits) };
}

/** A wrapped VST2 bank whose opaque chunk is `chunk`. */
std::string Vst2ChunkBank(const std::string& chunk)
{
    return "VstW" + Word(8) + Word(1) + Word(0) + "CcnK" + Word(0) + "FBCh" + Word(1) + Word(0x46656E56) + Word(1) +
           Word(1) + Word(0) + std::string(124, '\0') + Word(static_cast<int32_t>(chunk.size())) + chunk;
}

std::string ZipBytes(const std::map<std::string, std::string>& entries)
{
    Halvorn::ZipFile zip;
    for (const auto& [name, content] : entries)
    {
        std::istringstream data(content);
        if (!zip.AddFile(name, data))
            std::exit(1);
    }
    std::ostringstream out;
    zip.Write(out);
    return out.str();
}

void PresetSeeds(const fs::path& out)
{
    const fs::path folder = out / "PresetArchiveFuzzer";
    CopyFixtures(kSource / "jucehalvornlib/tests/data/presets", folder, "fixture-");
    WriteSeed(folder, "written-user", PresetText(MakePreset("Preset", "Bank", false)));
    WriteSeed(folder, "written-factory", PresetText(MakePreset("Other", "Factory", true)));
}

void HostStateSeeds(const fs::path& out)
{
    const fs::path folder = out / "HostStateFuzzer";
    CopyFixtures(kSource / "jucehalvornlib/tests/data/presets", folder, "fixture-");
    const std::string first = PresetText(MakePreset("First", "Bank", false));
    const std::string second = PresetText(MakePreset("Second", "Bank", false));
    WriteSeed(folder, "state", first);
    WriteSeed(folder, "state-after-foreign-bytes", "VST3 prefix\x01\x02" + first);
    WriteSeed(folder, "state-twice", first + second);
    WriteSeed(folder, "vst2-bank-chunk", Vst2ChunkBank(first));
}

void SysexSeeds(const fs::path& out)
{
    const fs::path folder = out / "SysexFuzzer";
    const std::vector<Gen::ClassicVoice> voices = Gen::RandomVoices(7);
    WriteSeed(folder, "bank-message.syx", AsText(Gen::BankMessage(voices)));
    WriteSeed(folder, "single-message.syx", AsText(Gen::SingleVoiceMessage(voices[3], 2)));
    WriteSeed(folder, "raw-bank.syx", AsText(Gen::RawBank(voices)));
    WriteSeed(folder, "raw-singles.syx", AsText(Gen::RawSingles(voices)));
    WriteSeed(folder, "raw-single.syx", AsText(Gen::SingleVoiceData(voices[0])));
    WriteSeed(folder, "junk-banks-single.syx",
              AsText(Gen::Concat({ Gen::Junk(37, 1), Gen::BankMessage(voices), Gen::Junk(5, 2),
                                   Gen::BankMessage(Gen::RandomVoices(8)), Gen::SingleVoiceMessage(voices[1]) })));
    // Nine banks: the read stops at the 256-voice limit.
    Gen::Bytes nineBanks;
    for (uint32_t bank = 0; bank < 9; ++bank)
    {
        const Gen::Bytes message = Gen::BankMessage(Gen::RandomVoices(20 + bank));
        nineBanks.insert(nineBanks.end(), message.begin(), message.end());
    }
    WriteSeed(folder, "nine-banks.syx", AsText(nineBanks));
    const fs::path fixtures = kSource / "fenmar/tests/data";
    if (fs::is_directory(fixtures))
        CopyFixtures(fixtures, folder, "fixture-");
}

void DescriptionSeeds(const fs::path& out)
{
    const fs::path folder = out / "ContentLoaderFuzzer";
    CopyFixtures(kSource / "wrapperlib/tests/data/description", folder, "fixture-");
    WriteSeed(folder, "shipped.xml", ReadFile(kSource / "resources/Fenmar V.xml"));
}

void ActionsSeeds(const fs::path& out)
{
    const fs::path folder = out / "ActionsFuzzer";
    CopyFixtures(kSource / "wrapperlib/tests/data/actions", folder, "fixture-");
    WriteSeed(folder, "shipped_actions.xml", ReadFile(kSource / "resources/Fenmar V_actions.xml"));
}

void ImportSeeds(const fs::path& out)
{
    const fs::path folder = out / "PresetImportFuzzer";
    const std::string plain = PresetText(MakePreset("Plain", "Bank", false));
    const std::vector<FileToImport> files = { { "Samples/kick.wav", "RIFF....WAVE" },
                                              { "Bank/notes.txt", "some notes" } };
    WriteSeed(folder, "export.zip",
              ZipBytes({ { "Plain", plain },
                         { "WithFiles", PresetText(MakePreset("WithFiles", "Bank", false)) + FilesText(files) },
                         { "Bank.png", "\x89PNG\r\n\x1a\n" } }));
    WriteSeed(folder, "one-preset.zip", ZipBytes({ { "Only", plain } }));
    WriteSeed(folder, "file-list-entry.zip", ZipBytes({ { "Plain", plain }, { "Plain.files", FilesText(files) } }));

    // Directory entries that share one local header: refused as overlapping, before any data is read.
    const std::string single = ZipBytes({ { "Plain", plain } });
    const size_t central = single.find(std::string("PK\x01\x02", 4));
    const size_t end = single.size() - 22;
    const std::string header = single.substr(central, end - central);
    std::string record = single.substr(end);
    record[8] = record[10] = 3; // three entries on this disk and in all
    const uint32_t directorySize = static_cast<uint32_t>(header.size() * 3);
    for (int i = 0; i < 4; ++i)
        record[12 + static_cast<size_t>(i)] = static_cast<char>((directorySize >> (8 * i)) & 0xFF);
    WriteSeed(folder, "shared-local-header.zip", single.substr(0, central) + header + header + header + record);

    // The zip reader alone starts from the same archives and from the zip tests' layouts.
    fs::create_directories(out / "ZipFileFuzzer");
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        fs::copy_file(entry.path(), out / "ZipFileFuzzer" / entry.path().filename(),
                      fs::copy_options::overwrite_existing);
    WriteSeed(out / "ZipFileFuzzer", "three-files.zip",
              ZipBytes({ { "presets/first", "first preset data" },
                         { "images/cover.png", std::string("\x89PNG\r\n\x1a\n\0\0binary", 16) },
                         { "empty.txt", "" } }));
}

void PreferencesSeeds(const fs::path& out, const fs::path& scratch)
{
    const fs::path folder = out / "PreferencesFuzzer";
    CopyFixtures(kSource / "wrapperlib/tests/data/prefs", folder, "fixture-");

    // A file written by the preferences themselves, in a scratch data folder.
    setenv("XDG_DATA_HOME", scratch.c_str(), 1);
    Halvorn::WrapperLib::Preferences preferences;
    preferences.SetFolder((scratch / "bundle" / "Resources").string());
    preferences.SetParam("Master Volume", 0.75f);
    preferences.SetParam("Polyphony", 16.0f);
    const uint8_t block[] = { 0, 1, 2, 250, 255 };
    preferences.SetDataParam("MIDI Map", block, sizeof(block));
    preferences.mGuiValues["Zoom"] = 1.5f;
    preferences.mGuiStrings["MIDI Controller"] = "Default";
    if (!preferences.Save())
        std::exit(1);
    WriteSeed(folder, "written.xml", ReadFile(preferences.GetFilePath()));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: fenmar_fuzz_seeds <output folder>\n";
        return 2;
    }
    const fs::path out = fs::absolute(argv[1]);
    std::string scratchPattern = (fs::temp_directory_path() / "fenmar-seeds-XXXXXX").string();
    if (mkdtemp(scratchPattern.data()) == nullptr)
        return 1;
    const fs::path scratch = scratchPattern;
    // Nothing of ours may touch the user's folders while the seeds are made.
    setenv("HOME", scratch.c_str(), 1);
    setenv("XDG_DATA_HOME", scratch.c_str(), 1);

    PresetSeeds(out);
    HostStateSeeds(out);
    SysexSeeds(out);
    DescriptionSeeds(out);
    ActionsSeeds(out);
    ImportSeeds(out);
    PreferencesSeeds(out, scratch);

    fs::remove_all(scratch);
    std::cout << "fenmar_fuzz_seeds: seeds written to " << out.string() << "\n";
    return 0;
}
