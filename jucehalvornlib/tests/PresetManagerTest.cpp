// The preset manager interface: current preset, owned parts and listener notification under a
// real message loop.
#include "CException.h"
#include "InstrumentCatalogue.h"
#include "JuceMessageThread.h"
#include "LogRecorder.h"
#include "Preset/IPresetFileServices.h"
#include "Preset/IPresetManager.h"
#include "PresetManagerFakes.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Halvorn;
using namespace Halvorn::JuceHalvornLib;
using namespace Halvorn::Testing;

namespace
{
class TestPresetManager : public IPresetManager
{
public:
    explicit TestPresetManager(std::unique_ptr<PresetLoader> loader) : IPresetManager(std::move(loader)) {}
    bool IsSoundDesignMode() override { return mSoundDesign; }
    bool mSoundDesign = false;
};

class PresetManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        auto loader = std::make_unique<FakeLoader>();
        mLoader = loader.get();
        mManager = std::make_unique<TestPresetManager>(std::move(loader));
    }

    void TearDown() override
    {
        // Nothing may still be on its way to the listeners when they go.
        mMessages.Flush();
        mManager.reset();
    }

    FreshLogger mFreshLogger;
    JuceMessageThread mMessages;
    FakeLoader* mLoader = nullptr;
    std::unique_ptr<TestPresetManager> mManager;
};

PresetData NamedPreset(const std::string& name, int32_t instrumentId = 25)
{
    PresetData preset;
    preset.id.name = name;
    preset.id.packName = "Pack";
    preset.id.instrumentId = instrumentId;
    return preset;
}
} // namespace

TEST_F(PresetManagerTest, OnTheMessageThreadEveryListenerIsToldBeforeTheCallReturns)
{
    std::vector<RecordingListener> listeners(3);
    std::vector<const RecordingListener*> order;
    for (RecordingListener& listener : listeners)
    {
        listener.mOrder = &order;
        mManager->AddListener(&listener);
    }
    mMessages.Run(
        [&]
        {
            mManager->NotifyListeners(IPresetManager::kCurrentPresetChanged);
            mManager->NotifyListeners(IPresetManager::kPresetNotification);
            mManager->NotifyCurrentPresetChanged(2);
            // Told already, inside the calls.
            for (const RecordingListener& listener : listeners)
            {
                const auto events = listener.Events();
                ASSERT_EQ(events.size(), 3u);
                EXPECT_EQ(events[0].kind, 1);
                EXPECT_EQ(events[1].kind, 2);
                EXPECT_EQ(events[2].kind, 0);
                EXPECT_EQ(events[2].part, 2);
                EXPECT_EQ(events[2].child, -1);
            }
        });
    // The set's order, each time.
    std::vector<const RecordingListener*> setOrder = { &listeners[0], &listeners[1], &listeners[2] };
    std::sort(setOrder.begin(), setOrder.end());
    ASSERT_EQ(order.size(), 9u);
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(order[i], setOrder[i % 3]);
    for (RecordingListener& listener : listeners)
        mManager->RemoveListener(&listener);
}

TEST_F(PresetManagerTest, FromAnotherThreadTheNotificationArrivesLaterOnTheMessageThread)
{
    RecordingListener listener;
    mMessages.Run([&] { mManager->AddListener(&listener); });
    std::promise<void> release = mMessages.Block();

    mManager->NotifyListeners(IPresetManager::kCurrentPresetChanged);
    EXPECT_TRUE(listener.Events().empty());

    release.set_value();
    mMessages.Flush();
    const auto events = listener.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, 1);
    EXPECT_EQ(events[0].thread, mMessages.GetThreadId());
    mMessages.Run([&] { mManager->RemoveListener(&listener); });
}

TEST_F(PresetManagerTest, EachPostedNotificationTellsItsOwnHeaderPartAndChild)
{
    RecordingListener listener;
    mMessages.Run([&] { mManager->AddListener(&listener); });
    std::promise<void> release = mMessages.Block();

    // Two quick events from a worker thread, both queued before either is handled.
    std::thread worker(
        [&]
        {
            mManager->SetCurrentPresetId(NamedPreset("First").id, 25);
            mManager->NotifyCurrentPresetChanged(1);
            mManager->SetCurrentPresetId(NamedPreset("Second").id, 25);
            mManager->NotifyCurrentPresetChanged(2);
            PresetDataId third;
            third.name = "Third";
            mManager->NotifyPresetInfoChanged(third, 1, 4);
        });
    worker.join();
    release.set_value();
    mMessages.Flush();

    const auto events = listener.Events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].name, "First");
    EXPECT_EQ(events[0].part, 1);
    EXPECT_EQ(events[1].name, "Second");
    EXPECT_EQ(events[1].part, 2);
    EXPECT_EQ(events[2].name, "Third");
    EXPECT_EQ(events[2].child, 4);
    EXPECT_TRUE(mManager->IsCurrentPresetModified());
    mMessages.Run([&] { mManager->RemoveListener(&listener); });
}

TEST_F(PresetManagerTest, AListenerRemovedWhileOthersAreToldIsNotToldAnyMore)
{
    RecordingListener a;
    RecordingListener b;
    RecordingListener* first = std::min(&a, &b);
    RecordingListener* second = std::max(&a, &b);
    first->mAfterEvent = [&] { mManager->RemoveListener(second); };
    mManager->AddListener(&a);
    mManager->AddListener(&b);
    mMessages.Run([&] { mManager->NotifyListeners(IPresetManager::kPresetNotification); });
    EXPECT_EQ(first->Events().size(), 1u);
    EXPECT_TRUE(second->Events().empty());
    mManager->RemoveListener(first);
}

TEST_F(PresetManagerTest, WithoutListenersAChangeOnlyMarksThePresetModified)
{
    mMessages.Run([&] { mManager->NotifyCurrentPresetChanged(1); });
    EXPECT_TRUE(mManager->IsCurrentPresetModified());
    EXPECT_EQ(mManager->GetNotifiedPresetInfo().mPart, 0);
    EXPECT_EQ(mManager->GetNotifiedPresetInfo().mChild, -1);
}

TEST_F(PresetManagerTest, DirectNotificationRunsOnTheCallingThread)
{
    RecordingListener listener;
    mManager->AddListener(&listener);
    mManager->NotifyPresetChangedDirectly();
    const auto events = listener.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, 1);
    EXPECT_EQ(events[0].thread, std::this_thread::get_id());
    mManager->RemoveListener(&listener);
}

TEST_F(PresetManagerTest, BrowserControllerAndWrapperMustBeInstalledBeforeUse)
{
    try
    {
        mManager->GetPresetBrowserController();
        ADD_FAILURE() << "no browser controller yet";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_EQ(std::string(error.what()), "The preset Browser Controller hasn't been created yet");
    }
    try
    {
        mManager->GetParamIds(0);
        ADD_FAILURE() << "no wrapper yet";
    }
    catch (const CException& error)
    {
        EXPECT_EQ(std::string(error.what()).rfind("You need to define a mPresetParamWrapper to use this function (", 0),
                  0u)
            << error.what();
    }
    EXPECT_EQ(mManager->GetParamDisplayName(3), "");
    EXPECT_EQ(mManager->GetParamName(3), "");

    mManager->SetPresetBrowserController(std::make_unique<FakeBrowserController>("/data/presets/db.db3"));
    EXPECT_EQ(mManager->GetPresetBrowserController().GetDatabaseFilePath(), "/data/presets/db.db3");
    EXPECT_EQ(mManager->GetPresetsRootFolder(), "/data/presets");

    auto wrapper = std::make_unique<FakeWrapper>();
    FakeWrapper* fake = wrapper.get();
    mManager->SetPresetParamWrapper(std::move(wrapper));
    EXPECT_EQ(mManager->GetParamDisplayName(3), "Display 3");
    EXPECT_EQ(mManager->GetParamName(3), "Name 3");
    EXPECT_EQ(mManager->GetParamIds(2), (std::vector<uint32_t> { 2000000u, 0u, 1u }));
    EXPECT_EQ(mManager->GetMidiAssignableParamIds(1), (std::vector<uint32_t> { 1000000u, 0u, 7u }));
    EXPECT_EQ(fake->mMode, "midi");
}

TEST_F(PresetManagerTest, PresetsRootComesFromTheDatabaseTheServicesOrTheBaseFolder)
{
    EXPECT_EQ(mManager->GetPresetsRootFolder(), "./");
    mManager->SetBaseFolder("/base");
    EXPECT_EQ(mManager->GetPresetsRootFolder(), "/base");

    struct RootServices : IPresetFileServices
    {
        void CheckPresetDataAgainstFileSystem(const std::filesystem::path&, PresetDataId&) override {}
        void ReadFactoryEditFile(const std::filesystem::path&, PresetDataId&) override {}
        void CompletePresetCategories(PresetDataId&) override {}
        std::string GetPresetsRootPath() override { return "/services/root"; }
    } services;
    InstallPresetFileServices(&services);
    EXPECT_EQ(mManager->GetPresetsRootFolder(), "/services/root");
    InstallPresetFileServices(nullptr);
}

TEST_F(PresetManagerTest, OwnedPartsAreDestroyedWrapperFirstThenLoaderThenBrowser)
{
    auto log = std::make_shared<std::vector<std::string>>();
    auto manager = std::make_unique<TestPresetManager>(std::make_unique<FakeLoader>(log));
    manager->SetPresetBrowserController(std::make_unique<FakeBrowserController>("/db", log));
    manager->SetPresetParamWrapper(std::make_unique<FakeWrapper>(log));
    // Installing a new browser controller deletes the previous one.
    manager->SetPresetBrowserController(std::make_unique<FakeBrowserController>("/db2", log));
    EXPECT_EQ(*log, (std::vector<std::string> { "browser" }));
    manager.reset();
    EXPECT_EQ(*log, (std::vector<std::string> { "browser", "wrapper", "loader", "browser" }));
}

TEST_F(PresetManagerTest, LoadRequestsGoToTheLoader)
{
    EXPECT_EQ(mLoader->GetPresetManager(), mManager.get());
    PresetLoader::PresetToLoadInfo request;
    request.mPath = "/p/Bells";
    request.mSlot = 2;
    mManager->PostLoadRequest(request);
    ASSERT_EQ(mLoader->mRequests.size(), 1u);
    EXPECT_EQ(mLoader->mRequests[0].mPath, "/p/Bells");
    EXPECT_EQ(mLoader->mRequests[0].mSlot, 2u);
}

TEST_F(PresetManagerTest, AnEmptyPathIsBuiltFromThePresetsRootAndLogged)
{
    LogRecorder log("preset");
    RecordingListener listener;
    mManager->AddListener(&listener);
    mManager->SetBaseFolder("/root/Pre\"sets");
    PresetData preset = NamedPreset("Bells");
    preset.id.isFactory = true;
    mMessages.Run(
        [&]
        {
            mManager->SetCurrentPreset(preset, "", 0);
            ASSERT_EQ(listener.Events().size(), 1u);
            EXPECT_EQ(listener.Events()[0].kind, 1);
        });
    const std::string expectedPath =
        "/root/Pre\"sets/" + InstrumentCatalogue::GetName(25, true) + "/Factory/Pack/Bells";
    EXPECT_EQ(mManager->GetCurrentPresetPath(), expectedPath);
    const auto infos = log.At("info");
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_NE(infos[0].find("] SetCurrentPreset -> Got an empty path, set path to \"/root/Pre&\"sets/" +
                            InstrumentCatalogue::GetName(25, true) + "/Factory/Pack/Bells\""),
              std::string::npos)
        << infos[0];
    mManager->RemoveListener(&listener);
}

TEST_F(PresetManagerTest, AWholePresetReplacesTheCurrentOneAndIsStampedWithVersions)
{
    mManager->SetPresetParamWrapper(std::make_unique<FakeWrapper>());
    mManager->NotifyCurrentPresetChanged(0);
    ASSERT_TRUE(mManager->IsCurrentPresetModified());

    PresetData preset = NamedPreset("Host", 60);
    preset.id.mode = 1;
    preset.children = { NamedPreset("One", 25).id, NamedPreset("Two", 99).id };
    preset.parameters["p"] = 0.5f;
    mManager->SetCurrentPreset(preset, "/x/Host", 0);

    const PresetData& current = mManager->GetCurrentPreset();
    EXPECT_FALSE(mManager->IsCurrentPresetModified());
    EXPECT_EQ(mManager->GetCurrentPresetPath(), "/x/Host");
    EXPECT_EQ(current.grandChildren.size(), 2u);
    EXPECT_EQ(current.parameters, preset.parameters);
    EXPECT_EQ(current.id.instrumentVersion, "5.2.0");
    EXPECT_EQ(current.children[0].instrumentVersion, "1.10.0");
    EXPECT_EQ(current.children[1].instrumentVersion, "");
    EXPECT_EQ(current.id.instVersionPart1, "1.10.0");
    EXPECT_EQ(current.id.instVersionPart2, "");
}

TEST_F(PresetManagerTest, APartOfAMultiPresetIsMergedIntoItsPart)
{
    // The current preset is a single preset of this instrument.
    PresetData single = NamedPreset("Single", 25);
    single.parameters = { { "Gain", 0.25f } };
    mManager->SetCurrentPreset(single, "/x/Single", 0);
    mManager->NotifyCurrentPresetChanged(0);

    // A host preset whose part 2 holds another preset.
    PresetData multi = NamedPreset("Host", 60);
    multi.id.mode = 1;
    PresetDataId partTwo = NamedPreset("Lead", 25).id;
    partTwo.instrumentVariation = 3;
    multi.children = { PresetDataId(), partTwo };
    multi.grandChildren = { {}, { NamedPreset("Inner").id } };
    multi.parameters = { { "_Slot2_Gain", 0.75f } };
    multi.dataParameters = { { "_Slot2_Name", "Lead" } };
    mManager->SetCurrentPreset(multi, "/x/Host", 2);

    // The single was first turned into that part of a host preset, then the part was emptied and
    // filled with the incoming one: nothing of the single is left.
    const PresetData& current = mManager->GetCurrentPreset();
    EXPECT_EQ(current.id.instrumentId, 60);
    EXPECT_EQ(current.id.name, "Single");
    EXPECT_EQ(current.id.mode, 1);
    ASSERT_EQ(current.children.size(), 2u);
    EXPECT_EQ(current.children[0], PresetDataId());
    EXPECT_EQ(current.children[1].name, "Lead");
    ASSERT_EQ(current.grandChildren.size(), 2u);
    EXPECT_EQ(current.grandChildren[1].size(), 1u);
    EXPECT_EQ(current.id.instrumentPart1, 0);
    EXPECT_EQ(current.id.instrumentPart2, 25);
    EXPECT_EQ(current.id.instrumentPart2VariationIdx, 3);
    EXPECT_EQ(current.parameters, (std::map<std::string, float> { { "_Slot2_Gain", 0.75f } }));
    EXPECT_EQ(current.dataParameters.at("_Slot2_Name"), "Lead");
    // Merging a part does not change the modified flag.
    EXPECT_TRUE(mManager->IsCurrentPresetModified());
}

TEST_F(PresetManagerTest, PartOfAPresetWithMoreChildrenThanThePartsListGetsItsPlace)
{
    // A current preset with one child only: part 2 still lands in its own place.
    PresetData current = NamedPreset("Host", 60);
    current.id.mode = 1;
    current.children = { NamedPreset("One").id };
    mManager->SetCurrentPreset(current, "/x", 0);
    PresetData incoming = NamedPreset("Host", 60);
    incoming.id.mode = 1;
    incoming.children = { PresetDataId(), NamedPreset("Two").id };
    mManager->SetCurrentPreset(incoming, "/x", 2);
    ASSERT_EQ(mManager->GetCurrentPreset().children.size(), 2u);
    EXPECT_EQ(mManager->GetCurrentPreset().children[1].name, "Two");
}

TEST_F(PresetManagerTest, ASinglePresetForAPartReplacesTheCurrentPreset)
{
    mManager->NotifyCurrentPresetChanged(0);
    PresetData single = NamedPreset("Single", 25);
    single.children = { NamedPreset("Kept").id };
    mManager->SetCurrentPreset(single, "/x", 1);
    EXPECT_EQ(mManager->GetCurrentPreset().id.name, "Single");
    EXPECT_EQ(mManager->GetCurrentPreset().children.size(), 1u);
    EXPECT_TRUE(mManager->GetCurrentPreset().grandChildren.empty());
    EXPECT_FALSE(mManager->IsCurrentPresetModified());
    EXPECT_EQ(mManager->GetCurrentPresetPart(), 1);
}

TEST_F(PresetManagerTest, HeaderOfAHostInstrumentMakesATwoPartHostHeader)
{
    PresetDataId id = NamedPreset("Bells", 25).id;
    id.instrumentVersion = "1.10.0";
    id.crVersionLast = "5.1.0";
    id.mode = 1;
    mManager->SetCurrentPresetId(id, 60);
    const PresetData& current = mManager->GetCurrentPreset();
    EXPECT_EQ(current.id.instrumentId, 60);
    EXPECT_EQ(current.id.instrumentVersion, "5.1.0");
    EXPECT_EQ(current.id.instrumentPart1, 25);
    EXPECT_EQ(current.id.instVersionPart1, "1.10.0");
    EXPECT_EQ(current.id.mode, 0);
    ASSERT_EQ(current.children.size(), 2u);
    EXPECT_EQ(current.children[0], id);
    EXPECT_EQ(current.children[1], PresetDataId());

    // A header of a host multi preset stays multi and keeps the children.
    PresetDataId host = NamedPreset("Multi", 60).id;
    host.mode = 1;
    mManager->SetCurrentPresetId(host, 60);
    EXPECT_EQ(mManager->GetCurrentPreset().id.mode, 1);
    EXPECT_EQ(mManager->GetCurrentPreset().id.instrumentPart1, 60);

    // Another host: the header is only copied.
    mManager->SetCurrentPresetId(id, 25);
    EXPECT_EQ(mManager->GetCurrentPreset().id, id);
}

TEST_F(PresetManagerTest, DefaultsOfTheInterface)
{
    PresetDataId factory;
    factory.isFactory = true;
    EXPECT_TRUE(mManager->CanSavePreset(PresetDataId()));
    EXPECT_FALSE(mManager->CanSavePreset(factory));
    mManager->mSoundDesign = true;
    EXPECT_TRUE(mManager->CanSavePreset(factory));

    EXPECT_EQ(mManager->GetParamNameAndValueText(25, "Cutoff", 0.5f, Version {}),
              std::make_pair(std::string("Cutoff"), std::string("0.500000")));
    EXPECT_EQ(mManager->GetParamDisplayNameByName(25, "Cutoff"), "Cutoff");
    EXPECT_EQ(mManager->GetInstrumentName(0), InstrumentCatalogue::GetName(25, true));
    EXPECT_EQ(mManager->GetBankImageKey(), "__Bank_Image");
    EXPECT_FALSE(mManager->GetEditFlag());
    mManager->SetEditFlag(true);
    EXPECT_TRUE(mManager->GetEditFlag());
    mManager->SetCurrentPresetFavorite(true);
    EXPECT_TRUE(mManager->GetCurrentPreset().id.isFavorite);
    mManager->GetCurrentPreset().id.comment = "c";
    mManager->ClearCurrentPresetComment();
    EXPECT_EQ(mManager->GetCurrentPreset().id.comment, "");
    EXPECT_EQ(mManager->GetCurrentPreset().id.legacyType, "Unknown");
    EXPECT_EQ(mManager->GetCurrentPreset().id.defaultType, "Custom");
}
