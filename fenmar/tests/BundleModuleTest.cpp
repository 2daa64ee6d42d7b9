// The built bundle's module opened by path, as a VST3 host opens it.
#include "BundleTestSupport.h"
#include "IPluginCompatibility.h"

#include <gtest/gtest.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <cstring>
#include <dlfcn.h>

namespace Halvorn::Fenmar
{
namespace
{

using namespace Steinberg;
using namespace Steinberg::Vst;
using Testing::Ascii;

constexpr const char* kInstrumentId = "HlvnAVISFnm1Proc";

/** The module opened with dlopen, as hosts do, and its three entries. */
class BundleModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mHandle = dlopen(FENMAR_VST3_MODULE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(mHandle, nullptr) << dlerror();
        mEntry = reinterpret_cast<bool (*)(void*)>(dlsym(mHandle, "ModuleEntry"));
        mExit = reinterpret_cast<bool (*)()>(dlsym(mHandle, "ModuleExit"));
        mGetFactory = reinterpret_cast<IPluginFactory* (*)()>(dlsym(mHandle, "GetPluginFactory"));
        ASSERT_NE(mEntry, nullptr);
        ASSERT_NE(mExit, nullptr);
        ASSERT_NE(mGetFactory, nullptr);
        ASSERT_TRUE(mEntry(mHandle));
        mFactory = mGetFactory();
        ASSERT_NE(mFactory, nullptr);
    }

    void TearDown() override
    {
        if (mFactory != nullptr)
            mFactory->release();
        if (mExit != nullptr)
        {
            EXPECT_TRUE(mExit());
        }
        if (mHandle != nullptr)
            dlclose(mHandle);
    }

    void* mHandle = nullptr;
    bool (*mEntry)(void*) = nullptr;
    bool (*mExit)() = nullptr;
    IPluginFactory* (*mGetFactory)() = nullptr;
    IPluginFactory* mFactory = nullptr;
};

TEST_F(BundleModuleTest, ExportsItsEntriesOnlyAndCountsThem)
{
    // Our own code and the libraries inside stay private to the module.
    for (const char* hidden :
         { "_ZN7Halvorn10WrapperLib11ModuleState5EnterEPv", "_ZN7Halvorn10WrapperLib26GetModuleFactoryDefinitionEv",
           "_ZN9Steinberg4FUID8toStringEPc" })
        EXPECT_EQ(dlsym(mHandle, hidden), nullptr) << hidden;

    // A null handle is accepted; every entry needs its own exit, and no more.
    EXPECT_TRUE(mEntry(nullptr));
    EXPECT_TRUE(mExit());
    EXPECT_TRUE(mExit()); // the entry of SetUp
    EXPECT_FALSE(mExit());
    EXPECT_TRUE(mEntry(mHandle)); // for TearDown
}

TEST_F(BundleModuleTest, FactoryIsSharedWithOneMoreReferencePerCall)
{
    IPluginFactory* again = mGetFactory();
    EXPECT_EQ(again, mFactory);
    EXPECT_EQ(mFactory->addRef(), 3u);
    EXPECT_EQ(mFactory->release(), 2u);
    EXPECT_EQ(again->release(), 1u);
    EXPECT_EQ(mFactory->countClasses(), 2); // the classes are registered once

    PFactoryInfo info;
    ASSERT_EQ(mFactory->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "Halvorn");
    EXPECT_EQ(info.flags, 16);
    EXPECT_EQ(std::strncmp(info.email, "mailto:", 7), 0);

    for (const TUID* iid : { &IPluginFactory2::iid.toTUID(), &IPluginFactory3::iid.toTUID() })
    {
        void* view = nullptr;
        ASSERT_EQ(mFactory->queryInterface(*iid, &view), kResultOk);
        EXPECT_EQ(view, mFactory);
        mFactory->release();
    }
}

TEST_F(BundleModuleTest, ListsTheInstrumentThenTheCompatibilityClassForEveryFactoryVersion)
{
    IPluginFactory3* factory3 = nullptr;
    ASSERT_EQ(mFactory->queryInterface(IPluginFactory3::iid, reinterpret_cast<void**>(&factory3)), kResultOk);

    struct Expected
    {
        const char* mClassId;
        const char* mCategory;
    };
    const Expected classes[] = {
        { kInstrumentId, "Audio Module Class" },
        { reinterpret_cast<const char*>(IPluginCompatibility_iid), "Plugin Compatibility Class" },
    };
    ASSERT_EQ(mFactory->countClasses(), 2);
    for (int32 index = 0; index < 2; ++index)
    {
        const Expected& expected = classes[index];
        PClassInfo info;
        ASSERT_EQ(mFactory->getClassInfo(index, &info), kResultOk);
        EXPECT_EQ(std::memcmp(info.cid, expected.mClassId, 16), 0) << index;
        EXPECT_EQ(info.cardinality, 0x7FFFFFFF);
        EXPECT_STREQ(info.category, expected.mCategory);
        EXPECT_STREQ(info.name, "Fenmar V");

        PClassInfo2 info2;
        ASSERT_EQ(factory3->getClassInfo2(index, &info2), kResultOk);
        EXPECT_EQ(std::memcmp(info2.cid, expected.mClassId, 16), 0) << index;
        EXPECT_STREQ(info2.subCategories, "Instrument|Synth");
        EXPECT_STREQ(info2.sdkVersion, "VST 3.7.5");
        EXPECT_STREQ(info2.version, "1.10.0.0");
        EXPECT_STREQ(info2.vendor, "");
        EXPECT_EQ(info2.classFlags, 0u);

        PClassInfoW infoW;
        ASSERT_EQ(factory3->getClassInfoUnicode(index, &infoW), kResultOk);
        EXPECT_EQ(Ascii(infoW.name), "Fenmar V");
        EXPECT_EQ(Ascii(infoW.sdkVersion), "VST 3.7.5");
        EXPECT_EQ(Ascii(infoW.version), "1.10.0.0");
        EXPECT_STREQ(infoW.category, expected.mCategory);
    }
    // The compatibility class answers under the interface id hosts ask for.
    PClassInfo compatibility;
    ASSERT_EQ(mFactory->getClassInfo(1, &compatibility), kResultOk);
    char idText[33] = {};
    FUID::fromTUID(compatibility.cid).toString(idText);
    EXPECT_STREQ(idText, "4AFD4B6A35D7C240A5C31414FB7D15E6");
    factory3->release();
}

TEST_F(BundleModuleTest, CompatibilityObjectWritesTheGoldenTextAndCountsItsReferences)
{
    IPluginCompatibility* compatibility = nullptr;
    ASSERT_EQ(mFactory->createInstance(reinterpret_cast<const char*>(IPluginCompatibility_iid),
                                       reinterpret_cast<const char*>(IPluginCompatibility_iid),
                                       reinterpret_cast<void**>(&compatibility)),
              kResultOk);
    ASSERT_NE(compatibility, nullptr);

    Testing::RecordingStream stream;
    ASSERT_EQ(compatibility->getCompatibilityJSON(&stream), kResultOk);
    ASSERT_EQ(stream.mWrites.size(), 1u);
    EXPECT_EQ(stream.mWrites[0], "[{\"New\": \"486C766E41564953466E6D3150726F63\","
                                 "\"Old\": [\"565354466E6D3166656E6D6172207600\"],},]");
    EXPECT_EQ(stream.mWrites[0].size(), 91u);
    EXPECT_EQ(compatibility->getCompatibilityJSON(nullptr), kResultFalse);

    // The factory released its creation reference: the caller holds the only one.
    void* unknown = nullptr;
    ASSERT_EQ(compatibility->queryInterface(FUnknown::iid, &unknown), kResultOk);
    EXPECT_EQ(unknown, compatibility);
    EXPECT_EQ(compatibility->release(), 1u);
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(compatibility->queryInterface(IComponent::iid, &other), kNoInterface);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(compatibility->release(), 0u);
}

TEST_F(BundleModuleTest, InstrumentIsOneObjectThatIsComponentProcessorAndController)
{
    IComponent* component = nullptr;
    ASSERT_EQ(mFactory->createInstance(kInstrumentId, IComponent::iid, reinterpret_cast<void**>(&component)),
              kResultOk);
    ASSERT_NE(component, nullptr);
    Testing::EmptyHostContext host;
    ASSERT_EQ(component->initialize(&host), kResultOk);

    struct Case
    {
        const char* mName;
        const TUID& mIid;
        tresult mExpected;
    };
    const Case cases[] = {
        { "IEditController", IEditController::iid, kResultOk },
        { "IAudioProcessor", IAudioProcessor::iid, kResultOk },
        { "IMidiMapping", IMidiMapping::iid, kResultOk },
        { "IConnectionPoint", IConnectionPoint::iid, kNoInterface },
    };
    for (const Case& each : cases)
    {
        FUnknown* view = nullptr;
        EXPECT_EQ(component->queryInterface(each.mIid, reinterpret_cast<void**>(&view)), each.mExpected) << each.mName;
        if (view != nullptr)
        {
            EXPECT_EQ(view->release(), 1u) << each.mName;
        }
    }

    EXPECT_EQ(component->getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(component->getBusCount(kEvent, kInput), 1);
    EXPECT_EQ(component->getBusCount(kAudio, kInput), 0);
    BusInfo info {};
    ASSERT_EQ(component->getBusInfo(kAudio, kOutput, 0, info), kResultTrue);
    EXPECT_EQ(Testing::Ascii(info.name), "Stereo Out");
    EXPECT_EQ(info.channelCount, 2);
    EXPECT_EQ(info.busType, kMain);
    ASSERT_EQ(component->getBusInfo(kEvent, kInput, 0, info), kResultTrue);
    EXPECT_EQ(Testing::Ascii(info.name), "Midi In");
    EXPECT_EQ(info.channelCount, 16);
    TUID controllerClass = {};
    EXPECT_EQ(component->getControllerClassId(controllerClass), kNotImplemented);

    EXPECT_EQ(component->terminate(), kResultOk);
    EXPECT_EQ(component->release(), 0u);

    void* missing = reinterpret_cast<void*>(1);
    EXPECT_EQ(mFactory->createInstance("NoSuchClassHere!", IComponent::iid, &missing), kNoInterface);
    EXPECT_EQ(missing, nullptr);
}

TEST_F(BundleModuleTest, AnInstanceReleasedWithoutTerminateStopsItsTimersAndThreadsFirst)
{
    // Some hosts drop an instance without terminate. Its processing side calls back into it from
    // the message thread (the data manager's timer) and from the mixer's threads: all of that must
    // end before the instance's members go. Run under AddressSanitizer this catches any late call.
    for (int round = 0; round < 5; ++round)
    {
        IComponent* component = nullptr;
        ASSERT_EQ(mFactory->createInstance(kInstrumentId, IComponent::iid, reinterpret_cast<void**>(&component)),
                  kResultOk);
        Testing::EmptyHostContext host;
        ASSERT_EQ(component->initialize(&host), kResultOk);
        IEditController* controller = nullptr;
        ASSERT_EQ(component->queryInterface(IEditController::iid, reinterpret_cast<void**>(&controller)), kResultOk);
        // Host changes waiting for the message thread when the instance goes.
        for (int i = 0; i < 200; ++i)
            controller->setParamNormalized(static_cast<ParamID>(i % 50), (i % 10) / 10.0);
        controller->release();
        EXPECT_EQ(component->release(), 0u) << "round " << round;
    }
}

} // namespace
} // namespace Halvorn::Fenmar
