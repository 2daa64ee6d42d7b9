// A classic SysEx bank imported while the process runs with a comma-decimal user locale (as a Qt or
// GTK host sets it) gives the same preset files, value for value, as the import in the "C" locale.
// The fixture sets the locale for the test and restores it; ctest runs each test in its own process.
#include "SysexBankGenerator.h"

#include "JuceMessageThread.h"
#include "Preset/PresetFiles.h"
#include "ProcessLocale.h"
#include "TestFolders.h"
#include "controller/FenmarController.h"
#include "presetmanager/PresetManager.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace Halvorn::Fenmar
{
namespace
{

using Halvorn::Testing::ScopedProcessLocale;
using JuceHalvornLib::PresetData;

/** The presets an import made, as their files read back. */
std::vector<PresetData> ImportAndReadBack(const std::string& bankFile, const std::string& bank)
{
    Halvorn::Testing::JuceMessageThread messages;
    std::vector<PresetData> imported;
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
            manager->ImportSysexFile(bankFile, imported, bank);
            root = manager->GetPresetsRootFolder();
            created->release();
        });
    messages.Flush();

    std::vector<PresetData> read;
    for (const PresetData& preset : imported)
    {
        const std::string file = root + "/Fenmar V/User/" + bank + "_Sysex/" + preset.id.name;
        PresetData back;
        EXPECT_TRUE(JuceHalvornLib::ReadPresetFile(file, back, JuceHalvornLib::kPresetReadUpgrade)) << file;
        read.push_back(std::move(back));
    }
    return read;
}

class SysexImportLocaleTest : public Halvorn::Testing::ProcessLocaleTest
{
};

TEST_P(SysexImportLocaleTest, ABankImportsToTheSamePresetsAsInTheCLocale)
{
    const std::string folder = Halvorn::Testing::MakeTempFolder("sysex-locale");
    const std::string bankFile = folder + "/Generated Bank.syx";
    Testing::WriteBinaryFile(bankFile, Testing::BankMessage(Testing::RandomVoices(4242)));

    const std::vector<PresetData> local = ImportAndReadBack(bankFile, "Comma");
    ASSERT_EQ(local.size(), 32u);
    std::vector<PresetData> reference;
    {
        ScopedProcessLocale c("C");
        ASSERT_TRUE(c.IsSet());
        reference = ImportAndReadBack(bankFile, "Point");
    }
    ASSERT_EQ(reference.size(), local.size());
    for (size_t i = 0; i < local.size(); ++i)
    {
        SCOPED_TRACE(reference[i].id.name);
        EXPECT_EQ(local[i].id.name, reference[i].id.name);
        EXPECT_GE(local[i].parameters.size(), 500u);
        EXPECT_EQ(local[i].parameters, reference[i].parameters);
        EXPECT_EQ(local[i].dataParameters, reference[i].dataParameters);
    }
}

INSTANTIATE_TEST_SUITE_P(CommaLocales, SysexImportLocaleTest,
                         ::testing::ValuesIn(Halvorn::Testing::kCommaDecimalLocales),
                         [](const ::testing::TestParamInfo<std::string>& info)
                         { return info.param.substr(0, info.param.find('.')); });

} // namespace
} // namespace Halvorn::Fenmar
