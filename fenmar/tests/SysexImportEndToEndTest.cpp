// A classic SysEx bank from the tests' own generator, imported through the real controller's preset
// manager and converter, gives one readable preset file per voice; each file then loads into the
// instrument (the plug-in bundle in a VST3 host, in a process of its own) without any data-size
// complaint of the preset wrapper, and plays a note that is heard.
#include "SysexBankGenerator.h"

#include "JuceMessageThread.h"
#include "LogTestSupport.h"
#include "Preset/PresetFiles.h"
#include "Resources.h"
#include "TestFolders.h"
#include "controller/FenmarController.h"
#include "presetmanager/PresetManager.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace Halvorn::Fenmar
{
namespace
{

using JuceHalvornLib::PresetData;

/** `text` between single quotes for the shell (the paths here are the test's own). */
std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

/** Runs `command` through the shell; its standard output and error, and its exit status. */
std::pair<std::string, int> RunCommand(const std::string& command)
{
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return { "popen failed", -1 };
    char buffer[4096];
    size_t read = 0;
    while ((read = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, read);
    const int status = pclose(pipe);
    return { output, WIFEXITED(status) ? WEXITSTATUS(status) : -1 };
}

/** Random voices shaped so that every one of them is heard within a short note. */
std::vector<Testing::ClassicVoice> AudibleVoices()
{
    std::vector<Testing::ClassicVoice> voices = Testing::RandomVoices(2929);
    for (Testing::ClassicVoice& voice : voices)
    {
        voice.mLfoAmpDepth = 0;
        voice.mPitchLevels = { 50, 50, 50, 50 };
        for (Testing::ClassicOperator& op : voice.mOperators)
        {
            op.mOutputLevel = std::max<uint8_t>(op.mOutputLevel, 80);
            op.mRates[0] = 99;
            op.mLevels[0] = 99;
            op.mLevels[1] = std::max<uint8_t>(op.mLevels[1], 70);
            op.mLevels[2] = std::max<uint8_t>(op.mLevels[2], 70);
            op.mOscMode = 0;
        }
    }
    return voices;
}

TEST(SysexImportEndToEndTest, AGeneratedBankBecomesPresetsThatLoadWithoutDataSizeMessagesAndSound)
{
    Halvorn::Testing::FreshLogger fresh;
    const std::string folder = Halvorn::Testing::MakeTempFolder("sysex-end-to-end");
    const std::vector<Testing::ClassicVoice> voices = AudibleVoices();
    const std::string bankFile = folder + "/Generated Bank.syx";
    Testing::WriteBinaryFile(bankFile, Testing::BankMessage(voices));

    // The import, through the preset manager of the real controller and its converter, on the
    // message thread as the browser's import runs it.
    Halvorn::Testing::JuceMessageThread messages;
    std::vector<PresetData> presets;
    std::string root;
    messages.Run(
        [&]
        {
            Steinberg::FUnknown* created = FenmarController::createInstance(nullptr);
            ASSERT_NE(created, nullptr);
            auto* controller = static_cast<FenmarController*>(static_cast<Steinberg::Vst::IEditController*>(created));
            controller->CreatePresetManager();
            WrapperLib::PresetManager* manager = controller->GetPresetManager();
            ASSERT_NE(manager, nullptr);
            manager->ImportSysexFile(bankFile, presets, "Generated");
            root = manager->GetPresetsRootFolder();
            created->release();
        });
    messages.Flush();
    ASSERT_EQ(presets.size(), 32u);

    std::vector<std::string> files;
    for (size_t i = 0; i < presets.size(); ++i)
    {
        const std::string number = (i < 9 ? "0" : "") + std::to_string(i + 1);
        const std::string name = number + " " + Testing::PlainName(voices[i]);
        EXPECT_EQ(presets[i].id.name, name);
        EXPECT_EQ(presets[i].id.packName, "Generated_Sysex");
        const std::string file = root + "/Fenmar V/User/Generated_Sysex/" + name;
        PresetData read;
        ASSERT_TRUE(JuceHalvornLib::ReadPresetFile(file, read, JuceHalvornLib::kPresetReadUpgrade)) << file;
        EXPECT_EQ(read.id.instrumentId, 25);
        EXPECT_EQ(read.parameters.size(), presets[i].parameters.size()) << name;
        EXPECT_EQ(read.dataParameters, presets[i].dataParameters) << name;
        EXPECT_GE(read.parameters.size(), 500u) << name;
        files.push_back(file);
    }

    // The instrument's own logger tells every preset line to standard output, where the run below
    // collects it: the "+ preset" lines show that the channel works, and no line may speak of a
    // data size.
    const std::string logFolder = Resources::GetInstance()->GetProgramDataPath() + "/Halvorn/Fenmar V";
    std::filesystem::create_directories(logFolder);
    Halvorn::Testing::WriteTextFile(logFolder + "/log.conf", "LogInRelease 1\nLogOutputColors 0\npreset info\n");

    const auto render = [&folder](const std::string& file)
    {
        return RunCommand(Quoted(FENMAR_PLUGIN_RENDER) + " --plugin " + Quoted(FENMAR_VST3_BUNDLE) + " --preset " +
                          Quoted(file) + " --notes 60@0.05:0.6 --require-sound 1 --out " +
                          Quoted(folder + "/voice.wav"));
    };

    // The control: a data block cut short is told.
    PresetData cut = presets[0];
    ASSERT_FALSE(cut.dataParameters.empty());
    std::string& block = cut.dataParameters.begin()->second;
    block.resize(block.size() - 1);
    cut.id.name = "Cut";
    const std::string cutFile = root + "/Fenmar V/User/Generated_Sysex/Cut";
    ASSERT_TRUE(JuceHalvornLib::WritePresetFile(cutFile, cut));
    EXPECT_NE(render(cutFile).first.find("data size"), std::string::npos);

    for (const std::string& file : files)
    {
        const auto [output, status] = render(file);
        EXPECT_EQ(status, 0) << file << "\n" << output;
        EXPECT_NE(
            output.find("+ preset " + std::filesystem::path(file).filename().string() + " in bank Generated_Sysex"),
            std::string::npos)
            << output;
        EXPECT_EQ(output.find("data size"), std::string::npos) << output;
    }
    std::filesystem::remove(logFolder + "/log.conf");
}

} // namespace
} // namespace Halvorn::Fenmar
