#include "PluginCompatibility.h"
#include "Vst3TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace Halvorn::WrapperLib
{
namespace
{

using namespace Steinberg;
using Testing::LogLines;
using Testing::RecordingStream;

const CompatibilityIdentity& FenmarIdentity()
{
    static const CompatibilityIdentity identity = []
    {
        CompatibilityIdentity value {};
        std::memcpy(value.mClassId, "HlvnAVISFnm1Proc", 16);
        value.mVst2UniqueId = 0x466E6D31; // "Fnm1"
        value.mPluginName = "Fenmar V";
        return value;
    }();
    return identity;
}

/** A compatibility object as the factory makes it, released at the end of the test. */
struct CompatibilityObject
{
    CompatibilityObject()
        : mView(static_cast<IPluginCompatibility*>(
              PluginCompatibility::CreateInstance(const_cast<CompatibilityIdentity*>(&FenmarIdentity()))))
    {
    }
    ~CompatibilityObject()
    {
        if (mView != nullptr)
            mView->release();
    }
    IPluginCompatibility* mView;
};

class PluginCompatibilityTest : public ::testing::Test
{
protected:
    Halvorn::Testing::FreshLogger mFreshLogger;
};

TEST_F(PluginCompatibilityTest, WritesTheGoldenTextInOneWriteWithoutTerminatingZero)
{
    CompatibilityObject object;
    RecordingStream stream;
    ASSERT_EQ(object.mView->getCompatibilityJSON(&stream), kResultOk);

    const std::string expected = "[{\"New\": \"486C766E41564953466E6D3150726F63\","
                                 "\"Old\": [\"565354466E6D3166656E6D6172207600\"],},]";
    ASSERT_EQ(stream.mWrites.size(), 1u);
    EXPECT_EQ(stream.mWrites[0], expected);
    EXPECT_EQ(stream.mWrites[0].size(), 91u);
    EXPECT_EQ(stream.mWrites[0].find('\0'), std::string::npos);
    EXPECT_FALSE(stream.mWrittenCountAsked[0]);
}

TEST_F(PluginCompatibilityTest, Vst2ClassIdTakesNineLowerCasedNameCharactersPaddedWithZeros)
{
    struct Case
    {
        uint32_t mVst2Id;
        const char* mName;
        const char* mExpected;
    };
    const Case cases[] = {
        { 0x466E6D31, "Fenmar V", "565354466E6D3166656E6D6172207600" },        // 8 characters: one 00 group
        { 0x466E6D31, "", "565354466E6D31000000000000000000" },                // empty name: all 00
        { 0x466E6D31, "FENMAR V1", "565354466E6D3166656E6D6172207631" },       // exactly nine, lower-cased
        { 0x466E6D31, "Fenmar V Deluxe", "565354466E6D3166656E6D6172207620" }, // longer: cut at nine
        { 0x00000001, "A", "56535400000001610000000000000000" },
    };
    for (const Case& each : cases)
    {
        const std::string text = PluginCompatibility::MakeVst2ClassIdText(each.mVst2Id, each.mName);
        EXPECT_EQ(text.size(), 32u) << each.mName;
        EXPECT_EQ(text, each.mExpected) << each.mName;
    }
}

TEST_F(PluginCompatibilityTest, NullStreamIsLoggedAndAnsweredFalse)
{
    LogLines log({ "parameters" });
    CompatibilityObject object;
    EXPECT_EQ(object.mView->getCompatibilityJSON(nullptr), kResultFalse);
    const auto lines = log.Matching("[VST2 -> VST3] Failed to open the stream");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("parameters"), std::string::npos);
    EXPECT_NE(lines[0].find("error"), std::string::npos);
}

TEST_F(PluginCompatibilityTest, FailedWriteIsLoggedAndItsResultAnswered)
{
    LogLines log({ "parameters" });
    CompatibilityObject object;
    RecordingStream refusing(kOutOfMemory);
    EXPECT_EQ(object.mView->getCompatibilityJSON(&refusing), kOutOfMemory);
    EXPECT_EQ(log.Matching("[VST2 -> VST3] Failed to write into the stream").size(), 1u);

    // The object stays usable.
    RecordingStream stream;
    EXPECT_EQ(object.mView->getCompatibilityJSON(&stream), kResultOk);
    EXPECT_EQ(stream.mWrites.size(), 1u);
}

TEST_F(PluginCompatibilityTest, QueryInterfaceAnswersOnlyFUnknownAndItsInterfaceWithTheSameView)
{
    CompatibilityObject object;
    struct Case
    {
        const char* mName;
        const TUID& mIid;
        tresult mExpected;
    };
    const Case cases[] = {
        { "FUnknown", FUnknown::iid, kResultOk },
        { "IPluginCompatibility", IPluginCompatibility::iid, kResultOk },
        { "FObject", FObject::iid, kNoInterface },
        { "IDependent", IDependent::iid, kNoInterface },
    };
    // Both entry points of the object answer alike.
    FUnknown* primary = static_cast<FObject*>(static_cast<PluginCompatibility*>(object.mView));
    for (FUnknown* entry : { static_cast<FUnknown*>(object.mView), primary })
    {
        for (const Case& each : cases)
        {
            void* result = reinterpret_cast<void*>(1);
            EXPECT_EQ(entry->queryInterface(each.mIid, &result), each.mExpected) << each.mName;
            if (each.mExpected == kResultOk)
            {
                EXPECT_EQ(result, object.mView) << each.mName;
                // One reference was added: the object now holds two.
                EXPECT_EQ(object.mView->release(), 1u) << each.mName;
            }
            else
            {
                EXPECT_EQ(result, nullptr) << each.mName;
            }
        }
    }
}

TEST_F(PluginCompatibilityTest, CountStartsAtOneAndTheLastReleaseAnswersZero)
{
    FUnknown* view = PluginCompatibility::CreateInstance(const_cast<CompatibilityIdentity*>(&FenmarIdentity()));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->addRef(), 2u);
    EXPECT_EQ(view->release(), 1u);
    EXPECT_EQ(view->release(), 0u); // deleted; the address sanitizer build sees any later use
    EXPECT_EQ(PluginCompatibility::CreateInstance(nullptr), nullptr);
}

} // namespace
} // namespace Halvorn::WrapperLib
