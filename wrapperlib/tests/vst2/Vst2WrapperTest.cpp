// The wrapper as a VST2 host drives it: identity, editor rule and attach path, parameters, the
// controller's edits, the chunk and the end.
#include "Vst2TestSupport.h"

#include "Log.h"
#include "Vst2ChunkFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace Halvorn::WrapperLib::Vst2::Testing
{
namespace
{

/** One instrument wrapped for one test; the effect is closed at the end. */
class Vst2WrapperTest : public ::testing::Test
{
protected:
    void SetUp() override { CLog::DestroyInstance(); }
    void TearDown() override
    {
        if (mEffect != nullptr)
            Dispatch(mEffect, effClose);
        if (mInstrument != nullptr)
            mInstrument->release();
        CLog::DestroyInstance();
    }

    /** Wraps a new instrument; `withCallback` false gives the wrapper no host callback at all. */
    AEffect* Wrap(bool withCallback = true, bool giveView = true)
    {
        mInstrument = new FakeInstrument();
        mInstrument->giveView = giveView;
        Wrapper* wrapper = Wrapper::CreateFor(withCallback ? &FakeHost::Callback : nullptr,
                                              static_cast<Vst::IComponent*>(mInstrument), TestIdentity(), 0x466E6D31);
        mEffect = wrapper != nullptr ? wrapper->GetEffect() : nullptr;
        return mEffect;
    }

    std::string Text(int opcode, int index)
    {
        char buffer[64] = {};
        Dispatch(mEffect, opcode, index, 0, buffer);
        return buffer;
    }

    FakeHost mHost;
    FakeInstrument* mInstrument = nullptr;
    AEffect* mEffect = nullptr;
};

TEST_F(Vst2WrapperTest, EffectRecordCarriesTheClassIdentity)
{
    ASSERT_NE(Wrap(), nullptr);
    EXPECT_EQ(mEffect->magic, kEffectMagic);
    EXPECT_EQ(mEffect->uniqueID, 0x466E6D31);
    EXPECT_EQ(mEffect->version, 1230);
    EXPECT_EQ(mEffect->numInputs, 0);
    EXPECT_EQ(mEffect->numOutputs, 2);
    const intptr_t wanted = effFlagsIsSynth | effFlagsCanReplacing | effFlagsProgramChunks;
    EXPECT_EQ(mEffect->flags & wanted, wanted);
    EXPECT_EQ(Dispatch(mEffect, effGetPlugCategory), kPlugCategSynth);
    EXPECT_EQ(Text(effGetEffectName, 0), "Test Synth");
    EXPECT_EQ(Text(effGetVendorString, 0), "Halvorn");
    EXPECT_EQ(Dispatch(mEffect, effGetVendorVersion), 1230);
    // The wrapped class knows it runs in a VST2 host by the host name it is given.
    EXPECT_EQ(mInstrument->hostName, "VST2 Wrapper");
    EXPECT_TRUE(mHost.productAsked);
    // Not one of our controllers: no NKS link, so no NKS capability and no vendor request taken.
    EXPECT_EQ(Dispatch(mEffect, effCanDo, 0, 0, const_cast<char*>("NKSCallbacks")), 0);
    EXPECT_EQ(Dispatch(mEffect, effCanDo, 0, 0, const_cast<char*>("receiveVstMidiEvent")), 1);
    EXPECT_EQ(Dispatch(mEffect, effVendorSpecific, 0x4E49000C, 4, nullptr), 0);
}

TEST_F(Vst2WrapperTest, EditorRuleProbesOnlyWhenTheHostOffersVendorCallbacks)
{
    const struct
    {
        const char* what;
        bool callback;
        intptr_t answer;
        bool viewGiven;
        int viewsCreated;
        bool hasEditor;
    } cases[] = {
        { "answer 1, view", true, 1, true, 1, true },     { "answer 1, no view", true, 1, false, 0, false },
        { "answer -1, view", true, -1, true, 1, true },   { "answer -1, no view", true, -1, false, 0, false },
        { "answer 0, view", true, 0, true, 0, true },     { "answer 0, no view", true, 0, false, 0, true },
        { "no callback, view", false, 0, true, 0, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        mHost.canDo = { { "NIMKPIVendorSpecificCallbacks", c.answer } };
        mHost.productAsked = false;
        ASSERT_NE(Wrap(c.callback, c.viewGiven), nullptr);
        EXPECT_EQ(mInstrument->view.created, c.viewsCreated);
        EXPECT_EQ(mInstrument->view.destroyed, c.viewsCreated); // the probe is never kept
        EXPECT_EQ((mEffect->flags & effFlagsHasEditor) != 0, c.hasEditor);
        // Asked for its product whatever came of the editor.
        EXPECT_EQ(mHost.productAsked, c.callback);
        Dispatch(mEffect, effClose);
        mEffect = nullptr;
        mInstrument->release();
        mInstrument = nullptr;
    }
}

TEST_F(Vst2WrapperTest, EditorIsAttachedToTheHostWindowAndResizedThroughTheHost)
{
    ASSERT_NE(Wrap(), nullptr);
    ERect* rect = nullptr;
    ASSERT_EQ(Dispatch(mEffect, effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right - rect->left, 640);
    EXPECT_EQ(rect->bottom - rect->top, 480);

    void* window = reinterpret_cast<void*>(uintptr_t { 0x3a00007 });
    ASSERT_EQ(Dispatch(mEffect, effEditOpen, 0, 0, window), 1);
    EXPECT_EQ(mInstrument->view.parent, window);
    EXPECT_EQ(mInstrument->view.platform, kPlatformTypeX11EmbedWindowID);
    EXPECT_EQ(Dispatch(mEffect, effEditOpen, 0, 0, window), 0) << "already open";

    EXPECT_EQ(Dispatch(mEffect, effEditIdle), 0);
    Dispatch(mEffect, effEditClose);
    EXPECT_EQ(mInstrument->view.removed, 1);
    EXPECT_EQ(mInstrument->view.destroyed, mInstrument->view.created);
    EXPECT_FALSE(mInstrument->view.frameSet);
}

TEST_F(Vst2WrapperTest, ViewResizeRequestGoesToTheHost)
{
    ASSERT_NE(Wrap(), nullptr);
    ERect* rect = nullptr;
    ASSERT_EQ(Dispatch(mEffect, effEditGetRect, 0, 0, &rect), 1);
    ASSERT_EQ(Dispatch(mEffect, effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t { 42 })), 1);
    IPlugFrame* frame = mInstrument->view.frame;
    ASSERT_NE(frame, nullptr);
    // A view that is not the open one is refused.
    FakeView::Record otherRecord;
    auto* other = new FakeView(otherRecord);
    ViewRect size(0, 0, 800, 600);
    EXPECT_NE(frame->resizeView(other, &size), kResultOk);
    other->release();
    EXPECT_TRUE(mHost.CallsOf(audioMasterSizeWindow).empty());

    // The open view's request: the host sizes its window, then the view takes the size.
    EXPECT_EQ(frame->resizeView(mInstrument->view.latest, &size), kResultOk);
    const auto sized = mHost.CallsOf(audioMasterSizeWindow);
    ASSERT_EQ(sized.size(), 1u);
    EXPECT_EQ(sized[0].index, 800);
    EXPECT_EQ(sized[0].value, 600);
    EXPECT_EQ(mInstrument->view.lastSize.getWidth(), 800);
    Dispatch(mEffect, effEditClose);
}

TEST_F(Vst2WrapperTest, ParametersButReadOnlyAndProgramChangeOnesAreExportedInOrder)
{
    ASSERT_NE(Wrap(), nullptr);
    const std::vector<std::string> names = { "Cutoff", "Transpose", "Distance",   "Wheel",
                                             "Bend",   "Pressure",  "Other wheel" };
    ASSERT_EQ(mEffect->numParams, static_cast<int32_t>(names.size()));
    for (int i = 0; i < mEffect->numParams; ++i)
        EXPECT_EQ(Text(effGetParamName, i), names[static_cast<size_t>(i)]);
    // Labels: the unit cut to 8 characters; no "semi" outside our controllers' NKS link.
    EXPECT_EQ(Text(effGetParamLabel, 0), "Hz");
    EXPECT_EQ(Text(effGetParamLabel, 1), "SEMITONE");
    EXPECT_EQ(Text(effGetParamLabel, 2), "Kilometr");
    EXPECT_EQ(Text(effGetParamLabel, 3), "");
    EXPECT_EQ(Dispatch(mEffect, effCanBeAutomated, 0), 1);
    EXPECT_EQ(Dispatch(mEffect, effCanBeAutomated, 2), 0);
    // Out-of-range indices answer nothing and write nothing.
    char untouched[8] = "keep";
    EXPECT_EQ(Dispatch(mEffect, effGetParamName, 7, 0, untouched), 0);
    EXPECT_EQ(Dispatch(mEffect, effGetParamName, -1, 0, untouched), 0);
    EXPECT_STREQ(untouched, "keep");
    EXPECT_EQ(mEffect->getParameter(mEffect, 99), 0.0f);
    mEffect->setParameter(mEffect, 99, 0.5f);
}

TEST_F(Vst2WrapperTest, HostValuesReachTheControllerAndTheNextBlock)
{
    ASSERT_NE(Wrap(), nullptr);
    Dispatch(mEffect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    Dispatch(mEffect, effSetBlockSize, 0, 64);
    Dispatch(mEffect, effMainsChanged, 0, 1);
    EXPECT_TRUE(mInstrument->active);
    EXPECT_TRUE(mInstrument->processing);
    EXPECT_EQ(mInstrument->lastSetup.sampleRate, 48000.0);
    EXPECT_EQ(mInstrument->lastSetup.maxSamplesPerBlock, 64);
    EXPECT_EQ(mInstrument->lastSetup.symbolicSampleSize, Vst::kSample32);

    // From a thread that is not the audio thread, as a host's editor or automation does.
    std::thread([this] { mEffect->setParameter(mEffect, 0, 0.25f); }).join();
    EXPECT_FLOAT_EQ(mInstrument->getParamNormalized(kCutoff), 0.25f);
    EXPECT_FLOAT_EQ(mEffect->getParameter(mEffect, 0), 0.25f);
    EXPECT_EQ(mEffect->setParameter == nullptr, false);
    mEffect->setParameter(mEffect, 0, 1.5f); // out of range: ignored
    EXPECT_FLOAT_EQ(mEffect->getParameter(mEffect, 0), 0.25f);

    std::vector<float> left(64), right(64);
    float* outputs[] = { left.data(), right.data() };
    mEffect->processReplacing(mEffect, nullptr, outputs, 64);
    ASSERT_EQ(mInstrument->blocks.size(), 1u);
    using Change = std::tuple<Vst::ParamID, int32, double>;
    EXPECT_EQ(mInstrument->blocks[0].changes, (std::vector<Change> { { kCutoff, 0, 0.25 } }));
    mEffect->processReplacing(mEffect, nullptr, outputs, 64);
    EXPECT_TRUE(mInstrument->blocks[1].changes.empty()) << "a change is given once";

    // The display text comes from the controller.
    EXPECT_FALSE(Text(effGetParamDisplay, 0).empty());
    EXPECT_EQ(Dispatch(mEffect, effString2Parameter, 0, 0, const_cast<char*>("0.75")), 1);
    EXPECT_FLOAT_EQ(mEffect->getParameter(mEffect, 0), 0.75f);

    Dispatch(mEffect, effMainsChanged, 0, 0);
    EXPECT_FALSE(mInstrument->processing);
    EXPECT_FALSE(mInstrument->active);
}

TEST_F(Vst2WrapperTest, AudioThreadValuesReachTheControllerThroughTheFeeder)
{
    ASSERT_NE(Wrap(), nullptr);
    Dispatch(mEffect, effSetBlockSize, 0, 32);
    Dispatch(mEffect, effMainsChanged, 0, 1);
    std::vector<float> left(32), right(32);
    float* outputs[] = { left.data(), right.data() };
    mEffect->processReplacing(mEffect, nullptr, outputs, 32); // this thread is now the audio thread
    mInstrument->controllerChanges.clear();

    mEffect->setParameter(mEffect, 2, 0.6f);
    EXPECT_FLOAT_EQ(mEffect->getParameter(mEffect, 2), 0.6f) << "the host reads back its value at once";
    mEffect->processReplacing(mEffect, nullptr, outputs, 32);
    using Change = std::tuple<Vst::ParamID, int32, double>;
    EXPECT_EQ(mInstrument->blocks.back().changes, (std::vector<Change> { { kDistance, 0, 0.6f } }));
    // Any host request brings the controller up to date first.
    Dispatch(mEffect, effEditIdle);
    ASSERT_EQ(mInstrument->controllerChanges.size(), 1u);
    EXPECT_EQ(mInstrument->controllerChanges[0].first, kDistance);
    EXPECT_FLOAT_EQ(static_cast<float>(mInstrument->controllerChanges[0].second), 0.6f);
}

TEST_F(Vst2WrapperTest, ControllerEditsBecomeHostAutomationWithTheVst2Index)
{
    ASSERT_NE(Wrap(), nullptr);
    mInstrument->EditFromEditor(kDistance, 0.4);
    mInstrument->EditFromEditor(kMeter, 0.9); // not exported: the host hears nothing of it
    const auto begins = mHost.CallsOf(audioMasterBeginEdit);
    const auto automates = mHost.CallsOf(audioMasterAutomate);
    const auto ends = mHost.CallsOf(audioMasterEndEdit);
    ASSERT_EQ(begins.size(), 1u);
    ASSERT_EQ(automates.size(), 1u);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(begins[0].index, 2);
    EXPECT_EQ(automates[0].index, 2);
    EXPECT_FLOAT_EQ(automates[0].opt, 0.4f);
    EXPECT_EQ(ends[0].index, 2);

    // The processor hears the edit with the next block, as in a VST3 host.
    Dispatch(mEffect, effMainsChanged, 0, 1);
    std::vector<float> left(16), right(16);
    float* outputs[] = { left.data(), right.data() };
    mEffect->processReplacing(mEffect, nullptr, outputs, 16);
    using Change = std::tuple<Vst::ParamID, int32, double>;
    EXPECT_EQ(mInstrument->blocks.back().changes, (std::vector<Change> { { kMeter, 0, 0.9 }, { kDistance, 0, 0.4 } }));
}

TEST_F(Vst2WrapperTest, ChunkHoldsBothStatesAndDamagedChunksChangeNothing)
{
    ASSERT_NE(Wrap(), nullptr);
    std::thread([this] { mEffect->setParameter(mEffect, 0, 0.125f); }).join();
    void* data = nullptr;
    const intptr_t size = Dispatch(mEffect, effGetChunk, 0, 0, &data);
    ASSERT_GT(size, 16);
    const std::string chunk(static_cast<const char*>(data), static_cast<size_t>(size));
    const auto states = SplitChunk(chunk.data(), chunk.size());
    ASSERT_TRUE(states);
    EXPECT_EQ(chunk.size(), 16 + states->component.size() + states->controller.size());
    // One object: its component and controller states are the same text.
    EXPECT_EQ(states->component, states->controller);
    EXPECT_NE(states->component.find("1=0.125"), std::string_view::npos);

    std::thread([this] { mEffect->setParameter(mEffect, 0, 0.9f); }).join();
    for (size_t cut : { size_t { 0 }, size_t { 8 }, size_t { 15 }, chunk.size() - 1 })
    {
        std::string damaged = chunk.substr(0, cut);
        EXPECT_EQ(Dispatch(mEffect, effSetChunk, 0, static_cast<intptr_t>(damaged.size()), damaged.data()), 0) << cut;
    }
    EXPECT_EQ(mInstrument->setStateCalls, 0);
    EXPECT_FLOAT_EQ(mEffect->getParameter(mEffect, 0), 0.9f);

    std::string copy = chunk;
    EXPECT_EQ(Dispatch(mEffect, effSetChunk, 0, static_cast<intptr_t>(copy.size()), copy.data()), 1);
    EXPECT_EQ(mInstrument->setStateCalls, 1) << "one object reads the state once";
    EXPECT_FLOAT_EQ(mEffect->getParameter(mEffect, 0), 0.125f);
    // The value set before the state is older than it: the processor never gets it afterwards.
    Dispatch(mEffect, effMainsChanged, 0, 1);
    std::vector<float> left(16), right(16);
    float* outputs[] = { left.data(), right.data() };
    mEffect->processReplacing(mEffect, nullptr, outputs, 16);
    EXPECT_TRUE(mInstrument->blocks.back().changes.empty());
}

TEST_F(Vst2WrapperTest, CloseEndsProcessingAndCutsTheHostContext)
{
    ASSERT_NE(Wrap(), nullptr);
    Dispatch(mEffect, effMainsChanged, 0, 1);
    mInstrument->addRef(); // keep it to look at after the wrapper went
    Dispatch(mEffect, effClose);
    mEffect = nullptr;
    EXPECT_FALSE(mInstrument->processing);
    EXPECT_FALSE(mInstrument->active);
    // The wrapper released the handler: an edit after the end reaches no host.
    EXPECT_EQ(mInstrument->getComponentHandler(), nullptr);
    mInstrument->release();
}

TEST(Vst2Entry, HostWithoutVersionOrCallbackGetsNoEffect)
{
    const TUID none = {};
    EXPECT_EQ(CreateVst2Effect(nullptr, nullptr, none, 0), nullptr);
    auto silent = [](void*, int32_t, int32_t, intptr_t, void*, float) -> intptr_t { return 0; };
    EXPECT_EQ(CreateVst2Effect(silent, nullptr, none, 0), nullptr);
}

} // namespace
} // namespace Halvorn::WrapperLib::Vst2::Testing
