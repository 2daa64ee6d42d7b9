#include "DescriptionTestSupport.h"
#include "FakeEngineControl.h"
#include "HalvornProcessor/LoadProcessorFactories.h"
#include "HalvornProcessor/PlugInHandler.h"

#include "CException.h"
#include "PathUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace Halvorn::WrapperLib
{
namespace
{

using Halvorn::Processor::IProcessorFactory;
using Halvorn::Testing::FakeEngineState;
using Halvorn::Testing::FakeParam;
using Testing::LineRecorder;

/** Loads one engine library by path and reaches the fake's state when it is a fake. */
class EngineLibrary
{
public:
    explicit EngineLibrary(const char* path)
    {
        mFactories = LoadProcessorFactories(mLibrary, path);
        if (auto get = reinterpret_cast<Halvorn::Testing::FakeEngineGetStateFunction>(
                mLibrary.GetFunction("FakeEngineGetState", false)))
        {
            mState = get();
        }
    }
    ~EngineLibrary()
    {
        delete mFactories.first;
        delete mFactories.second;
    }

    DynamicLibrary mLibrary;
    ProcessorFactories mFactories{ nullptr, nullptr };
    FakeEngineState* mState = nullptr;
};

class PlugInHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CLog::DestroyInstance();
        mRecorder = std::make_unique<LineRecorder>(std::initializer_list<const char*>{ "process", "init", "external", "timing" });
        mFake = std::make_unique<EngineLibrary>(FENMAR_FAKE_ENGINE);
        ASSERT_NE(mFake->mState, nullptr);
        mFake->mState->Reset();
        mState = mFake->mState;
    }
    void TearDown() override
    {
        mFake.reset();
        mRecorder.reset();
        CLog::DestroyInstance();
    }

    /** A parameter table of `count` parameters named P<i> with id = index. */
    void SetParams(int count)
    {
        mState->mConfig.mParams.clear();
        for (int i = 0; i < count; ++i)
            mState->mConfig.mParams.push_back({ "P" + std::to_string(i), i });
    }

    std::unique_ptr<PlugInHandler> MakeHandler()
    {
        return std::make_unique<PlugInHandler>("Fake Engine", 7, mFake->mFactories.second, nullptr);
    }

    std::vector<std::string> Errors() const { return mRecorder->Messages("process", "error"); }

    std::unique_ptr<LineRecorder> mRecorder;
    std::unique_ptr<EngineLibrary> mFake;
    FakeEngineState* mState = nullptr;
};

TEST_F(PlugInHandlerTest, LoadingLogsEachStepAndTheFactoryTexts)
{
    // SetUp loaded the fake already; its lines are those of a successful load.
    const auto notices = mRecorder->Messages("process", "notice");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], std::string("Loading PlugIn ") + FENMAR_FAKE_ENGINE + "...");
    EXPECT_EQ(mRecorder->Messages("process", "info"),
              (std::vector<std::string>{ "Loaded.", "Factory Create Ptr found.", "Factory loaded", " -- Version : 1.2.3",
                                         " -- Vendor  : Fake Vendor", " -- Name    : Fake Engine" }));
    EXPECT_EQ(mFake->mFactories.first, nullptr); // no pre-processor entry
    ASSERT_NE(mFake->mFactories.second, nullptr);

    EngineLibrary withPre(FENMAR_FAKE_ENGINE_WITH_PRE);
    ASSERT_NE(withPre.mFactories.first, nullptr);
    ASSERT_NE(withPre.mFactories.second, nullptr);
    EXPECT_STREQ(withPre.mFactories.first->mName, "Fake PreProcessor");
}

TEST_F(PlugInHandlerTest, LoadFailuresGiveNoFactoriesAndTheirLines)
{
    const std::string folder = Halvorn::Testing::MakeTempFolder("plugin-load");
    const std::string missing = folder + "/missing.so";
    const std::string notLibrary = folder + "/text.so";
    Halvorn::Testing::WriteTextFile(notLibrary, "not a library");

    {
        EngineLibrary lib(missing.c_str());
        EXPECT_EQ(lib.mFactories.first, nullptr);
        EXPECT_EQ(lib.mFactories.second, nullptr);
    }
    {
        EngineLibrary lib(notLibrary.c_str());
        EXPECT_EQ(lib.mFactories.second, nullptr);
        EXPECT_FALSE(lib.mLibrary.IsLoaded());
    }
    {
        EngineLibrary lib(FENMAR_FAKE_ENGINE_NO_FACTORY);
        EXPECT_EQ(lib.mFactories.second, nullptr);
    }
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0], "Library not found - Path = " + missing);
    EXPECT_EQ(errors[1].rfind("Library not loaded - Path = " + notLibrary + " Error : ", 0), 0u) << errors[1];
    EXPECT_GT(errors[1].size(), ("Library not loaded - Path = " + notLibrary + " Error : ").size());
    EXPECT_EQ(errors[2].rfind("Factory Create Error : ", 0), 0u);
    EXPECT_NE(errors[2].find("GetProcessorFactory"), std::string::npos) << errors[2];

    // A factory entry that answers null: a second load of a library still held shares its state,
    // and the pre-processor factory made on the way is destroyed again.
    EngineLibrary held(FENMAR_FAKE_ENGINE_WITH_PRE);
    ASSERT_NE(held.mState, nullptr);
    held.mState->mConfig.mFactoryReturnsNull = true;
    const int32_t factoriesBefore = held.mState->mLiveFactories;
    DynamicLibrary again;
    const ProcessorFactories none = LoadProcessorFactories(again, FENMAR_FAKE_ENGINE_WITH_PRE);
    EXPECT_EQ(none.first, nullptr);
    EXPECT_EQ(none.second, nullptr);
    EXPECT_EQ(Errors().back(), "ERROR : Factory could not be created");
    EXPECT_EQ(held.mState->mLiveFactories, factoriesBefore);
    held.mState->mConfig.mFactoryReturnsNull = false;
}

TEST_F(PlugInHandlerTest, InformationCopyFollowsTheVersionTable)
{
    struct Case
    {
        int32_t version;
        bool light;
        int32_t expectVersion;
        int32_t expectFeedback;
        int32_t expectAux;
        uint8_t expectFlag;
        int32_t expectSlotMidi;
        float expectRateA;
        bool expectGetInfoV6;
    };
    const Case cases[] = {
        { 0, false, 0, 0, 0, 0, 0, 44100.0f, false },  { 1, false, 0, 0, 0, 0, 0, 44100.0f, false },
        { 2, false, 2, 1, 0, 0, 0, 44100.0f, false },  { 3, false, 3, 1, 0, 0, 0, 44100.0f, false },
        { 4, false, 4, 1, 2, 0, 0, 44100.0f, false },  { 5, false, 5, 1, 2, 1, 0, 44100.0f, false },
        { 5, true, 0, 0, 0, 0, 0, 44100.0f, false },   { 6, false, 6, 1, 2, 1, 3, 44100.0f, true },
        { 8, false, 8, 1, 2, 1, 3, 44100.0f, true },   { 9, false, 9, 1, 2, 1, 3, 48000.0f, true },
        { 10, false, 0, 0, 0, 0, 0, 44100.0f, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("version " + std::to_string(c.version) + (c.light ? " light" : ""));
        mState->Reset();
        SetParams(3);
        mState->mConfig.mVersion = c.version;
        mState->mConfig.mAux = 2;
        mState->mConfig.mNoMidiOutput = 1;
        mState->mConfig.mSlotMidiOutputs = 3;
        auto handler = MakeHandler();
        ASSERT_TRUE(handler->Init(c.light));
        const auto& info = handler->GetInfo();
        EXPECT_EQ(info.mParameterNumber, 3);
        EXPECT_EQ(info.mNumOutputs, 2);
        EXPECT_EQ(info.mVersion, c.expectVersion);
        EXPECT_EQ(info.mNumFeedbackOutputs, c.expectFeedback);
        EXPECT_EQ(info.mBlockSize, c.expectVersion >= 2 ? 32 : 0);
        EXPECT_EQ(info.mNumAuxBuffers, c.expectAux);
        EXPECT_EQ(info.mNoMidiOutput, c.expectFlag);
        EXPECT_EQ(info.mNumSlotMidiOutputs, c.expectSlotMidi);
        EXPECT_EQ(info.mSampleRateA, c.expectRateA);
        EXPECT_EQ(info.mSampleRateB, c.version == 9 ? 96000.0f : 384000.0f);
        const auto ops = mState->Ops();
        EXPECT_EQ(std::count(ops.begin(), ops.end(), "GetInfo_V6") > 0, c.expectGetInfoV6);
        EXPECT_EQ(handler->GetFeedbackBuffers().size(), static_cast<size_t>(c.expectFeedback));
        // Only engines of version 2 and later are re-buffered.
        EXPECT_EQ(handler->GetRebufferizer().GetInfo().mVersion, c.expectVersion >= 2 ? c.expectVersion : 0);
    }
}

TEST_F(PlugInHandlerTest, InitFillsBothMapsWithIdOffsetZeroAndContinuity)
{
    SetParams(4);
    mState->mConfig.mParams[2].mId = 40;
    mState->mConfig.mParams[3].mKind = 0;
    mState->mConfig.mParams[3].mDataSize = 1234;
    auto handler = MakeHandler();
    ASSERT_TRUE(handler->Init(false));
    EXPECT_TRUE(handler->IsInitialized());
    EXPECT_TRUE(handler->AreAllParamsContinuous());
    EXPECT_EQ(handler->GetNameMap().at("P2"), 40u);
    const auto& info = handler->GetParamInfos().at(40);
    EXPECT_STREQ(info.name, "P2");
    EXPECT_EQ(info.min, 0.0f);
    EXPECT_EQ(info.max, 1.0f);
    EXPECT_EQ(info.kind, 1);
    EXPECT_EQ(handler->GetParamInfos().at(3).kind, 0);
    EXPECT_EQ(handler->GetParamInfos().at(3).dataSize, 1234u);
    EXPECT_EQ(handler->GetParamInfos().max_load_factor(), 1.0f);

    mState->mConfig.mParams[1].mStepCount = 2;
    ASSERT_TRUE(handler->Init(false)); // a repeat refills
    EXPECT_FALSE(handler->AreAllParamsContinuous());
    EXPECT_EQ(handler->GetNameMap().size(), 4u);
}

TEST_F(PlugInHandlerTest, DuplicateNamesAreLoggedThenThrowAndDuplicateIdsKeepTheLater)
{
    SetParams(13);
    mState->mConfig.mParams[7].mName = "Rate";
    mState->mConfig.mParams[12].mName = "Rate";
    auto handler = MakeHandler();
    try
    {
        handler->Init(false);
        FAIL() << "no exception";
    }
    catch (const CException& e)
    {
        EXPECT_NE(std::string(e.what()).find("[PluginHandler] Duplicate param name found in processor during initialisation"),
                  std::string::npos);
    }
    EXPECT_EQ(Errors(), (std::vector<std::string>{ "Duplicate param name: Rate, idx: 12, paramId:12" }));
    EXPECT_EQ(handler->GetNameMap().at("Rate"), 12u);
    EXPECT_FALSE(handler->IsInitialized());

    mState->mConfig.mParams[12].mName = "Other";
    mState->mConfig.mParams[12].mId = 7;
    mState->mConfig.mParams[12].mStepCount = 5;
    ASSERT_TRUE(handler->Init(false));
    EXPECT_EQ(Errors().back(), "Duplicate param id: 7 for param: Other, idx: 12");
    EXPECT_EQ(handler->GetParamInfos().at(7).stepCount, 5);
    EXPECT_STREQ(handler->GetParamInfos().at(7).name, "Other");
}

TEST_F(PlugInHandlerTest, InitFailuresKeepTheInitialisedFlag)
{
    {
        PlugInHandler none("none", 0, nullptr, nullptr);
        EXPECT_FALSE(none.Init(false));
        EXPECT_EQ(Errors().back(), "Processor has not been initialized");
    }
    SetParams(3);
    mState->mConfig.mInitResult = false;
    auto handler = MakeHandler();
    EXPECT_FALSE(handler->Init(false));
    EXPECT_EQ(Errors().back(), "Processor init failed");

    mState->mConfig.mInitResult = true;
    mState->mConfig.mFailInfoAt = 1;
    EXPECT_FALSE(handler->Init(false));
    EXPECT_EQ(Errors().back(), "ERROR : Processor Parameters info can not be accessed for idx 1");
    EXPECT_FALSE(handler->IsInitialized());
    EXPECT_EQ(handler->GetNameMap().size(), 1u); // entries made before the failure stay

    mState->mConfig.mFailInfoAt = -1;
    SetParams(0);
    EXPECT_TRUE(handler->Init(false));
    EXPECT_EQ(Errors().back(), "Condition failed  => inProcessor.GetInfo().mParameterNumber != 0\n"
                               "in file : PlugInHandler:188\n"
                               "ERROR : inProcessor.GetInfo().mParameterNumber empty !");
}

TEST_F(PlugInHandlerTest, SetupAsksTheBlockSizeAndWritesTheInformationBack)
{
    for (int32_t version : { 4, 5, 6, 9 })
    {
        SCOPED_TRACE(version);
        mState->Reset();
        SetParams(2);
        mState->mConfig.mVersion = version;
        mState->mConfig.mBlockSize = 4095;
        mState->mConfig.mAux = 1;
        mState->mConfig.mNoMidiOutput = 1;
        mState->mConfig.mSlotMidiOutputs = 2;
        auto handler = MakeHandler();
        ASSERT_TRUE(handler->Init(false));
        ASSERT_TRUE(handler->Setup({ 48000.0f }));
        EXPECT_EQ(handler->GetInfo().mBlockSize, 4095);
        EXPECT_EQ(handler->GetRebufferizer().GetBlockSize(), 4095u);
        auto* engine = static_cast<Processor::IProcessor_V6*>(handler->GetProcessor());
        if (version == 4)
        {
            EXPECT_EQ(engine->mInfo_V4.mBlockSize, 4095);
            EXPECT_EQ(engine->mInfo_V4.mNumAuxBuffers, 1);
            EXPECT_EQ(engine->mInfo_V4.mParameterNumber, 2);
            EXPECT_EQ(engine->mInfo_V5.mVersion, 0); // untouched
        }
        else if (version == 5)
        {
            EXPECT_EQ(engine->mInfo_V5.mBlockSize, 4095);
            EXPECT_EQ(engine->mInfo_V5.mVersion, 5);
            EXPECT_EQ(engine->mInfo_V5.mNoMidiOutput, 1);
        }
        else
        {
            EXPECT_EQ(engine->mInfo_V6->mBlockSize, 4095);
            EXPECT_EQ(engine->mInfo_V6->mNumSlotMidiOutputs, 2);
        }
        const auto notices = mRecorder->Messages("process", "notice");
        EXPECT_EQ(notices[notices.size() - 2], "Changed rebufferized buffer size to 4095 samples");
        EXPECT_EQ(notices.back(), "SetUpProcessing to audio engine, samplerate=48000");
        EXPECT_EQ(mState->Ops().back(), "Setup");
    }

    mState->mConfig.mBlockSize = 4096;
    auto handler = MakeHandler();
    ASSERT_TRUE(handler->Init(false));
    EXPECT_FALSE(handler->Setup({ 44100.0f }));
    EXPECT_EQ(Errors().back(), "New buffer size (4096) is bigger than max allowed (4096)");
    EXPECT_NE(mState->Ops().back(), "Setup");
}

TEST_F(PlugInHandlerTest, SetupRefusesBeforeInitAndSkipsTheBlockSizeForLightInit)
{
    SetParams(2);
    auto handler = MakeHandler();
    EXPECT_FALSE(handler->Setup({ 44100.0f }));
    EXPECT_EQ(mRecorder->Messages("init", "error"),
              (std::vector<std::string>{ "PlugInHandler : audio engine not yet initialized" }));

    ASSERT_TRUE(handler->Init(true));
    EXPECT_TRUE(handler->Setup({ 44100.0f }));
    const auto ops = mState->Ops();
    EXPECT_EQ(std::count(ops.begin(), ops.end(), "GetBlockSize"), 0);
    EXPECT_EQ(mRecorder->Messages("process", "notice").back(), "SetUpProcessing to audio engine, samplerate=44100");
}

TEST_F(PlugInHandlerTest, FixedHostSizeAndTerminateRules)
{
    SetParams(2);
    auto handler = MakeHandler();
    EXPECT_TRUE(handler->SetHostBufferSize({ 256, true }));
    EXPECT_TRUE(handler->GetRebufferizer().IsFixedHostSizeDeclared());
    EXPECT_EQ(handler->GetRebufferizer().GetFixedHostSize(), 256u);
    EXPECT_FALSE(handler->SetHostBufferSize({ 4096, true }));
    EXPECT_FALSE(handler->GetRebufferizer().IsFixedHostSizeDeclared());
    EXPECT_TRUE(handler->SetHostBufferSize({ 9000, false }));
    EXPECT_FALSE(handler->GetRebufferizer().IsFixedHostSizeDeclared());

    EXPECT_FALSE(handler->Terminate());
    EXPECT_EQ(Errors().back(), "ERROR : Handler is not initialized, always call initialize first");

    ASSERT_TRUE(handler->Init(false));
    mState->mConfig.mTerminateResult = false;
    EXPECT_FALSE(handler->Terminate());
    EXPECT_TRUE(handler->IsInitialized());
    mState->mConfig.mTerminateResult = true;
    EXPECT_TRUE(handler->Terminate());
    EXPECT_FALSE(handler->IsInitialized());
    EXPECT_TRUE(handler->GetNameMap().empty());
    EXPECT_TRUE(handler->GetParamInfos().empty());
    EXPECT_EQ(handler->GetInfo().mParameterNumber, 2); // the copy stays
    float value = 0.0f;
    EXPECT_FALSE(handler->GetParameterValue(0, &value));
}

TEST_F(PlugInHandlerTest, DestructorTerminatesAnInitialisedEngineThenDestroysIt)
{
    SetParams(1);
    auto handler = MakeHandler();
    ASSERT_TRUE(handler->Init(false));
    handler.reset();
    const auto ops = mState->Ops();
    ASSERT_GE(ops.size(), 2u);
    EXPECT_EQ(ops[ops.size() - 2], "Terminate");
    EXPECT_EQ(ops.back(), "Destroy");
    EXPECT_EQ(mRecorder->Messages("process", "info").back(), "Dtor (call terminate) for plugins Fake Engine...");

    auto notInitialised = MakeHandler();
    notInitialised.reset();
    EXPECT_EQ(mState->Ops().back(), "Destroy");
    EXPECT_NE(mState->Ops()[mState->Ops().size() - 2], "Terminate");
}

TEST_F(PlugInHandlerTest, PassThroughsHandTheIdUnchanged)
{
    SetParams(3);
    mState->mConfig.mParams[2].mValue = 0.75f;
    auto handler = MakeHandler();
    ASSERT_TRUE(handler->Init(false));
    float value = 0.0f;
    EXPECT_TRUE(handler->GetParameterValue(2, &value));
    EXPECT_EQ(value, 0.75f);
    const uint8_t bytes[4] = {};
    int32_t size = 4;
    EXPECT_TRUE(handler->SetParameterData(1, bytes, &size));
    uint32_t outSize = 9;
    EXPECT_TRUE(handler->GetParameterData(2, nullptr, &outSize));
    const auto calls = mState->Calls();
    EXPECT_EQ(calls[calls.size() - 2].mOp, "SetParameterData");
    EXPECT_EQ(calls[calls.size() - 2].mArg, 1);
    EXPECT_EQ(calls.back().mOp, "GetParameterData");
    EXPECT_EQ(calls.back().mArg, 2);
}

TEST_F(PlugInHandlerTest, EngineMessagesAndDumps)
{
    SetParams(1);
    auto handler = MakeHandler();
    handler->Log("w", 1);
    handler->Log("e", 2);
    handler->Log("n", 0);
    EXPECT_EQ(mRecorder->Messages("external", "warning"), std::vector<std::string>{ "w" });
    EXPECT_EQ(mRecorder->Messages("external", "error"), std::vector<std::string>{ "e" });
    EXPECT_EQ(mRecorder->Messages("external", "notice"), std::vector<std::string>{ "n" });

    const std::string data = "dump bytes";
    handler->DumpDataToFile(data.data(), data.size());
    handler->DumpDataToFile(data.data(), 4); // same second most likely: must not replace the first
    std::string folder;
    ASSERT_TRUE(GetStandardFolderPath(kDesktopFolder, folder));
    std::vector<std::string> contents;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".dumplog")
            contents.push_back(Halvorn::Testing::ReadTextFile(entry.path().string()));
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{ "dump", "dump bytes" }));
    const auto notices = mRecorder->Messages("external", "notice");
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_EQ(notices[1].rfind("Dump data in file " + folder, 0), 0u);
    const std::string name = notices[1].substr(("Dump data in file " + folder).size());
    EXPECT_EQ(name.find(' '), std::string::npos);
    // TueMar1109:05:072025.dumplog, or one character less on the first nine days of a month.
    EXPECT_TRUE(name.size() == 28u || name.size() == 27u) << name;
    EXPECT_EQ(name.substr(name.size() - 8), ".dumplog");
}

class FakeRecorder : public IPerformanceManager
{
public:
    bool IsRecording() override { return true; }
    void AddDataPoint(const std::string& label, const std::string& unit, float value) override
    {
        mLabel = label;
        mUnit = unit;
        mValue = value;
        ++mCount;
    }
    std::string mLabel;
    std::string mUnit;
    float mValue = -1.0f;
    int mCount = 0;
};

TEST_F(PlugInHandlerTest, AsyncLoadStateIsPolledFromVersionSevenOn)
{
    SetParams(1);
    mState->mConfig.mVersion = 5;
    auto v5 = MakeHandler();
    ASSERT_TRUE(v5->Init(false));
    mState->mConfig.mLoadingAsync = true;
    EXPECT_FALSE(v5->UpdateAsyncLoadState());

    mState->mConfig.mVersion = 7;
    FakeRecorder recorder;
    PlugInHandler handler("Async", 0, mFake->mFactories.second, &recorder);
    ASSERT_TRUE(handler.Init(false));
    EXPECT_TRUE(handler.UpdateAsyncLoadState());
    EXPECT_TRUE(handler.UpdateAsyncLoadState());
    mState->mConfig.mLoadingAsync = false;
    EXPECT_FALSE(handler.UpdateAsyncLoadState());
    EXPECT_FALSE(handler.UpdateAsyncLoadState());
    const auto lines = mRecorder->Messages("timing", "notice");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Async: async load duration: " + std::to_string(static_cast<long long>(recorder.mValue)) + " ms.");
    EXPECT_EQ(recorder.mCount, 1);
    EXPECT_EQ(recorder.mLabel, "Async: async load duration");
    EXPECT_EQ(recorder.mUnit, "ms");
}

TEST(PlugInHandlerRealEngineTest, TheEngineLoadsInitialisesAndTakesItsInformationBack)
{
    CLog::DestroyInstance();
    DynamicLibrary library;
    ProcessorFactories factories = LoadProcessorFactories(library, FENMAR_ENGINE_LIBRARY);
    ASSERT_NE(factories.second, nullptr);
    EXPECT_EQ(factories.first, nullptr);
    {
        PlugInHandler handler(factories.second->mName, 0, factories.second, nullptr);
        ASSERT_TRUE(handler.Init(false));
        EXPECT_EQ(handler.GetInfo().mVersion, 5);
        EXPECT_EQ(handler.GetInfo().mParameterNumber, 1972);
        EXPECT_EQ(handler.GetInfo().mNumOutputs, 2);
        EXPECT_EQ(handler.GetInfo().mNumFeedbackOutputs, 1);
        EXPECT_EQ(handler.GetParamInfos().size(), 1972u);
        EXPECT_EQ(handler.GetNameMap().size(), 1972u);
        ASSERT_TRUE(handler.Setup({ 48000.0f }));
        EXPECT_EQ(handler.GetRebufferizer().GetBlockSize(), 32u);
        const auto* engine = static_cast<Processor::IProcessor_V5*>(handler.GetProcessor());
        EXPECT_EQ(engine->mInfo_V5.mBlockSize, 32);
        EXPECT_EQ(engine->mInfo_V5.mVersion, 5);
        EXPECT_EQ(engine->mInfo_V5.mParameterNumber, 1972);
        EXPECT_FALSE(handler.Setup({ 0.0f })); // the engine refuses a rate of 0
    }
    delete factories.second;
    CLog::DestroyInstance();
}

} // namespace
} // namespace Halvorn::WrapperLib
