// The controller in NKS hosts: the host interface taken at initialize and given back at terminate,
// host requests through the NKS plug-in interface, key states of the keyboard-note parameters and
// the one-shot key-colour refresh.

#include "BaseController.h"
#include "CaptureStdout.h"
#include "DescriptionTestSupport.h"
#include "JuceMessageThread.h"
#include "NksTestFakes.h"
#include "Resources.h"
#include "RunningControllers.h"
#include "TestFolders.h"
#include "Vst3TestSupport.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivsthostapplication.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace Halvorn::WrapperLib
{
namespace
{

using namespace Steinberg;
using Testing::FakeNksHost;
using Testing::VendorIndex;

/** A host context with a name that offers, when given one, its NKS interface. */
class NksHostContext : public Testing::NamedHostApplication
{
public:
    NksHostContext(std::string name, FakeNksHost* nksHost) : NamedHostApplication(std::move(name)), mNksHost(nksHost) {}

protected:
    tresult QueryOther(const TUID iid, void** obj) override
    {
        if (mNksHost != nullptr && FUnknownPrivate::iidEqual(iid, nks::INKSHost::iid))
            return mNksHost->queryInterface(iid, obj);
        *obj = nullptr;
        return kNoInterface;
    }

private:
    FakeNksHost* mNksHost;
};

/** A controller without engine that counts its key-colour refreshes. */
class NksController : public BaseController
{
public:
    bool InitProcessing() override { return true; }
    void SendNKSKeyColours(int32_t paramId) override
    {
        mRefreshArguments.push_back(paramId);
        mRefreshCount.fetch_add(1);
    }

    std::vector<int32_t> mRefreshArguments;
    std::atomic<int> mRefreshCount { 0 };

protected:
    ~NksController() override = default;
};

class NoToolkitObjects : public IToolkitSharedObjects
{
public:
    void InstallDefaultLookAndFeel() override {}
    void DestroySharedObjects() override {}
};

/** A product folder with instrument 25, its 128 keyboard-note parameters among them, and controllers on it. */
class ControllerNksTest : public ::testing::Test, public Testing::DescriptionLoadTest
{
protected:
    void SetUp() override
    {
        ControllerLoggerRegistration::SetTaskPoster([](ControllerLoggerRegistration::Task) {});
        RunningControllers::SetToolkitObjects(&mToolkit);
        mFolder = Halvorn::Testing::MakeTempFolder("product");
        Halvorn::Testing::WriteTextFile(
            mFolder + "/Fenmar V.xml",
            Testing::Sections(R"(<param name="Cutoff"/>)",
                              R"(<block name="KeyboardNote" nbblock="128" underscore="0"><param name=""/></block>)"
                              R"(<param name="SlotActive1"/><param name="SlotActive2"/><param name="SlotActive3"/>)"
                              R"(<param name="PresetLoading"/><param name="Panic"/>)"));
    }
    void TearDown() override
    {
        for (NksController* controller : mControllers)
            mMessages.Run(
                [&]
                {
                    controller->terminate();
                    controller->release();
                });
        RunningControllers::SetToolkitObjects(nullptr);
        ControllerLoggerRegistration::SetTaskPoster({});
    }

    /** A new controller on the product folder, released by TearDown. */
    NksController& MakeController()
    {
        Resources::GetInstance()->SetResourcesFolder(mFolder);
        NksController* controller = nullptr;
        mMessages.Run(
            [&]
            {
                controller = new NksController();
                controller->InitDescriptionFiles("Fenmar V.so");
            });
        mControllers.push_back(controller);
        return *controller;
    }

    tresult Initialize(NksController& controller, FUnknown* context)
    {
        tresult result = kResultFalse;
        mMessages.Run([&] { result = controller.initialize(context); });
        return result;
    }
    tresult Terminate(NksController& controller)
    {
        tresult result = kResultFalse;
        mMessages.Run([&] { result = controller.terminate(); });
        return result;
    }

    /** A host context (and its NKS interface) that lives until the controllers are terminated. */
    NksHostContext& MakeContext(const std::string& name, bool withNksHost)
    {
        mNksHosts.push_back(std::make_unique<FakeNksHost>());
        mContexts.push_back(std::make_unique<NksHostContext>(name, withNksHost ? mNksHosts.back().get() : nullptr));
        return *mContexts.back();
    }
    FakeNksHost& LastNksHost() { return *mNksHosts.back(); }

    Halvorn::Testing::JuceMessageThread mMessages;
    std::vector<std::unique_ptr<FakeNksHost>> mNksHosts;
    std::vector<std::unique_ptr<NksHostContext>> mContexts;
    NoToolkitObjects mToolkit;
    std::string mFolder;
    std::vector<NksController*> mControllers;
};

TEST_F(ControllerNksTest, InitializeTakesTheHostInterfaceAndTerminateGivesItBack)
{
    struct Case
    {
        const char* mHostName;
        bool mAskedAgain; // the second initialize sees the name the first one read
    };
    const Case cases[] = {
        { "Some Host", true },
        { "VST2 Wrapper", false },
        { "VST3-AU Wrapper", false },
        { "Standalone Halvorn", false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mHostName);
        NksHostContext& context = MakeContext(c.mHostName, true);
        FakeNksHost& nksHost = LastNksHost();
        NksController& controller = MakeController();

        ASSERT_EQ(Initialize(controller, &context), kResultOk);
        EXPECT_EQ(nksHost.mReferences.load(), 1);
        EXPECT_EQ(controller.GetNksHostNotifier().GetVst3Host(), &nksHost);
        EXPECT_TRUE(controller.IsNksHost());

        ASSERT_EQ(Terminate(controller), kResultOk);
        EXPECT_EQ(nksHost.mReferences.load(), 0);
        EXPECT_EQ(controller.GetNksHostNotifier().GetVst3Host(), nullptr);
        EXPECT_FALSE(controller.IsNksHost());

        ASSERT_EQ(Initialize(controller, &context), kResultOk);
        EXPECT_EQ(nksHost.mReferences.load(), c.mAskedAgain ? 1 : 0);
        EXPECT_EQ(controller.IsNksHost(), c.mAskedAgain);
        ASSERT_EQ(Terminate(controller), kResultOk);
        EXPECT_EQ(nksHost.mReferences.load(), 0);
    }
}

TEST_F(ControllerNksTest, AHostWithoutTheInterfaceIsNoNksHost)
{
    NksHostContext& context = MakeContext("Some Host", false);
    NksController& controller = MakeController();
    ASSERT_EQ(Initialize(controller, &context), kResultOk);
    EXPECT_FALSE(controller.IsNksHost());
    EXPECT_FALSE(controller.StartNksColourRefresh());
    EXPECT_FALSE(controller.IsNksColourRefreshPending());
}

TEST_F(ControllerNksTest, KeyboardNoteChangesSendTheKeyStateAndNothingElseDoes)
{
    NksHostContext& context = MakeContext("Some Host", true);
    FakeNksHost& nksHost = LastNksHost();
    NksController& controller = MakeController();
    ASSERT_EQ(Initialize(controller, &context), kResultOk);
    const auto first = controller.GetReservedParamIdTables().GetFirst(ReservedParamIdTables::kKeyboardNote1, 0);
    ASSERT_TRUE(first.has_value());
    const auto cutoff = controller.GetParamIdFromName("Cutoff");
    const auto afterKeys = controller.GetParamIdFromName("SlotActive1");
    ASSERT_TRUE(cutoff && afterKeys);
    ASSERT_EQ(*afterKeys, *first + 128) << "the description puts the slot parameters right after the keys";

    struct Step
    {
        uint32_t mId;
        float mValue;
        std::vector<uint8_t> mSent; // empty: nothing sent
    };
    const Step steps[] = {
        { *first + 5, 100.0f / 127.0f, { 5, 1 } },
        { *first + 5, 0.0f, { 5, 0 } },
        { *first, 0.01f, { 0, 1 } },
        { *first + 127, 1.0f, { 127, 1 } },
        { *cutoff, 0.7f, {} },
        { *afterKeys, 1.0f, {} },
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.mId - *first);
        const size_t before = nksHost.Messages().size();
        mMessages.Run(
            [&] { controller.SetParamValue(step.mId, ParamValue(step.mValue), BaseController::kOriginInternal); });
        const auto messages = nksHost.Messages();
        if (step.mSent.empty())
        {
            EXPECT_EQ(messages.size(), before);
            continue;
        }
        ASSERT_EQ(messages.size(), before + 1);
        EXPECT_EQ(messages.back().mIndex, 0x4B490013);
        EXPECT_EQ(messages.back().mBytes, step.mSent);
    }
}

TEST_F(ControllerNksTest, HostRequestsReachTheNotifierThroughTheNksPluginInterface)
{
    NksController& controller = MakeController();
    void* queried = nullptr;
    ASSERT_EQ(controller.queryInterface(nks::INKS1Plugin::iid, &queried), kResultOk);
    auto* plugin = static_cast<nks::INKS1Plugin*>(queried);

    int32_t answer = 0;
    EXPECT_EQ(plugin->vendorRequest(VendorIndex(NKSHostNotifier::kFamilyQuery, 12), sizeof(answer), &answer), 1);
    EXPECT_EQ(answer, 3);
    // The controller's own notifier took the view mode.
    Halvorn::Testing::CaptureStdout out;
    int32_t mode = 1;
    EXPECT_EQ(plugin->vendorRequest(VendorIndex(NKSHostNotifier::kFamilySet, 13), sizeof(mode), &mode), 1);
    EXPECT_EQ(out.Text(), "Set the plugin to big view\n");
    EXPECT_TRUE(controller.GetNksHostNotifier().TakeViewModeChanged());
    plugin->release();
}

TEST_F(ControllerNksTest, TheKeyColourRefreshRunsOnceForTheLastOfTwoStarts)
{
    FakeNksHost nksHost;
    // A controller that goes with its refresh pending: its timer goes with it and never fires.
    NksController& gone = MakeController();
    mControllers.pop_back();
    mMessages.Run(
        [&]
        {
            gone.GetNksHostNotifier().SetVst3Host(&nksHost);
            EXPECT_TRUE(gone.StartNksColourRefresh());
            gone.release();
        });

    NksController& controller = MakeController();
    mMessages.Run(
        [&]
        {
            controller.GetNksHostNotifier().SetVst3Host(&nksHost);
            EXPECT_TRUE(controller.StartNksColourRefresh());
            EXPECT_TRUE(controller.StartNksColourRefresh());
            EXPECT_TRUE(controller.IsNksColourRefreshPending());
        });
    // Generous bound: the refresh is due after half a second.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (controller.mRefreshCount.load() == 0 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    mMessages.Flush();

    bool pending = true;
    mMessages.Run([&] { pending = controller.IsNksColourRefreshPending(); });
    EXPECT_FALSE(pending) << "the refresh stops itself; nothing else is scheduled";
    EXPECT_EQ(controller.mRefreshCount.load(), 1);
    EXPECT_EQ(controller.mRefreshArguments, std::vector<int32_t> { -1 });
    mMessages.Run([&] { controller.GetNksHostNotifier().SetVst3Host(nullptr); });
}

} // namespace
} // namespace Halvorn::WrapperLib
