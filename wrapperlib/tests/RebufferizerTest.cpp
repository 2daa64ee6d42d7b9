#include "CaptureStdout.h"
#include "DescriptionTestSupport.h"
#include "RebufferizerTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace Halvorn::WrapperLib
{
namespace
{

using namespace Testing;

class RebufferizerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CLog::DestroyInstance();
        mLog = std::make_unique<LineRecorder>(std::initializer_list<const char*> { "midi" });
    }
    void TearDown() override
    {
        mLog.reset();
        CLog::DestroyInstance();
    }

    std::unique_ptr<LineRecorder> mLog;
    Rebufferizer mRebufferizer;
    ScriptedEngine mEngine;
    HostSide mHost;
};

TEST_F(RebufferizerTest, OutputLagsOneEngineBlockForAnyHostBlockLength)
{
    for (uint32_t hostSize : { 1u, 31u, 32u, 33u, 100u, 257u, 4096u })
    {
        SCOPED_TRACE(hostSize);
        Rebufferizer rebufferizer;
        ScriptedEngine engine;
        HostSide host;
        ConfigureLikeTheHandler(rebufferizer, MakeInfo());
        constexpr uint64_t kFrames = 4096 * 2 + 100;
        while (host.mStreamAt < kFrames)
            ASSERT_TRUE(host.Render(rebufferizer, hostSize, engine));

        // Engine block n took the input samples 32n..32n+31 and ran on exactly one engine block.
        ASSERT_EQ(engine.mSeen.size(), host.mStreamAt / kBlock);
        for (size_t n = 0; n < engine.mSeen.size(); ++n)
        {
            ASSERT_EQ(engine.mSeen[n].mFirstInput, StreamInput(0, n * kBlock)) << "block " << n;
            ASSERT_EQ(engine.mSeen[n].mNumFrames, kBlock);
        }
        // Silence until the first engine block is complete, then the engine's stream 32 samples later.
        for (uint64_t k = 0; k < host.mStreamAt; ++k)
        {
            for (uint32_t c = 0; c < 2; ++c)
                ASSERT_EQ(host.mRendered[c][k], k < kBlock ? 0.0f : EngineOutput(c, k - kBlock)) << "sample " << k;
            ASSERT_EQ(host.mRenderedFeedback[k], k < kBlock ? 0.0f : -EngineOutput(0, k - kBlock)) << "sample " << k;
        }
        EXPECT_EQ(rebufferizer.GetFill(), host.mStreamAt % kBlock);
    }
}

TEST_F(RebufferizerTest, HundredSampleHostBlocksRunThreeEngineBlocksAndLeaveAFillOfFour)
{
    ConfigureLikeTheHandler(mRebufferizer, MakeInfo());
    ASSERT_TRUE(mHost.Render(mRebufferizer, 100, mEngine));
    EXPECT_EQ(mEngine.mSeen.size(), 3u);
    EXPECT_EQ(mRebufferizer.GetFill(), 4u);
    ASSERT_TRUE(mHost.Render(mRebufferizer, 100, mEngine));
    EXPECT_EQ(mEngine.mSeen.size(), 6u);
    EXPECT_EQ(mRebufferizer.GetFill(), 8u);
}

TEST_F(RebufferizerTest, OnlyADeclaredFixedSizeThatIsAMultipleOfTheBlockRemovesTheLag)
{
    struct Case
    {
        bool mDeclared;
        uint32_t mFixed;
        uint32_t mHostSize;
        uint64_t mLag;
    };
    for (const Case& c : { Case { true, 128, 128, 0 }, Case { false, 128, 128, kBlock },
                           Case { true, 100, 100, kBlock }, Case { true, 256, 128, kBlock } })
    {
        SCOPED_TRACE(testing::Message() << c.mDeclared << " " << c.mFixed << " " << c.mHostSize);
        Rebufferizer rebufferizer;
        ScriptedEngine engine;
        engine.mEmitMidi = { { 0x90, 60, 0, 0, 7, 3 } };
        engine.mEmitParams = { { 9, 3, 0.5f } };
        HostSide host;
        ConfigureLikeTheHandler(rebufferizer, MakeInfo());
        rebufferizer.SetFixedHostSize(c.mFixed, c.mDeclared);
        for (int i = 0; i < 10; ++i)
        {
            const size_t before = engine.mSeen.size();
            ASSERT_TRUE(host.Render(rebufferizer, c.mHostSize, engine));
            if (c.mHostSize == 128)
            {
                ASSERT_EQ(engine.mSeen.size() - before, 4u); // four engine blocks per host block
            }
        }
        for (uint64_t k = 0; k < host.mStreamAt; ++k)
            ASSERT_EQ(host.mRendered[0][k], k < c.mLag ? 0.0f : EngineOutput(0, k - c.mLag)) << "sample " << k;
        // The engine's events of block n come back at their offsets in the same stream, lag included.
        ASSERT_FALSE(host.mMidiBack.empty());
        for (size_t i = 0; i < host.mMidiBack.size(); ++i)
        {
            ASSERT_EQ(host.mMidiBack[i].mAt, i * kBlock + 7 + c.mLag);
            ASSERT_EQ(host.mParamsBack[i].mAt, i * kBlock + 3 + c.mLag);
        }
    }
}

TEST_F(RebufferizerTest, AHostBlockArrivingWithAFillIsCutAtTheEngineBlockEdges)
{
    ConfigureLikeTheHandler(mRebufferizer, MakeInfo());
    ASSERT_TRUE(mHost.Render(mRebufferizer, 28, mEngine));
    ASSERT_EQ(mRebufferizer.GetFill(), 28u);
    ASSERT_TRUE(mEngine.mSeen.empty());

    // Host offset -> (engine block of this call, offset in it); 120 lies beyond the host block.
    struct Event
    {
        int32_t mHostOffset;
        size_t mBlock;
        int32_t mOffset;
    };
    const std::vector<Event> events = { { 2, 0, 30 },  { 3, 0, 31 }, { 4, 1, 0 },   { 36, 2, 0 },
                                        { 67, 2, 31 }, { 68, 3, 0 }, { 99, 3, 31 }, { 120, 3, 31 } };
    mHost.mRecord.midiIn.count = 0;
    for (size_t i = 0; i < events.size(); ++i)
        mHost.mRecord.midiIn.packets[mHost.mRecord.midiIn.count++] = { 0x90, static_cast<uint8_t>(i), 1,
                                                                       0,    events[i].mHostOffset,   3 };
    ASSERT_TRUE(mHost.Render(mRebufferizer, 100, mEngine));

    // Pieces start at host offsets 0, 4, 36 and 68: the first completes the engine block begun by the 28 samples.
    ASSERT_EQ(mEngine.mSeen.size(), 4u);
    EXPECT_EQ(mEngine.mSeen[0].mFirstInput, StreamInput(0, 0));
    EXPECT_EQ(mEngine.mSeen[1].mFirstInput, StreamInput(0, 28 + 4));
    EXPECT_EQ(mEngine.mSeen[2].mFirstInput, StreamInput(0, 28 + 36));
    EXPECT_EQ(mEngine.mSeen[3].mFirstInput, StreamInput(0, 28 + 68));
    EXPECT_EQ(mRebufferizer.GetFill(), 0u);
    std::vector<std::vector<std::pair<int, int32_t>>> expected(4);
    for (size_t i = 0; i < events.size(); ++i)
        expected[events[i].mBlock].push_back({ static_cast<int>(i), events[i].mOffset });
    for (size_t b = 0; b < 4; ++b)
    {
        std::vector<std::pair<int, int32_t>> seen;
        for (const MIDIPacket& event : mEngine.mSeen[b].mMidi)
            seen.push_back({ event.data1, event.sampleOffset });
        EXPECT_EQ(seen, expected[b]) << "engine block " << b;
    }
}

TEST_F(RebufferizerTest, PositionJumpIsMarkedInTheBlockThatCompletesTheFirstPiece)
{
    // 48 kHz at 120 bpm: 1/24000 quarter note per sample. The first host block leaves a fill of 4
    // and an engine block that started at host offset 96.
    constexpr double q = 1.0 / 24000.0;
    struct Case
    {
        bool mPlaying;
        float mSecondPosition;
        int32_t mJumpFrame;
        float mJumpPosition;
        float mPosition;
    };
    const float start = static_cast<float>(96 * q);
    for (const Case& c : { Case { true, static_cast<float>(100 * q), 0, start, start },
                           Case { true, 10.0f, 4, 10.0f, start }, Case { false, 10.0f, 0, 0.0f, 0.0f } })
    {
        SCOPED_TRACE(testing::Message() << c.mPlaying << " " << c.mSecondPosition);
        Rebufferizer rebufferizer;
        ScriptedEngine engine;
        HostSide host;
        ConfigureLikeTheHandler(rebufferizer, MakeInfo());
        host.mRecord.transport = { 0, 48000.0f, 120.0f, static_cast<uint8_t>(c.mPlaying ? 1 : 0) };
        host.mRecord.legacyTransport = host.mRecord.transport;
        host.mRecord.positionQuarterNotes = 0.0f;
        ASSERT_TRUE(host.Render(rebufferizer, 100, engine));
        host.mRecord.positionQuarterNotes = c.mSecondPosition;
        ASSERT_TRUE(host.Render(rebufferizer, 100, engine));

        ASSERT_EQ(engine.mSeen.size(), 6u);
        const SeenBlock& completed = engine.mSeen[3];
        EXPECT_EQ(completed.mJumpFrame, c.mJumpFrame);
        EXPECT_FLOAT_EQ(completed.mJumpPosition, c.mJumpPosition);
        EXPECT_FLOAT_EQ(completed.mPosition, c.mPosition);
        // The next block starts at host offset 28 of the second host block, with no mark.
        EXPECT_EQ(engine.mSeen[4].mJumpFrame, 0);
        EXPECT_FLOAT_EQ(engine.mSeen[4].mPosition, c.mPlaying ? static_cast<float>(c.mSecondPosition + 28 * q) : 0.0f);
        EXPECT_FLOAT_EQ(engine.mSeen[4].mJumpPosition, engine.mSeen[4].mPosition);
    }
}

TEST_F(RebufferizerTest, InterfaceVersionDecidesTransportAuxChannelsAndPosition)
{
    struct Case
    {
        int32_t mVersion;
        int32_t mConfiguredAux;
        uint32_t mHostAux;
        uint32_t mSeenAux;
        float mTempo;
        float mPosition;
    };
    // The host's legacy transport says 90 bpm, its version-3 transport 150 bpm at position 8.
    for (const Case& c :
         { Case { 2, 2, 2, 0, 90.0f, 0.0f }, Case { 3, 2, 2, 0, 150.0f, 8.0f }, Case { 4, 2, 1, 1, 150.0f, 8.0f },
           Case { 5, 1, 2, 1, 150.0f, 8.0f }, Case { 6, 0, 2, 0, 150.0f, 8.0f } })
    {
        SCOPED_TRACE(c.mVersion);
        Rebufferizer rebufferizer;
        ScriptedEngine engine;
        HostSide host;
        ConfigureLikeTheHandler(rebufferizer, MakeInfo(c.mVersion, c.mConfiguredAux));
        host.mRecord.legacyTransport = { 0, 44100.0f, 90.0f, 1 };
        host.mRecord.transport = { 0, 44100.0f, 150.0f, 1 };
        host.mRecord.positionQuarterNotes = 8.0f;
        host.mRecord.numAux = c.mHostAux;
        ASSERT_TRUE(host.Render(rebufferizer, 32, engine));
        ASSERT_EQ(engine.mSeen.size(), 1u);
        const SeenBlock& block = engine.mSeen[0];
        EXPECT_EQ(block.mNumAux, c.mSeenAux);
        if (c.mSeenAux > 0)
        {
            EXPECT_EQ(block.mFirstAux, -StreamInput(0, 0));
        }
        EXPECT_EQ(block.mLegacy.tempo, c.mTempo);
        EXPECT_EQ(block.mLegacy.playing, 1);
        if (c.mVersion >= 3)
        {
            EXPECT_EQ(block.mTransport.tempo, c.mTempo);
            EXPECT_FLOAT_EQ(block.mPosition, c.mPosition);
        }
    }
}

TEST_F(RebufferizerTest, EngineOutputEventsComeBackOneEngineBlockLaterAtTheirOffsets)
{
    for (uint32_t hostSize : { 1u, 20u, 100u, 4096u })
    {
        SCOPED_TRACE(hostSize);
        Rebufferizer rebufferizer;
        ScriptedEngine engine;
        engine.mTagWithBlockIndex = true;
        engine.mEmitMidi = { { 0x90, 60, 0, 0, 10, 3 }, { 0x80, 61, 0, 0, 31, 3 } };
        engine.mEmitParams = { { 7, 0, 0.0f }, { 8, 5, 0.0f } };
        HostSide host;
        ConfigureLikeTheHandler(rebufferizer, MakeInfo());
        while (host.mStreamAt < 4096 * 2)
            ASSERT_TRUE(host.Render(rebufferizer, hostSize, engine));

        std::vector<StreamEvent> midi;
        std::vector<StreamEvent> params;
        for (uint64_t n = 0; (n + 2) * kBlock <= host.mStreamAt; ++n)
        {
            const float tag = static_cast<float>(static_cast<uint8_t>(n));
            midi.push_back({ n * kBlock + 10 + kBlock, 60, tag });
            midi.push_back({ n * kBlock + 31 + kBlock, 61, tag });
            params.push_back({ n * kBlock + kBlock, 7, static_cast<float>(n) });
            params.push_back({ n * kBlock + 5 + kBlock, 8, static_cast<float>(n) });
        }
        // Events of the last engine block may still wait for their samples.
        ASSERT_GE(host.mMidiBack.size(), midi.size());
        ASSERT_GE(host.mParamsBack.size(), params.size());
        host.mMidiBack.resize(midi.size());
        host.mParamsBack.resize(params.size());
        EXPECT_EQ(host.mMidiBack, midi);
        EXPECT_EQ(host.mParamsBack, params);
    }
}

TEST_F(RebufferizerTest, MoreSlotMidiOutputsThanTheRecordHasAreCappedWithAnError)
{
    mRebufferizer.Configure(MakeInfo(6, 2, 5), 0);
    EXPECT_EQ(mLog->Messages("midi", "error"),
              std::vector<std::string> {
                  "The engine requires 5 slot midi outputs, but ProcessDataWithBuffers supports a maximum of 4" });
    EXPECT_EQ(mRebufferizer.GetEngineBlockRecord().numSlotMidiOut, 4u);
    EXPECT_EQ(mRebufferizer.GetCarryRecord().numSlotMidiOut, 4u);

    // Four or fewer: no error, and the lists start empty.
    CLog::DestroyInstance();
    mLog = std::make_unique<LineRecorder>(std::initializer_list<const char*> { "midi" });
    Rebufferizer other;
    other.GetCarryRecord().SlotMidiOut(1).count = 3;
    other.Configure(MakeInfo(6, 2, 2), 0);
    EXPECT_TRUE(mLog->Messages("midi", "error").empty());
    EXPECT_EQ(other.GetCarryRecord().numSlotMidiOut, 2u);
    EXPECT_EQ(other.GetCarryRecord().SlotMidiOut(1).count, 0u);
}

TEST_F(RebufferizerTest, SlotMidiOutputsComeBackLaterAndAnUnknownSlotIsSkippedWithAnError)
{
    // A version-5 engine keeps its configured single slot output whatever the host offers.
    ConfigureLikeTheHandler(mRebufferizer, MakeInfo(5, 2, 1));
    mEngine.mEmitSlotMidi = { { 0x90, 62, 0, 0, 12, 3 } };
    mEngine.mEmitSlot = 0;
    mEngine.mTagWithBlockIndex = true;
    mHost.mRecord.numSlotMidiOut = 2;
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(mHost.Render(mRebufferizer, 32, mEngine));

    const std::vector<StreamEvent> expected = { { 12 + kBlock, 0, 0.0f },
                                                { 12 + 2 * kBlock, 0, 1.0f },
                                                { 12 + 3 * kBlock, 0, 2.0f } };
    EXPECT_EQ(mHost.mSlotMidiBack, expected);
    // Nothing is logged from the processing thread; the message thread reports it once.
    EXPECT_TRUE(mLog->Messages("midi", "error").empty());
    EXPECT_GT(mRebufferizer.ReportSizeErrors(), 0u);
    EXPECT_EQ(mLog->Messages("midi", "error"),
              std::vector<std::string> { "Trying to access a midi output buffer for an unknown slot" });
    EXPECT_EQ(mRebufferizer.ReportSizeErrors(), 0u);
}

TEST_F(RebufferizerTest, ListsAreCappedAndTheExcessIsDropped)
{
    ConfigureLikeTheHandler(mRebufferizer, MakeInfo());

    // 1,030 MIDI events for one engine block: the first 1,024 reach it.
    mHost.mRecord.midiIn.count = 0;
    for (int32_t i = 0; i < 1030; ++i)
        mHost.mRecord.midiIn.packets[mHost.mRecord.midiIn.count++] = { 0x90,   static_cast<uint8_t>(i % 128),
                                                                       1,      0,
                                                                       i % 32, 3 };
    ASSERT_TRUE(mHost.Render(mRebufferizer, 32, mEngine));
    ASSERT_EQ(mEngine.mSeen.size(), 1u);
    EXPECT_EQ(mEngine.mSeen[0].mMidi.size(), 1024u);
    mHost.mRecord.midiIn.count = 0;

    // Two short host blocks of 10,000 changes at offset 0 each fill one engine block: 16,384 reach it,
    // the later ones dropped.
    mEngine.mSeen.clear();
    ASSERT_TRUE(mHost.Render(mRebufferizer, 16, mEngine)); // leaves a fill of 16
    mHost.mRecord.paramsIn.count = 0;
    for (int32_t id = 0; id < 10000; ++id)
        mHost.mRecord.paramsIn.packets[mHost.mRecord.paramsIn.count++] = { id, 0, 0.5f };
    ASSERT_TRUE(mHost.Render(mRebufferizer, 8, mEngine));
    ASSERT_TRUE(mHost.Render(mRebufferizer, 8, mEngine));
    ASSERT_EQ(mEngine.mSeen.size(), 1u);
    ASSERT_EQ(mEngine.mSeen[0].mParams.size(), 16384u);
    EXPECT_EQ(mEngine.mSeen[0].mParams[9999].id, 9999);
    EXPECT_EQ(mEngine.mSeen[0].mParams[10000].id, 0);
    EXPECT_EQ(mEngine.mSeen[0].mParams.back().id, 6383);
    EXPECT_EQ(mEngine.mSeen[0].mParams.back().sampleOffset, 24);
    mHost.mRecord.paramsIn.count = 0;

    // Engine output for the host lists: at most 4,096 changes and 1,024 MIDI events per host block.
    Rebufferizer rebufferizer;
    ScriptedEngine engine;
    HostSide host;
    ConfigureLikeTheHandler(rebufferizer, MakeInfo());
    engine.mEmitParams.assign(3000, { 1, 0, 0.25f });
    engine.mEmitMidi.assign(600, { 0x90, 60, 1, 0, 0, 3 });
    ASSERT_TRUE(host.Render(rebufferizer, 32, engine)); // fills the carry record
    ASSERT_TRUE(host.Render(rebufferizer, 128, engine));
    EXPECT_EQ(host.mRecord.paramsOut.count, 4096u);
    EXPECT_EQ(host.mRecord.midiOut.count, 1024u);
}

TEST_F(RebufferizerTest, SizeErrorsAreCountedAndReportedLaterWithTheirTexts)
{
    struct Case
    {
        int32_t mInputs;
        uint32_t mOutputs;
        uint32_t mFeedback;
        const char* mText;
    };
    for (const Case& c : { Case { 3, 2, 1, "Data input (3) bigger than rebufferizer init (2)\n" },
                           Case { 2, 3, 1, "Data output (3) bigger than rebufferizer init (2)\n" },
                           Case { 2, 2, 2, "Data feedback (2) not equal to rebufferizer init (1)\n" },
                           Case { 2, 2, 0, "Data feedback (0) not equal to rebufferizer init (1)\n" } })
    {
        SCOPED_TRACE(c.mText);
        Rebufferizer rebufferizer;
        ScriptedEngine engine;
        HostSide host;
        ConfigureLikeTheHandler(rebufferizer, MakeInfo());
        ASSERT_TRUE(host.Render(rebufferizer, 20, engine));

        std::vector<float> spare(4096);
        float* three[3] = { host.mIn[0].data(), host.mIn[1].data(), spare.data() };
        float* threeOut[3] = { host.mOut[0].data(), host.mOut[1].data(), spare.data() };
        float* twoFeedback[2] = { host.mFeedback.data(), spare.data() };
        host.mRecord.inputs = three;
        host.mRecord.numInputs = c.mInputs;
        host.mRecord.outputs = threeOut;
        host.mRecord.numOutputs = c.mOutputs;
        host.mRecord.feedback = twoFeedback;
        host.mRecord.numFeedback = c.mFeedback;
        {
            Halvorn::Testing::CaptureStdout capture; // nothing is written while processing
            EXPECT_FALSE(host.Render(rebufferizer, 100, engine));
            EXPECT_FALSE(host.Render(rebufferizer, 100, engine));
            EXPECT_EQ(capture.Text(), "");
        }
        EXPECT_TRUE(engine.mSeen.empty());
        EXPECT_EQ(rebufferizer.GetFill(), 20u); // nothing processed

        Halvorn::Testing::CaptureStdout capture;
        EXPECT_EQ(rebufferizer.ReportSizeErrors(), 2u);
        EXPECT_EQ(rebufferizer.ReportSizeErrors(), 0u);
        EXPECT_EQ(capture.Text(), c.mText);
    }
}

TEST_F(RebufferizerTest, SizeErrorsCountedWhileAnotherThreadReportsAreEachReportedOnce)
{
    ConfigureLikeTheHandler(mRebufferizer, MakeInfo());
    mHost.mRecord.numInputs = 3;
    mHost.mRecord.numFrames = 32;
    constexpr uint32_t kBlocks = 2000;
    std::atomic<bool> done { false };
    std::thread audio(
        [&]
        {
            for (uint32_t i = 0; i < kBlocks; ++i)
                mRebufferizer.Process(mHost.mRecord, nullptr, nullptr, &mEngine, &ScriptedEngine::Run);
            done = true;
        });
    Halvorn::Testing::CaptureStdout capture;
    uint32_t reported = 0;
    while (!done)
        reported += mRebufferizer.ReportSizeErrors();
    audio.join();
    reported += mRebufferizer.ReportSizeErrors();
    EXPECT_EQ(reported, kBlocks);
    EXPECT_TRUE(mEngine.mSeen.empty());
}

} // namespace
} // namespace Halvorn::WrapperLib
