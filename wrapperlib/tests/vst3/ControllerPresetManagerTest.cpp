// The controller with its preset manager, over the shipped description and a real JUCE message
// loop: synchronous and asynchronous loads of preset files reach the parameters by their two steps,
// lookups follow the loader's mode, and terminate ends a load in progress cleanly.
#include "BaseController.h"
#include "ControllerParamTestSupport.h"
#include "DescriptionFileSupport.h"
#include "JuceMessageThread.h"
#include "Params/ParamIds.h"
#include "Preset/PresetFiles.h"
#include "TestFolders.h"
#include "presetmanager/PresetManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <thread>

namespace Halvorn::WrapperLib
{
namespace
{

using namespace Testing;
using JuceHalvornLib::PresetData;
using JuceHalvornLib::PresetLoader;

const std::map<std::string, float> kFloats = { { "Unison Detune", 0.75f }, { "Mod Level", 0.125f } };

/** The base controller; host calls run on the calling thread so that they are recorded in order. */
class PresetController : public BaseController
{
public:
    void CallHost(std::function<void()> call) override { call(); }

    using BaseController::HasPresetManager;
    using BaseController::IsPresetLoadInProgress;
    using BaseController::mInitialised;

protected:
    ~PresetController() override = default;
};

/** Polls `done` for at most `limit`; only a bound against a hang, never a speed check. */
bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(20))
{
    const auto start = std::chrono::steady_clock::now();
    while (!done())
    {
        if (std::chrono::steady_clock::now() - start > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class ControllerPresetManagerTest : public ::testing::Test, public ShippedDescriptionTest
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(LoadShippedDescription(), 1);
        ControllerLoggerRegistration::SetTaskPoster([](ControllerLoggerRegistration::Task) {});
        mController = new PresetController;
        for (const bool shadow : { false, true })
            mController->CreateParameters(mController->GetSlotData(0, shadow),
                                          mController->GetReservedParamIdTables(shadow), kInstrument);
        mController->setComponentHandler(&mHandler);
        mController->mInitialised.store(true);
        mController->CreatePresetManager();
        mFolder = Halvorn::Testing::MakeTempFolder("controllerpresets");
        mPath = WritePreset("Bright");
    }
    void TearDown() override
    {
        mController->ReleasePresetManager();
        mController->setComponentHandler(nullptr);
        mController->release();
        ControllerLoggerRegistration::SetTaskPoster({});
    }

    uint32_t Id(const std::string& name)
    {
        const std::optional<uint32_t> id = mController->GetParamIdFromName(name);
        EXPECT_TRUE(id.has_value()) << name;
        return id.value_or(ParamIds::kInvalidId);
    }
    /** A preset file with the test values, in bank "Bank" of the test folder. */
    std::string WritePreset(const std::string& name)
    {
        PresetData preset;
        preset.id.name = name;
        preset.id.packName = "Bank";
        preset.id.instrumentId = static_cast<int32_t>(kInstrument);
        for (const auto& [key, value] : kFloats)
            preset.parameters[key] = value;
        const std::string path = mFolder + "/Bank/" + name;
        EXPECT_TRUE(JuceHalvornLib::WritePresetFile(path, preset));
        return path;
    }
    /** A value of the main (false) or shadow (true) records, -1 for a missing or data value. */
    float Value(const std::string& name, bool shadow)
    {
        const ParamValue* value = mController->GetParamValue(Id(name), shadow);
        return value != nullptr && value->IsFloat() ? value->GetFloat() : -1.0f;
    }
    size_t RestartCount() const
    {
        return static_cast<size_t>(std::count(mHandler.mCalls.begin(), mHandler.mCalls.end(), "restart 4"));
    }
    PresetManager& Manager() { return *mController->GetPresetManager(); }
    bool LoadIsIdle() { return !Manager().IsLoadPending() && !Manager().IsLoadStepRunning(); }

    Halvorn::Testing::JuceMessageThread mMessages;
    RecordingHandler mHandler;
    PresetController* mController = nullptr;
    std::string mFolder;
    std::string mPath;
};

TEST_F(ControllerPresetManagerTest, ASynchronousLoadChangesTheParametersAndRestartsTheHostOnce)
{
    for (const auto& [name, value] : kFloats)
        ASSERT_NE(Value(name, false), value) << name;

    // From another thread the command is carried out on the message thread and waited for.
    EXPECT_EQ(mController->loadPresetFile(mPath.c_str()), Steinberg::kResultOk);
    for (const auto& [name, value] : kFloats)
        EXPECT_EQ(Value(name, false), value) << name;
    EXPECT_EQ(RestartCount(), 1u);
    EXPECT_EQ(Manager().GetCurrentPresetPath(), mPath);
    EXPECT_FALSE(mController->IsPresetLoadInProgress());

    // On the message thread itself both steps run inside the call.
    mHandler.mCalls.clear();
    Steinberg::tresult again = Steinberg::kResultFalse;
    mMessages.Run([&] { again = mController->loadPresetFile(mPath.c_str()); });
    EXPECT_EQ(again, Steinberg::kResultOk);
    EXPECT_EQ(RestartCount(), 1u);
}

TEST_F(ControllerPresetManagerTest, MissingOrCorruptFilesAndBadArgumentsLeaveTheSoundAsItWas)
{
    const float before = Value("Unison Detune", false);
    Halvorn::Testing::WriteTextFile(mFolder + "/Bank/Corrupt", "not a preset at all");
    for (const std::string& path : { mFolder + "/Bank/Missing", mFolder + "/Bank/Corrupt" })
        EXPECT_EQ(mController->loadPresetFile(path.c_str()), Steinberg::kResultFalse) << path;
    EXPECT_EQ(mController->loadPresetFile(nullptr), Steinberg::kInvalidArgument);
    EXPECT_EQ(mController->loadPresetFile(""), Steinberg::kInvalidArgument);
    EXPECT_EQ(mController->savePresetFile(""), Steinberg::kInvalidArgument);
    EXPECT_EQ(Value("Unison Detune", false), before);
    EXPECT_EQ(RestartCount(), 0u);
}

TEST_F(ControllerPresetManagerTest, SavingWritesTheLiveValuesNamedAfterTheFile)
{
    ASSERT_EQ(mController->loadPresetFile(mPath.c_str()), Steinberg::kResultOk);
    const std::string saved = mFolder + "/Saved Bank/Warm Pad";
    ASSERT_EQ(mController->savePresetFile(saved.c_str()), Steinberg::kResultOk);
    PresetData reread;
    ASSERT_TRUE(JuceHalvornLib::ReadPresetFile(saved, reread, 0));
    EXPECT_EQ(reread.id.name, "Warm Pad");
    EXPECT_EQ(reread.id.packName, "Saved Bank");
    for (const auto& [name, value] : kFloats)
        EXPECT_FLOAT_EQ(reread.parameters[name], value) << name;
}

TEST_F(ControllerPresetManagerTest, AnAsynchronousLoadFillsTheShadowRecordsThenBecomesLiveInStepTwo)
{
    std::promise<void> gate = mMessages.Block();
    PresetLoader::PresetToLoadInfo request;
    request.mPath = mPath;
    request.mAsync = 1;
    request.mInstrumentId = static_cast<int32_t>(kInstrument);
    Manager().GetPresetLoader().Load(request);
    // Step one has run on the loader's thread; step two waits for the busy message thread.
    ASSERT_TRUE(WaitFor([&] { return Manager().IsLoadPending(); }));
    for (const auto& [name, value] : kFloats)
    {
        EXPECT_EQ(Value(name, true), value) << name;
        EXPECT_NE(Value(name, false), value) << name;
    }
    EXPECT_TRUE(mController->IsPresetLoadInProgress());
    EXPECT_EQ(RestartCount(), 0u);

    gate.set_value();
    ASSERT_TRUE(WaitFor([&] { return LoadIsIdle(); }));
    mMessages.Flush();
    for (const auto& [name, value] : kFloats)
        EXPECT_EQ(Value(name, false), value) << name;
    EXPECT_EQ(RestartCount(), 1u);
    EXPECT_FALSE(mController->IsPresetLoadInProgress());
}

TEST_F(ControllerPresetManagerTest, LookupsUseTheShadowRecordsOnlyOnTheLoaderThreadDuringAnAsynchronousRequest)
{
    PresetLoader& loader = Manager().GetPresetLoader();
    const auto lookupsOnLoaderThread = [&](int32_t async)
    {
        bool shadow = false;
        std::thread worker(
            [&]
            {
                PresetLoader::PresetToLoadInfo request;
                request.mPath = mPath;
                request.mAsync = async;
                PresetData preset;
                EXPECT_EQ(loader.InitPresetToLoad(request, preset), PresetLoader::kInitOk);
                BaseController::SetPresetLoaderThreadFlag(true);
                shadow = mController->UsesShadowRecords() && mController->GetSlotData(0).mShadow;
                BaseController::SetPresetLoaderThreadFlag(false);
            });
        worker.join();
        return shadow;
    };
    EXPECT_TRUE(lookupsOnLoaderThread(1));
    EXPECT_FALSE(lookupsOnLoaderThread(0));
    // The same asynchronous request seen from threads that are not the loader's.
    lookupsOnLoaderThread(1);
    EXPECT_FALSE(mController->UsesShadowRecords());
    bool onMessageThread = true;
    mMessages.Run([&] { onMessageThread = mController->UsesShadowRecords(); });
    EXPECT_FALSE(onMessageThread);
}

TEST_F(ControllerPresetManagerTest, TerminateDuringQueuedLoadsEndsCleanly)
{
    std::promise<void> gate = mMessages.Block();
    for (const char* name : { "One", "Two", "Three" })
    {
        PresetLoader::PresetToLoadInfo request;
        request.mPath = WritePreset(name);
        request.mAsync = 1;
        Manager().GetPresetLoader().Load(request);
    }
    // The message thread cannot run any second step: terminate must not wait for one.
    mController->mInitialised.store(false);
    EXPECT_EQ(mController->terminate(), Steinberg::kResultOk);
    EXPECT_FALSE(mController->HasPresetManager());
    gate.set_value();
    mMessages.Flush();
    EXPECT_EQ(RestartCount(), 0u);
    EXPECT_EQ(mController->loadPresetFile(mPath.c_str()), Steinberg::kResultFalse);
}

} // namespace
} // namespace Halvorn::WrapperLib
