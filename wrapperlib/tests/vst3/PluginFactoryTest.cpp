#include "PluginFactory.h"
#include "Params/Utf16Text.h"
#include "Vst3TestSupport.h"

#include <base/source/fobject.h>
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace Halvorn::WrapperLib
{
namespace
{

using namespace Steinberg;

/** An object of a test class; counts the living ones. */
class CountedObject : public FObject
{
public:
    CountedObject() { ++sAlive; }
    ~CountedObject() override { --sAlive; }
    static FUnknown* Create(void* context)
    {
        if (context != nullptr)
            ++*static_cast<int*>(context);
        return static_cast<FObject*>(new CountedObject());
    }
    static FUnknown* CreateNothing(void*) { return nullptr; }
    static inline int sAlive = 0;
};

int gCreations = 0;

PluginClassDefinition MakeClass(const char* id, const char* category, const std::string& name)
{
    PluginClassDefinition definition;
    std::memcpy(definition.mClassId, id, 16);
    definition.mCategory = category;
    definition.mName = name;
    definition.mSubCategories = "Instrument|Synth";
    definition.mVersion = "1.10.0.0";
    definition.mSdkVersion = "VST 3.7.5";
    definition.mCreate = &CountedObject::Create;
    definition.mContext = &gCreations;
    return definition;
}

ModuleFactoryDefinition MakeDefinition()
{
    ModuleFactoryDefinition definition;
    definition.mVendor = "Halvorn";
    definition.mUrl = "https://example.invalid";
    definition.mEmail = "mailto:someone@example.invalid";
    definition.mClasses.push_back(MakeClass("TestClassNumber1", "Audio Module Class", "First"));
    definition.mClasses.push_back(MakeClass("TestClassNumber2", "Plugin Compatibility Class", "Second"));
    auto empty = MakeClass("TestClassNumber3", "Audio Module Class", "Empty");
    empty.mCreate = &CountedObject::CreateNothing;
    definition.mClasses.push_back(empty);
    return definition;
}

/** A factory of its own (not the shared one) made from `definition`, released at the end of the test. */
struct FactoryHolder
{
    explicit FactoryHolder(const ModuleFactoryDefinition& definition) : mFactory(new PluginFactory(definition))
    {
        for (const PluginClassDefinition& each : definition.mClasses)
            EXPECT_TRUE(mFactory->RegisterClass(each));
    }
    ~FactoryHolder() { mFactory->release(); }
    PluginFactory* mFactory;
};

TEST(PluginFactoryTest, FactoryInfoAndClassesInOrderForEveryFactoryVersion)
{
    const ModuleFactoryDefinition definition = MakeDefinition();
    FactoryHolder holder(definition);
    PluginFactory& factory = *holder.mFactory;

    PFactoryInfo info;
    ASSERT_EQ(factory.getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "Halvorn");
    EXPECT_STREQ(info.email, "mailto:someone@example.invalid");
    EXPECT_EQ(info.flags, 16);

    ASSERT_EQ(factory.countClasses(), 3);
    PClassInfo first;
    ASSERT_EQ(factory.getClassInfo(0, &first), kResultOk);
    EXPECT_EQ(std::memcmp(first.cid, "TestClassNumber1", 16), 0);
    EXPECT_EQ(first.cardinality, 0x7FFFFFFF);
    EXPECT_STREQ(first.category, "Audio Module Class");
    EXPECT_STREQ(first.name, "First");

    PClassInfo2 second;
    ASSERT_EQ(factory.getClassInfo2(1, &second), kResultOk);
    EXPECT_EQ(std::memcmp(second.cid, "TestClassNumber2", 16), 0);
    EXPECT_STREQ(second.category, "Plugin Compatibility Class");
    EXPECT_STREQ(second.subCategories, "Instrument|Synth");
    EXPECT_STREQ(second.vendor, "");
    EXPECT_STREQ(second.version, "1.10.0.0");
    EXPECT_STREQ(second.sdkVersion, "VST 3.7.5");
    EXPECT_EQ(second.classFlags, 0u);

    PClassInfoW wide;
    ASSERT_EQ(factory.getClassInfoUnicode(1, &wide), kResultOk);
    EXPECT_EQ(Utf16Text::ToUtf8(reinterpret_cast<const char16_t*>(wide.name)), "Second");
    EXPECT_EQ(Utf16Text::ToUtf8(reinterpret_cast<const char16_t*>(wide.sdkVersion)), "VST 3.7.5");
    EXPECT_STREQ(wide.subCategories, "Instrument|Synth");

    for (int32 index : { -1, 3 })
    {
        EXPECT_EQ(factory.getClassInfo(index, &first), kInvalidArgument);
        EXPECT_EQ(factory.getClassInfo2(index, &second), kInvalidArgument);
        EXPECT_EQ(factory.getClassInfoUnicode(index, &wide), kInvalidArgument);
    }
}

TEST(PluginFactoryTest, TextsTooLongForTheirFieldsAreCutAndTerminated)
{
    ModuleFactoryDefinition definition = MakeDefinition();
    definition.mClasses[0].mName = std::string(100, 'x');
    definition.mClasses[0].mCategory = "Caf\xC3\xA9 category that is longer than thirty-two";
    FactoryHolder holder(definition);

    PClassInfo2 info;
    ASSERT_EQ(holder.mFactory->getClassInfo2(0, &info), kResultOk);
    EXPECT_EQ(std::string(info.name), std::string(63, 'x'));
    EXPECT_EQ(std::strlen(info.category), 31u);

    PClassInfoW wide;
    definition.mClasses[1].mName = "Fenm\xC3\xA4r";
    FactoryHolder unicode(definition);
    ASSERT_EQ(unicode.mFactory->getClassInfoUnicode(1, &wide), kResultOk);
    EXPECT_EQ(wide.name[4], char16(0x00E4));
    EXPECT_EQ(Utf16Text::ToUtf8(reinterpret_cast<const char16_t*>(wide.name)), "Fenm\xC3\xA4r");
}

TEST(PluginFactoryTest, CreateInstanceHandsOutTheAskedViewAndReleasesTheCreationReference)
{
    FactoryHolder holder(MakeDefinition());
    gCreations = 0;

    void* object = nullptr;
    ASSERT_EQ(holder.mFactory->createInstance("TestClassNumber2", FUnknown::iid, &object), kResultOk);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(gCreations, 1);
    EXPECT_EQ(CountedObject::sAlive, 1);
    // The caller holds the only reference.
    EXPECT_EQ(static_cast<FUnknown*>(object)->release(), 0u);
    EXPECT_EQ(CountedObject::sAlive, 0);

    struct Case
    {
        const char* mName;
        const char* mClassId;
        const TUID& mIid;
        tresult mExpected;
    };
    const Case failures[] = {
        { "unknown class", "NoSuchClassHere!", FUnknown::iid, kNoInterface },
        { "interface the object lacks", "TestClassNumber1", IPluginBase::iid, kNoInterface },
        { "creation gives nothing", "TestClassNumber3", FUnknown::iid, kOutOfMemory },
    };
    for (const Case& each : failures)
    {
        object = reinterpret_cast<void*>(1);
        EXPECT_EQ(holder.mFactory->createInstance(each.mClassId, each.mIid, &object), each.mExpected) << each.mName;
        EXPECT_EQ(object, nullptr) << each.mName;
        EXPECT_EQ(CountedObject::sAlive, 0) << each.mName;
    }
    EXPECT_EQ(holder.mFactory->createInstance("TestClassNumber1", FUnknown::iid, nullptr), kInvalidArgument);
}

TEST(PluginFactoryTest, SharedFactoryIsReusedWithOneMoreReferenceUntilTheLastRelease)
{
    const ModuleFactoryDefinition definition = MakeDefinition();
    PluginFactory* first = PluginFactory::AcquireShared(definition);
    PluginFactory* second = PluginFactory::AcquireShared(definition);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->countClasses(), 3); // registered once
    EXPECT_EQ(first->addRef(), 3u);
    EXPECT_EQ(first->release(), 2u);
    EXPECT_EQ(second->release(), 1u);
    EXPECT_EQ(first->release(), 0u);

    // Once released, the next caller gets a fresh factory with one reference.
    PluginFactory* third = PluginFactory::AcquireShared(definition);
    EXPECT_EQ(third->addRef(), 2u);
    third->release();
    EXPECT_EQ(third->release(), 0u);
}

TEST(PluginFactoryTest, SharedFactoryIsSafeToAcquireAndReleaseFromSeveralThreads)
{
    // Hosts may scan from worker threads: a factory whose last reference is being released must
    // never be handed out again.
    const ModuleFactoryDefinition definition = MakeDefinition();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&definition]
            {
                for (int i = 0; i < 500; ++i)
                {
                    PluginFactory* factory = PluginFactory::AcquireShared(definition);
                    EXPECT_EQ(factory->countClasses(), 3);
                    factory->release();
                }
            });
    for (std::thread& thread : threads)
        thread.join();
}

TEST(PluginFactoryTest, QueryInterfaceAnswersTheFactoryVersions)
{
    FactoryHolder holder(MakeDefinition());
    for (const TUID* iid : { &FUnknown::iid.toTUID(), &IPluginFactory::iid.toTUID(), &IPluginFactory2::iid.toTUID(),
                             &IPluginFactory3::iid.toTUID() })
    {
        void* result = nullptr;
        ASSERT_EQ(holder.mFactory->queryInterface(*iid, &result), kResultOk);
        EXPECT_EQ(result, static_cast<IPluginFactory3*>(holder.mFactory));
        EXPECT_EQ(holder.mFactory->release(), 1u);
    }
    void* result = reinterpret_cast<void*>(1);
    EXPECT_EQ(holder.mFactory->queryInterface(IPluginBase::iid, &result), kNoInterface);
    EXPECT_EQ(result, nullptr);
}

} // namespace
} // namespace Halvorn::WrapperLib
