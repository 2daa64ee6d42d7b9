// A small VST2 host of the tests loads the built bundle's module and plays the instrument through
// its VST2 entry: identity, parameters, a note, the chunk, and the chunk read by the VST3 side.
#include "BundleTestSupport.h"
#include "TestMemoryStream.h"
#include "Vst2TestHost.h"

#include <gtest/gtest.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Halvorn::Fenmar
{
namespace
{

using namespace Steinberg;

/** Parameters the state keeps that change the sound, with a value away from their default. */
const std::map<std::string, float> kChanges = { { "Op 1 Freq Fine", 0.8f },
                                                { "Unison Detune", 0.9f },
                                                { "Mod Level", 0.95f } };

using HostAnswers = Testing::Vst2HostAnswers;
using Effect = Testing::Vst2Effect;
using Testing::LargestDifference;
using Testing::Loudest;

/** A big-endian 32-bit word, as VST2 bank files write them. */
std::string BigEndian(uint32_t word)
{
    return { static_cast<char>(word >> 24), static_cast<char>(word >> 16), static_cast<char>(word >> 8),
             static_cast<char>(word) };
}

/** The chunk as a host keeps a VST2 instance's state in its project: a bank with an opaque chunk. */
std::string AsVst2Bank(const std::string& chunk)
{
    std::string bank = BigEndian(0x466E6D31) /* unique id */ + BigEndian(1230) /* version */ + BigEndian(1) +
                       BigEndian(0) /* current program */ + std::string(124, '\0') +
                       BigEndian(static_cast<uint32_t>(chunk.size())) + chunk;
    bank = "FBCh" + BigEndian(1) /* format version */ + bank;
    return "CcnK" + BigEndian(static_cast<uint32_t>(bank.size())) + bank;
}

/** The module opened by path, as a VST2 host opens it. */
class Vst2HostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HostAnswers::Current() = &mHost;
        mHandle = dlopen(FENMAR_VST3_MODULE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(mHandle, nullptr) << dlerror();
        mMain = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(mHandle, "VSTPluginMain"));
        ASSERT_NE(mMain, nullptr);
    }
    void TearDown() override
    {
        HostAnswers::Current() = nullptr;
        if (mHandle != nullptr)
            dlclose(mHandle);
    }

    std::unique_ptr<Effect> Make()
    {
        AEffect* effect = mMain(&HostAnswers::Callback);
        EXPECT_NE(effect, nullptr);
        if (effect == nullptr)
            return nullptr;
        auto made = std::make_unique<Effect>(effect);
        made->Prepare();
        // Digital silence between notes: the output stage's faint analogue noise is switched off.
        EXPECT_TRUE(made->Set("DAC Resolution", 1.0f));
        made->Render();
        return made;
    }

    HostAnswers mHost;
    void* mHandle = nullptr;
    AEffect* (*mMain)(audioMasterCallback) = nullptr;
};

TEST_F(Vst2HostTest, HostThatAnswersVersionZeroGetsNoEffect)
{
    mHost.version = 0;
    EXPECT_EQ(mMain(&HostAnswers::Callback), nullptr);
}

TEST_F(Vst2HostTest, EffectShowsTheInstrumentAndItsParameters)
{
    std::unique_ptr<Effect> effect = Make();
    ASSERT_NE(effect, nullptr);
    AEffect* record = effect->Get();
    EXPECT_EQ(record->magic, kEffectMagic);
    EXPECT_EQ(record->uniqueID, CCONST('F', 'n', 'm', '1'));
    EXPECT_NE(record->flags & effFlagsIsSynth, 0);
    EXPECT_NE(record->flags & effFlagsProgramChunks, 0);
    EXPECT_NE(record->flags & effFlagsCanReplacing, 0);
    EXPECT_EQ(record->numOutputs, 2);
    EXPECT_GT(record->version, 0);
    EXPECT_EQ(effect->Text(effGetEffectName, 0), "Fenmar V");
    EXPECT_EQ(effect->Text(effGetVendorString, 0), "Halvorn");
    EXPECT_EQ(effect->Dispatch(effGetPlugCategory), kPlugCategSynth);
    // One of our controllers: the NKS link is made.
    EXPECT_EQ(effect->Dispatch(effCanDo, 0, 0, const_cast<char*>("NKSCallbacks")), 1);
    // Vendor requests reach the controller's NKS side with the host's size and buffer.
    int64_t version = 0;
    EXPECT_EQ(effect->Dispatch(effVendorSpecific, 0x4E490020, sizeof(version), &version), 1);
    EXPECT_EQ(version, 2);
    version = 0;
    EXPECT_EQ(effect->Dispatch(effVendorSpecific, 0x4E490020, 4, &version), 0) << "too small a buffer";
    EXPECT_EQ(version, 0);
    EXPECT_EQ(effect->Dispatch(effVendorSpecific, 0x12340001, 0, nullptr), 0);

    ASSERT_GT(record->numParams, 0);
    int withLabel = 0;
    for (int i = 0; i < record->numParams; ++i)
    {
        const std::string name = effect->Text(effGetParamName, i);
        const std::string label = effect->Text(effGetParamLabel, i);
        EXPECT_FALSE(name.empty()) << i;
        EXPECT_LE(label.size(), 8u) << name;
        withLabel += label.empty() ? 0 : 1;
        const float value = record->getParameter(record, i);
        EXPECT_TRUE(value >= 0.0f && value <= 1.0f) << name;
    }
    EXPECT_GT(withLabel, 0);
    for (const auto& [name, value] : kChanges)
        EXPECT_GE(effect->IndexOf(name), 0) << name;
}

TEST_F(Vst2HostTest, EditorFlagFollowsTheHostsVendorCallbacksAnswer)
{
    // The instrument gives no editor view yet: a host with the vendor callbacks (any answer but 0)
    // has the view probed and gets no editor; a host without them gets the editor unprobed.
    const struct
    {
        intptr_t answer;
        bool hasEditor;
    } cases[] = { { 1, false }, { -1, false }, { 0, true } };
    for (const auto& c : cases)
    {
        mHost.canDo = { { "NIMKPIVendorSpecificCallbacks", c.answer } };
        AEffect* effect = mMain(&HostAnswers::Callback);
        ASSERT_NE(effect, nullptr);
        Effect owner(effect);
        EXPECT_EQ((effect->flags & effFlagsHasEditor) != 0, c.hasEditor) << c.answer;
        ERect* rect = nullptr;
        EXPECT_EQ(owner.Dispatch(effEditGetRect, 0, 0, &rect), 0) << "no view to show";
        EXPECT_EQ(owner.Dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t { 7 })), 0);
    }
}

TEST_F(Vst2HostTest, NoteSoundsAfterSilence)
{
    std::unique_ptr<Effect> effect = Make();
    ASSERT_NE(effect, nullptr);
    for (int block = 0; block < 20; ++block)
        EXPECT_EQ(Loudest(effect->Render()), 0.0f) << block;
    float loudest = Loudest(effect->Render({ { 0x90, 60, 100 } }));
    for (int block = 0; block < 8; ++block)
        loudest = std::max(loudest, Loudest(effect->Render()));
    EXPECT_GT(loudest, 1e-3f);
    EXPECT_TRUE(std::isfinite(loudest));
}

TEST_F(Vst2HostTest, ChunkGivesASecondInstanceTheSameValuesAndTheSameNote)
{
    std::string chunk;
    std::map<std::string, float> values;
    {
        std::unique_ptr<Effect> original = Make();
        ASSERT_NE(original, nullptr);
        for (const auto& [name, value] : kChanges)
            ASSERT_TRUE(original->Set(name, value)) << name;
        chunk = original->Chunk();
        for (const auto& [name, value] : kChanges)
        {
            values[name] = original->Get(name);
            EXPECT_NEAR(values[name], value, 1e-6f) << name;
        }
    }
    ASSERT_GT(chunk.size(), 16u);
    // Both sizes, little-endian, then the two states: each the host state archive.
    uint64_t componentSize = 0;
    uint64_t controllerSize = 0;
    for (int i = 7; i >= 0; --i)
    {
        componentSize = (componentSize << 8) | static_cast<unsigned char>(chunk[static_cast<size_t>(i)]);
        controllerSize = (controllerSize << 8) | static_cast<unsigned char>(chunk[static_cast<size_t>(8 + i)]);
    }
    ASSERT_EQ(16 + componentSize + controllerSize, chunk.size());
    EXPECT_EQ(chunk.compare(16, 25, "22 serialization::archive"), 0);
    EXPECT_EQ(chunk.compare(16 + componentSize, 25, "22 serialization::archive"), 0);

    // A fresh instance with the same history given the chunk is the reference sound.
    std::vector<float> reference;
    {
        std::unique_ptr<Effect> first = Make();
        ASSERT_NE(first, nullptr);
        ASSERT_EQ(first->Dispatch(effSetChunk, 0, static_cast<intptr_t>(chunk.size()), chunk.data()), 1);
        first->Chunk(); // the state is applied on the plug-in's message thread; saving waits for it
        reference = first->RenderSettledNote();
        ASSERT_GT(Loudest(reference), 1e-3f);
    }

    std::unique_ptr<Effect> second = Make();
    ASSERT_NE(second, nullptr);
    // A damaged chunk is refused and changes nothing.
    std::string truncated = chunk.substr(0, chunk.size() / 2);
    EXPECT_EQ(second->Dispatch(effSetChunk, 0, static_cast<intptr_t>(truncated.size()), truncated.data()), 0);
    second->Chunk();
    for (const auto& [name, value] : values)
        EXPECT_NE(second->Get(name), value) << name;

    ASSERT_EQ(second->Dispatch(effSetChunk, 0, static_cast<intptr_t>(chunk.size()), chunk.data()), 1);
    second->Chunk();
    for (const auto& [name, value] : values)
        EXPECT_FLOAT_EQ(second->Get(name), value) << name;
    EXPECT_LE(LargestDifference(second->RenderSettledNote(), reference), 1e-6f);
}

TEST_F(Vst2HostTest, Vst2ChunkInAHostsBankLoadsIntoTheVst3Instrument)
{
    std::string chunk;
    {
        std::unique_ptr<Effect> original = Make();
        ASSERT_NE(original, nullptr);
        for (const auto& [name, value] : kChanges)
            ASSERT_TRUE(original->Set(name, value)) << name;
        chunk = original->Chunk();
    }
    ASSERT_FALSE(chunk.empty());

    auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(mHandle, "ModuleEntry"));
    auto exit = reinterpret_cast<bool (*)()>(dlsym(mHandle, "ModuleExit"));
    auto getFactory = reinterpret_cast<IPluginFactory* (*)()>(dlsym(mHandle, "GetPluginFactory"));
    ASSERT_TRUE(entry != nullptr && exit != nullptr && getFactory != nullptr);
    ASSERT_TRUE(entry(mHandle));
    IPluginFactory* factory = getFactory();
    ASSERT_NE(factory, nullptr);
    const TUID instrument = { 'H', 'l', 'v', 'n', 'A', 'V', 'I', 'S', 'F', 'n', 'm', '1', 'P', 'r', 'o', 'c' };
    Vst::IComponent* component = nullptr;
    ASSERT_EQ(factory->createInstance(instrument, Vst::IComponent::iid, reinterpret_cast<void**>(&component)),
              kResultOk);
    Testing::EmptyHostContext context;
    ASSERT_EQ(component->initialize(&context), kResultOk);
    Vst::IEditController* controller = nullptr;
    ASSERT_EQ(component->queryInterface(Vst::IEditController::iid, reinterpret_cast<void**>(&controller)), kResultOk);

    auto values = [controller]
    {
        std::map<std::string, float> found;
        for (int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Vst::ParameterInfo info {};
            controller->getParameterInfo(i, info);
            const std::string title = Testing::Ascii(info.title);
            if (kChanges.count(title) != 0)
                found[title] = static_cast<float>(controller->getParamNormalized(info.id));
        }
        return found;
    };
    EXPECT_NE(values(), kChanges);
    Halvorn::Testing::MemoryStream bank(AsVst2Bank(chunk));
    EXPECT_EQ(component->setState(&bank), kResultOk);
    Halvorn::Testing::MemoryStream barrier;
    EXPECT_EQ(component->getState(&barrier), kResultOk);
    const std::map<std::string, float> restored = values();
    ASSERT_EQ(restored.size(), kChanges.size());
    for (const auto& [name, value] : kChanges)
        EXPECT_NEAR(restored.at(name), value, 1e-6f) << name;

    controller->release();
    component->terminate();
    component->release();
    factory->release();
    EXPECT_TRUE(exit());
}

} // namespace
} // namespace Halvorn::Fenmar
