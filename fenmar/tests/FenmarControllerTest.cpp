#include "controller/FenmarController.h"
#include "BundleTestSupport.h"
#include "FenmarModuleFactory.h"
#include "LogTestSupport.h"
#include "Vst3TestSupport.h"
#include "preset/FenmarPresetConvertor.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivstevents.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Halvorn::Fenmar
{
namespace
{

using namespace Steinberg;
using namespace Steinberg::Vst;
using Testing::Ascii;

/** In a binary without the product's data files beside it, initialize refuses: nothing to play. */
TEST(FenmarControllerInitTest, InitializeWithoutTheDescriptionAnswersFalseAndTerminatesCleanly)
{
    FUnknown* created = FenmarController::createInstance(nullptr);
    ASSERT_NE(created, nullptr);
    IComponent* component = nullptr;
    ASSERT_EQ(created->queryInterface(IComponent::iid, reinterpret_cast<void**>(&component)), kResultOk);
    EXPECT_EQ(created->release(), 1u); // the creation reference: the controller starts with one
    Testing::EmptyHostContext host;
    EXPECT_EQ(component->initialize(&host), kResultFalse);
    EXPECT_EQ(component->terminate(), kResultOk);
    EXPECT_EQ(component->release(), 0u);
}

/** The controller behind the IEditController view that the creation function answers. */
FenmarController* AsController(FUnknown* created)
{
    return static_cast<FenmarController*>(static_cast<IEditController*>(created));
}

uint32_t ReadUint32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

float ReadFloat(const uint8_t* bytes)
{
    const uint32_t bits = ReadUint32(bytes);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

TEST(FenmarControllerCreationTest, InstallsAConverterWithAZeroedBufferAndTheDefaultLevelScaling)
{
    Halvorn::Testing::FreshLogger fresh;
    FUnknown* created = FenmarController::createInstance(nullptr);
    ASSERT_NE(created, nullptr);
    FenmarController* controller = AsController(created);
    auto* convertor = dynamic_cast<Ostrand::FenmarPresetConvertor*>(controller->GetSysexConvertor());
    ASSERT_NE(convertor, nullptr);
    EXPECT_EQ(convertor->GetNbPresets(), 0u);

    const std::vector<uint8_t>& buffer = convertor->GetVoiceBuffer();
    ASSERT_EQ(buffer.size(), 32768u);
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), uint8_t(0)), 32768);

    // Count 2; keys 0.0 and 1.0; levels 0.5 and 0.5; first curve 0.5; every other byte zero.
    const auto& block = convertor->GetLevelScalingTemplate();
    ASSERT_EQ(block.size(), 384u);
    EXPECT_EQ(ReadUint32(&block[0]), 2u);
    EXPECT_EQ(ReadFloat(&block[4]), 0.0f);
    EXPECT_EQ(ReadFloat(&block[8]), 1.0f);
    EXPECT_EQ(ReadFloat(&block[132]), 0.5f);
    EXPECT_EQ(ReadFloat(&block[136]), 0.5f);
    EXPECT_EQ(ReadFloat(&block[260]), 0.5f);
    for (size_t i = 0; i < block.size(); ++i)
    {
        const bool set = (i >= 8 && i < 12) || (i >= 132 && i < 140) || (i >= 260 && i < 264) || i == 0;
        if (!set)
        {
            ASSERT_EQ(block[i], 0) << "byte " << i;
        }
    }
    EXPECT_EQ(created->release(), 0u);
}

TEST(FenmarControllerCreationTest, FailedConverterDestroysTheControllerLogsAndAnswersNull)
{
    Halvorn::Testing::FreshLogger fresh;
    // A controller alive throughout: the logger's configuration is read once, before recording starts.
    FUnknown* alive = FenmarController::createInstance(nullptr);
    ASSERT_NE(alive, nullptr);
    WrapperLib::Testing::LogLines log({ "internal" });
    const int32_t liveBefore = WrapperLib::BaseControllerInitFirst::GetLiveCount();

    using Factory = FenmarController::ConvertorFactory;
    const Factory failures[] = {
        []() -> std::unique_ptr<Ostrand::FenmarPresetConvertor> { throw std::bad_alloc(); },
        []() -> std::unique_ptr<Ostrand::FenmarPresetConvertor> { return nullptr; },
    };
    for (const Factory& failure : failures)
        EXPECT_EQ(FenmarController::CreateInstanceWith(failure), nullptr);
    EXPECT_EQ(WrapperLib::BaseControllerInitFirst::GetLiveCount(), liveBefore) << "the controller was destroyed";
    const auto lines = log.Matching("could not create instance of controller");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("error"), std::string::npos);
    EXPECT_EQ(alive->release(), 0u);
}

TEST(FenmarPresetConvertorTest, VoiceNamesAreTrimmedAndMapped)
{
    struct Case
    {
        const char* mBytes; // ten name bytes
        const char* mName;
    };
    const Case cases[] = {
        { "BRASS   1 ", "BRASS   1" },
        { "   E.PIANO", "E.PIANO" },
        { "          ", "" },
        { "A\\B~C\x7f    ", "AYB>>C<<" },
        { "\x01X\x1f\x15Y     ", "#X  Y" },
        { "\x80\x90PAD\xff\x10\x20  ", "PAD" },
    };
    Ostrand::FenmarPresetConvertor convertor;
    for (uint32_t voice : { 0u, 255u })
        for (const Case& c : cases)
        {
            ASSERT_EQ(std::strlen(c.mBytes), 10u) << c.mName;
            std::memcpy(convertor.GetVoiceBuffer().data() + voice * 128 + 118, c.mBytes, 10);
            EXPECT_EQ(convertor.GetPresetName(voice), c.mName) << "voice " << voice;
        }
    EXPECT_EQ(convertor.GetPresetName(256), "") << "outside the work buffer";
    EXPECT_FALSE(convertor.Load("/nonexistent.syx"));
    EXPECT_EQ(convertor.GetNbPresets(), 0u);
}

TEST(FenmarModuleFactoryTest, CompatibilityIdentityNamesTheInstrumentAndTheVst2Plugin)
{
    const WrapperLib::CompatibilityIdentity& identity = GetCompatibilityIdentity();
    EXPECT_EQ(std::memcmp(identity.mClassId, "HlvnAVISFnm1Proc", 16), 0);
    EXPECT_EQ(identity.mVst2UniqueId, 0x466E6D31u);
    EXPECT_STREQ(identity.mPluginName, "Fenmar V");
    EXPECT_EQ(WrapperLib::PluginCompatibility::MakeCompatibilityText(identity).size(), 91u);
}

} // namespace
} // namespace Halvorn::Fenmar
