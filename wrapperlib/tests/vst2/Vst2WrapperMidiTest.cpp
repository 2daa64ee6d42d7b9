// The host's MIDI and transport as the wrapped processor and controller receive them.
#include "Vst2TestSupport.h"

#include "Log.h"

#include <gtest/gtest.h>

namespace Halvorn::WrapperLib::Vst2::Testing
{
namespace
{

using Change = std::tuple<Vst::ParamID, int32, double>;

class Vst2WrapperMidiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CLog::DestroyInstance();
        mInstrument = new FakeInstrument();
        Wrapper* wrapper =
            Wrapper::CreateFor(&FakeHost::Callback, static_cast<Vst::IComponent*>(mInstrument), TestIdentity(), 1);
        ASSERT_NE(wrapper, nullptr);
        mEffect = wrapper->GetEffect();
        Dispatch(mEffect, effSetSampleRate, 0, 0, nullptr, 44100.0f);
        Dispatch(mEffect, effSetBlockSize, 0, kBlock);
        Dispatch(mEffect, effMainsChanged, 0, 1);
    }
    void TearDown() override
    {
        Dispatch(mEffect, effClose);
        mInstrument->release();
        CLog::DestroyInstance();
    }

    /** Sends `events`, renders `frames` and answers the left channel. */
    std::vector<float> Play(std::vector<VstMidiEvent> events, int32_t frames = kBlock)
    {
        if (!events.empty())
            SendEvents(mEffect, events);
        std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
        float* outputs[] = { left.data(), right.data() };
        mEffect->processReplacing(mEffect, nullptr, outputs, frames);
        return left;
    }

    static constexpr int32_t kBlock = 32;
    FakeHost mHost;
    FakeInstrument* mInstrument = nullptr;
    AEffect* mEffect = nullptr;
};

TEST_F(Vst2WrapperMidiTest, NotesAndPolyPressureBecomeEventsAtTheirOffsets)
{
    const std::vector<float> out = Play({ Midi(3, 0x91, 60, 100), Midi(10, 0x91, 60, 0), Midi(12, 0x80, 62, 64),
                                          Midi(20, 0xA1, 60, 127), Midi(25, 0x90, 64, 127) });
    ASSERT_EQ(mInstrument->blocks.size(), 1u);
    const auto& events = mInstrument->blocks[0].events;
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].type, Vst::Event::kNoteOnEvent);
    EXPECT_EQ(events[0].sampleOffset, 3);
    EXPECT_EQ(events[0].noteOn.channel, 1);
    EXPECT_EQ(events[0].noteOn.pitch, 60);
    EXPECT_FLOAT_EQ(events[0].noteOn.velocity, 100 / 127.0f);
    EXPECT_EQ(events[1].type, Vst::Event::kNoteOffEvent) << "velocity 0 ends the note";
    EXPECT_EQ(events[1].sampleOffset, 10);
    EXPECT_EQ(events[2].type, Vst::Event::kNoteOffEvent);
    EXPECT_EQ(events[2].noteOff.pitch, 62);
    EXPECT_FLOAT_EQ(events[2].noteOff.velocity, 64 / 127.0f);
    EXPECT_EQ(events[3].type, Vst::Event::kPolyPressureEvent);
    EXPECT_FLOAT_EQ(events[3].polyPressure.pressure, 1.0f);
    EXPECT_EQ(events[4].type, Vst::Event::kNoteOnEvent);
    // The note sounds in the block: the processor wrote into the host's buffers.
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    // Events are given once.
    Play({});
    EXPECT_TRUE(mInstrument->blocks[1].events.empty());
}

TEST_F(Vst2WrapperMidiTest, ControllersGoThroughTheMidiMappingToProcessorAndController)
{
    mInstrument->controllerChanges.clear();
    Play({ Midi(5, 0xB2, 1, 64), Midi(6, 0xB2, 7, 100) /* not mapped */, Midi(7, 0xE2, 0x00, 0x40),
           Midi(8, 0xE2, 0x7F, 0x7F), Midi(9, 0xD2, 127, 0),
           Midi(11, 0xC0, 5, 0) /* the program change parameter of channel 1 */, Midi(12, 0xC2, 9, 0) /* none */ });
    EXPECT_EQ(mInstrument->blocks[0].changes, (std::vector<Change> { { kModWheel, 5, 64 / 127.0 },
                                                                     { kBend, 7, 8192 / 16383.0 },
                                                                     { kBend, 8, 1.0 },
                                                                     { kPressure, 9, 1.0 },
                                                                     { kProgram, 11, 5 / 127.0 } }));
    // The controller hears each message, in order (its MIDI logic lives in its parameter changes).
    Dispatch(mEffect, effEditIdle);
    const std::vector<std::pair<Vst::ParamID, double>> heard = { { kModWheel, 64 / 127.0 },
                                                                 { kBend, 8192 / 16383.0 },
                                                                 { kBend, 1.0 },
                                                                 { kPressure, 1.0 },
                                                                 { kProgram, 5 / 127.0 } };
    EXPECT_EQ(mInstrument->controllerChanges, heard);
}

TEST_F(Vst2WrapperMidiTest, MappingIsReadAgainWhenTheControllerSaysItChanged)
{
    Play({ Midi(0, 0xB0, 1, 127) });
    EXPECT_EQ(std::get<0>(mInstrument->blocks.back().changes.at(0)), kModWheel);
    mInstrument->wheelTarget = kOtherWheel;
    Play({ Midi(0, 0xB0, 1, 127) });
    EXPECT_EQ(std::get<0>(mInstrument->blocks.back().changes.at(0)), kModWheel) << "not told yet";
    mInstrument->Restart(Vst::kMidiCCAssignmentChanged);
    Play({ Midi(0, 0xB0, 1, 127) });
    EXPECT_EQ(std::get<0>(mInstrument->blocks.back().changes.at(0)), kOtherWheel);
}

TEST_F(Vst2WrapperMidiTest, LongerBlockIsProcessedInPiecesWithEventsWhereTheyFall)
{
    Play({ Midi(2, 0xB0, 1, 10), Midi(40, 0x90, 60, 100), Midi(70, 0x80, 60, 0) }, 80);
    ASSERT_EQ(mInstrument->blocks.size(), 3u);
    EXPECT_EQ(mInstrument->blocks[0].frames, 32);
    EXPECT_EQ(mInstrument->blocks[1].frames, 32);
    EXPECT_EQ(mInstrument->blocks[2].frames, 16);
    EXPECT_TRUE(mInstrument->blocks[0].events.empty());
    ASSERT_EQ(mInstrument->blocks[1].events.size(), 1u);
    EXPECT_EQ(mInstrument->blocks[1].events[0].sampleOffset, 8);
    ASSERT_EQ(mInstrument->blocks[2].events.size(), 1u);
    EXPECT_EQ(mInstrument->blocks[2].events[0].sampleOffset, 6);
    EXPECT_EQ(mInstrument->blocks[0].changes.size(), 1u);
    EXPECT_TRUE(mInstrument->blocks[1].changes.empty());
}

TEST_F(Vst2WrapperMidiTest, TransportComesFromTheHostTimeWhenItGivesOne)
{
    Play({});
    ASSERT_TRUE(mInstrument->blocks[0].hadContext);
    EXPECT_EQ(mInstrument->blocks[0].context.state, 0u);
    EXPECT_EQ(mInstrument->blocks[0].context.sampleRate, 44100.0);

    mHost.giveTime = true;
    mHost.time.samplePos = 96000;
    mHost.time.tempo = 128.0;
    mHost.time.ppqPos = 8.5;
    mHost.time.timeSigNumerator = 7;
    mHost.time.timeSigDenominator = 8;
    mHost.time.flags = kVstTransportPlaying | kVstTempoValid | kVstPpqPosValid | kVstTimeSigValid;
    Play({});
    const Vst::ProcessContext& context = mInstrument->blocks[1].context;
    EXPECT_EQ(context.projectTimeSamples, 96000);
    EXPECT_NE(context.state & Vst::ProcessContext::kPlaying, 0u);
    EXPECT_NE(context.state & Vst::ProcessContext::kTempoValid, 0u);
    EXPECT_EQ(context.state & Vst::ProcessContext::kBarPositionValid, 0u);
    EXPECT_EQ(context.tempo, 128.0);
    EXPECT_EQ(context.projectTimeMusic, 8.5);
    EXPECT_EQ(context.timeSigNumerator, 7);
    EXPECT_EQ(context.timeSigDenominator, 8);
}

} // namespace
} // namespace Halvorn::WrapperLib::Vst2::Testing
