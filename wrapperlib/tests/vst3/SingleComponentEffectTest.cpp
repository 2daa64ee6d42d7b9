#include "SingleComponentEffect.h"
#include "IPluginCompatibility.h"

#include <gtest/gtest.h>
#include <pluginterfaces/base/ustring.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstunits.h>
#include <pluginterfaces/vst/vstspeaker.h>

#include <string>
#include <vector>

namespace Halvorn::WrapperLib
{
namespace
{

using namespace Steinberg;
using namespace Steinberg::Vst;

/** The smallest controller on the base: one stereo output, one MIDI input; records its reference count when deleted. */
class TestEffect : public SingleComponentEffect
{
public:
    explicit TestEffect(int32* countAtDeletion = nullptr) : mCountAtDeletion(countAtDeletion) {}

    tresult PLUGIN_API initialize(FUnknown* context) override
    {
        const tresult result = SingleComponentEffect::initialize(context);
        if (result == kResultOk)
        {
            AddAudioOutput(STR16("Stereo Out"), SpeakerArr::kStereo);
            AddEventInput(STR16("Midi In"), 16);
        }
        return result;
    }
    tresult PLUGIN_API process(ProcessData&) override { return kResultOk; }

protected:
    ~TestEffect() override
    {
        if (mCountAtDeletion != nullptr)
            *mCountAtDeletion = getRefCount();
    }

private:
    int32* mCountAtDeletion;
};

/** A host context that offers nothing. */
class EmptyHostContext : public FUnknown
{
public:
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

std::string BusName(const BusInfo& info)
{
    std::string name;
    for (const char16* c = info.name; *c != 0; ++c)
        name += static_cast<char>(*c);
    return name;
}

class SingleComponentEffectTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(mEffect->initialize(&mHost), kResultOk); }
    void TearDown() override
    {
        mEffect->terminate();
        mEffect->release();
    }

    EmptyHostContext mHost;
    TestEffect* mEffect = new TestEffect();
};

TEST_F(SingleComponentEffectTest, EveryEntryPointAnswersTheSameInterfacesEachWithOneReference)
{
    struct Answer
    {
        const char* mName;
        const TUID& mIid;
        bool mAnswered;
    };
    const Answer answers[] = {
        { "IMidiMapping", IMidiMapping::iid, true },
        { "INKS1Plugin", nks::INKS1Plugin::iid, true },
        { "INKSMetadataPlugin", nks::INKSMetadataPlugin::iid, true },
        { "IConnectionPoint", IConnectionPoint::iid, false },
        { "IComponent", IComponent::iid, true },
        { "IAudioProcessor", IAudioProcessor::iid, true },
        { "IProcessContextRequirements", IProcessContextRequirements::iid, true },
        { "IEditController", IEditController::iid, true },
        { "IEditController2", IEditController2::iid, true },
        { "IUnitInfo", IUnitInfo::iid, true },
        { "IPluginBase", IPluginBase::iid, true },
        { "FUnknown", FUnknown::iid, true },
        { "FObject", FObject::iid, true },
        { "IMessage (not offered)", IMessage::iid, false },
        { "IPluginFactory (not offered)", IPluginFactory::iid, false },
    };
    const std::vector<std::pair<const char*, FUnknown*>> entries = {
        { "IEditController", static_cast<IEditController*>(mEffect) },
        { "IComponent", static_cast<IComponent*>(mEffect) },
        { "IAudioProcessor", static_cast<IAudioProcessor*>(mEffect) },
        { "IProcessContextRequirements", static_cast<IProcessContextRequirements*>(mEffect) },
        { "IMidiMapping", static_cast<IMidiMapping*>(mEffect) },
        { "INKS1Plugin", static_cast<nks::INKS1Plugin*>(mEffect) },
        { "IUnitInfo", static_cast<IUnitInfo*>(mEffect) },
    };
    for (const Answer& answer : answers)
    {
        void* first = nullptr;
        for (const auto& [entryName, entry] : entries)
        {
            void* result = reinterpret_cast<void*>(1);
            const tresult code = entry->queryInterface(answer.mIid, &result);
            const std::string where = std::string(answer.mName) + " from " + entryName;
            if (!answer.mAnswered)
            {
                EXPECT_EQ(code, kNoInterface) << where;
                EXPECT_EQ(result, nullptr) << where;
                continue;
            }
            ASSERT_EQ(code, kResultOk) << where;
            ASSERT_NE(result, nullptr) << where;
            if (first == nullptr)
                first = result;
            EXPECT_EQ(result, first) << where;
            EXPECT_EQ(mEffect->release(), 1u) << where; // exactly one reference was added
        }
    }
}

TEST_F(SingleComponentEffectTest, BusesAsDeclaredAndTheirErrors)
{
    EXPECT_EQ(mEffect->getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(mEffect->getBusCount(kAudio, kInput), 0);
    EXPECT_EQ(mEffect->getBusCount(kEvent, kInput), 1);
    EXPECT_EQ(mEffect->getBusCount(kEvent, kOutput), 0);

    BusInfo info {};
    ASSERT_EQ(mEffect->getBusInfo(kAudio, kOutput, 0, info), kResultTrue);
    EXPECT_EQ(BusName(info), "Stereo Out");
    EXPECT_EQ(info.channelCount, 2);
    EXPECT_EQ(info.mediaType, kAudio);
    EXPECT_EQ(info.direction, kOutput);
    ASSERT_EQ(mEffect->getBusInfo(kEvent, kInput, 0, info), kResultTrue);
    EXPECT_EQ(BusName(info), "Midi In");
    EXPECT_EQ(info.channelCount, 16);

    EXPECT_EQ(mEffect->getBusInfo(kAudio, kOutput, 1, info), kInvalidArgument);
    EXPECT_EQ(mEffect->getBusInfo(kAudio, kOutput, -1, info), kInvalidArgument);
    EXPECT_EQ(mEffect->getBusInfo(7, kOutput, 0, info), kInvalidArgument);
    EXPECT_EQ(mEffect->activateBus(kAudio, kOutput, 0, true), kResultTrue);
    EXPECT_EQ(mEffect->activateBus(kEvent, kOutput, 0, true), kInvalidArgument);

    SpeakerArrangement arrangement = 0;
    ASSERT_EQ(mEffect->getBusArrangement(kOutput, 0, arrangement), kResultTrue);
    EXPECT_EQ(arrangement, SpeakerArr::kStereo);
    EXPECT_EQ(mEffect->getBusArrangement(kInput, 0, arrangement), kInvalidArgument);

    SpeakerArrangement mono = SpeakerArr::kMono;
    EXPECT_EQ(mEffect->setBusArrangements(nullptr, 0, &mono, 1), kResultTrue);
    ASSERT_EQ(mEffect->getBusArrangement(kOutput, 0, arrangement), kResultTrue);
    EXPECT_EQ(arrangement, SpeakerArr::kMono);
    SpeakerArrangement two[2] = { SpeakerArr::kStereo, SpeakerArr::kStereo };
    EXPECT_EQ(mEffect->setBusArrangements(nullptr, 0, two, 2), kResultFalse); // one output bus only
    EXPECT_EQ(mEffect->setBusArrangements(nullptr, 0, nullptr, 1), kInvalidArgument);

    // terminate removes the buses; a new initialize declares them again.
    ASSERT_EQ(mEffect->terminate(), kResultOk);
    EXPECT_EQ(mEffect->getBusCount(kAudio, kOutput), 0);
    EXPECT_EQ(mEffect->getBusCount(kEvent, kInput), 0);
    ASSERT_EQ(mEffect->initialize(&mHost), kResultOk);
    EXPECT_EQ(mEffect->getBusCount(kAudio, kOutput), 1);
}

TEST_F(SingleComponentEffectTest, ProcessingAnswersOfTheBase)
{
    EXPECT_EQ(mEffect->canProcessSampleSize(kSample32), kResultTrue);
    EXPECT_EQ(mEffect->canProcessSampleSize(kSample64), kResultFalse);

    ProcessSetup setup { kRealtime, kSample64, 512, 48000.0 };
    EXPECT_EQ(mEffect->setupProcessing(setup), kResultFalse);
    setup.symbolicSampleSize = kSample32;
    EXPECT_EQ(mEffect->setupProcessing(setup), kResultOk);
    EXPECT_EQ(mEffect->GetProcessSetup().sampleRate, 48000.0);
    EXPECT_EQ(mEffect->GetProcessSetup().maxSamplesPerBlock, 512);

    TUID classId = {};
    EXPECT_EQ(mEffect->getControllerClassId(classId), kNotImplemented);
    EXPECT_EQ(mEffect->getTailSamples(), 0u);
    EXPECT_EQ(mEffect->getLatencySamples(), 0u);
    EXPECT_EQ(mEffect->getProcessContextRequirements(), 0u);
    mEffect->SetProcessContextRequirements(IProcessContextRequirements::kNeedTempo);
    EXPECT_EQ(mEffect->getProcessContextRequirements(), uint32(IProcessContextRequirements::kNeedTempo));

    // The neutral answers a controller overrides.
    ParamID id = 0;
    EXPECT_EQ(mEffect->getMidiControllerAssignment(0, 0, 1, id), kResultFalse);
    EXPECT_EQ(mEffect->vendorRequest(0x4E49000C, 4, nullptr), 0);
    EXPECT_EQ(mEffect->getMetadata(nullptr), kResultFalse);

    // The host context is taken once.
    EXPECT_EQ(mEffect->initialize(&mHost), kResultFalse);
}

TEST(InterfaceIdTest, IdsThatHostsQueryByAreTheirs)
{
    // These two are compared by hosts byte for byte (memory order); a placeholder would never match.
    const std::pair<const TUID&, const char*> ids[] = {
        { IPluginCompatibility::iid, "4AFD4B6A35D7C240A5C31414FB7D15E6" },
        { nks::INKSHost::iid, "66CE0222EF124867A29B88E1F6565E61" },
    };
    for (const auto& [id, expected] : ids)
    {
        char text[33] = {};
        FUID::fromTUID(id).toString(text);
        EXPECT_STREQ(text, expected);
    }
}

TEST(SingleComponentEffectLifetimeTest, LastReleaseSetsTheCountToMinus1000BeforeDeletion)
{
    int32 countAtDeletion = 0;
    auto* effect = new TestEffect(&countAtDeletion);
    IComponent* component = effect;
    EXPECT_EQ(component->addRef(), 2u);
    EXPECT_EQ(static_cast<IAudioProcessor*>(effect)->release(), 1u);
    EXPECT_EQ(component->release(), 0u);
    EXPECT_EQ(countAtDeletion, -1000);
}

} // namespace
} // namespace Halvorn::WrapperLib
