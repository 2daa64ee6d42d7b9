#include "PlugInsManagerTestSupport.h"

#include "HalvornProcessor/PlugInsManager.h"
#include "Params/ContentLoader.h"

#include "ProcessorInterface.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace Halvorn::WrapperLib
{
namespace
{

using Testing::FakeParametersModifier;
using Testing::LineRecorder;

constexpr uint32_t kInstrument = 25;

/** The shipped description, with its engine library reference pointed at the engine of this build. */
std::string ShippedDescriptionForThisBuild()
{
    std::ifstream in(std::string(FENMAR_RESOURCES_DIR) + "/Fenmar V.xml");
    std::stringstream text;
    text << in.rdbuf();
    std::string xml = text.str();
    const Testing::LibraryLocation engine = Testing::LocateLibrary(FENMAR_ENGINE_LIBRARY);
    const std::string from = R"(libpath=".")";
    const size_t at = xml.find(from);
    if (at != std::string::npos)
        xml.replace(at, from.size(), R"(libpath=")" + engine.mFolder + R"(")");
    const std::string path = Halvorn::Testing::MakeTempFolder("shipped-bind") + "/Fenmar V.xml";
    Halvorn::Testing::WriteTextFile(path, xml);
    return path;
}

class PlugInsManagerRealEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(std::string(FENMAR_RESOURCES_DIR) + "/Fenmar V.xml"))
            GTEST_SKIP() << "no shipped description";
        Testing::DescriptionLoadTest::ResetRegistries();
        CLog::DestroyInstance();
        mLog =
            std::make_unique<LineRecorder>(std::initializer_list<const char*> { "parameters", "internal", "process" });
    }
    void TearDown() override
    {
        mManager.reset();
        mLog.reset();
        Testing::DescriptionLoadTest::ResetRegistries();
        CLog::DestroyInstance();
    }

    FakeParametersModifier mOwner { kInstrument };
    std::unique_ptr<LineRecorder> mLog;
    std::unique_ptr<PlugInsManager> mManager;
};

TEST_F(PlugInsManagerRealEngineTest, TheShippedDescriptionBindsEveryEngineParameter)
{
    ContentLoader loader(kInstrument, true);
    ASSERT_NE(loader.Load(ShippedDescriptionForThisBuild(), "TestHost"), 2);
    ParameterDescriptors& set = InstrumentParamDescArray::GetInstrumentDescriptors(kInstrument);
    const std::optional<uint32_t> presetLoading = set.GetParamIdFromName("PresetLoading");
    ASSERT_TRUE(presetLoading);
    mOwner.mReserved[0][0][IParametersModifier::kPresetLoadingEntry] = static_cast<int32_t>(*presetLoading);

    mManager = std::make_unique<PlugInsManager>();
    ASSERT_TRUE(mManager->Init(&mOwner, nullptr));
    ASSERT_TRUE(mManager->LoadPlugInsFactories());
    ASSERT_TRUE(mManager->SetupProcessing({ 48000.0f }, { 0, false }));
    ProcessorSlot& slot = mManager->GetPrimarySlot(0);
    ASSERT_TRUE(slot.HasInstance());

    EXPECT_TRUE(mManager->BindVst3AndEngineParameters(slot, false, { kInstrument, 0 }));
    EXPECT_EQ(mLog->Messages("parameters", "notice"),
              std::vector<std::string> { "[XML] Binding between vst3 and engine parameters OK" });
    EXPECT_FALSE(mLog->Contains("parameters", "not recognized"));
    EXPECT_TRUE(mLog->Messages("parameters", "error").empty());

    // Every engine parameter is bound to a plug-in parameter, except "PresetLoading", which only the
    // binding itself drives (1 before the values, 0 after).
    const auto& infos = slot.handler->GetParamInfos();
    ASSERT_EQ(infos.size(), 1972u);
    const uint32_t loadingIndex = slot.handler->GetNameMap().at("PresetLoading");
    std::vector<uint32_t> unbound;
    for (const auto& [engineId, info] : infos)
        if (!set.GetParamIdFromEngineParamIndex(engineId))
            unbound.push_back(engineId);
    EXPECT_EQ(unbound, std::vector<uint32_t> { loadingIndex });
    float loading = 1.0f;
    ASSERT_TRUE(slot.handler->GetParameterValue(loadingIndex, &loading));
    EXPECT_EQ(loading, 0.0f);

    // The read-back lists hold the engine listeners the description declares.
    const std::vector<ReadBackItem>& lists = mManager->SwapReadBackLists();
    EXPECT_GT(lists[0].saved.size() + lists[0].other.size(), 0u);
    EXPECT_TRUE(mManager->ReadBackSlotParameters(0));
}

} // namespace
} // namespace Halvorn::WrapperLib
