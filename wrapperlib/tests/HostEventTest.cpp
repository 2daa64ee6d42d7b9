#include "FakeBridgeController.h"
#include "HalvornProcessor/HostEventConversion.h"
#include "HostEventFakes.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace Halvorn::WrapperLib
{
namespace
{

using Steinberg::Vst::Event;
using Testing::BridgeBench;
using Testing::FakeEventList;
using Testing::FakeHostBlock;
using Testing::LineRecorder;
using Testing::MakeDescriptor;

TEST(HostEventConversionTest, HostNotesBecomeEnginePacketsAndOtherEventsNone)
{
    MIDIPacket packet;
    ASSERT_TRUE(HostEventConversion::SteinbergToHalvornMIDIPacket(FakeEventList::NoteOn(3, 60, 0.5f, 17), packet));
    EXPECT_EQ(packet.status, 0x93);
    EXPECT_EQ(packet.data1, 60);
    EXPECT_EQ(packet.data2, 63);
    EXPECT_EQ(packet.sampleOffset, 17);
    EXPECT_EQ(packet.length, 3u);
    ASSERT_TRUE(HostEventConversion::SteinbergToHalvornMIDIPacket(FakeEventList::NoteOff(15, 127, 1.0f), packet));
    EXPECT_EQ(packet.status, 0x8F);
    EXPECT_EQ(packet.data2, 127);

    Event data {};
    data.type = Event::kDataEvent;
    const uint8_t sysex[] = { 0xF0, 0x7E, 0xF7 };
    data.data.bytes = sysex;
    data.data.size = 3;
    EXPECT_FALSE(HostEventConversion::SteinbergToHalvornMIDIPacket(data, packet));
    Event chord {};
    chord.type = Event::kChordEvent;
    EXPECT_FALSE(HostEventConversion::SteinbergToHalvornMIDIPacket(chord, packet));
}

TEST(HostEventConversionTest, EnginePacketsBecomeHostOutputEvents)
{
    struct Case
    {
        MIDIPacket mPacket;
        Steinberg::uint16 mType;
        int mControl; // note events: pitch
        int mValue;   // note events: velocity * 127
        int mValue2;
    };
    const Case cases[] = {
        { { 0x92, 60, 100, 0, 5, 3 }, Event::kNoteOnEvent, 60, 100, 0 },
        { { 0x92, 60, 0, 0, 5, 3 }, Event::kNoteOffEvent, 60, 0, 0 },
        { { 0x82, 61, 64, 0, 5, 3 }, Event::kNoteOffEvent, 61, 64, 0 },
        { { 0xA2, 62, 30, 0, 5, 3 }, Event::kLegacyMIDICCOutEvent, 131, 62, 30 },
        { { 0xB2, 7, 99, 0, 5, 3 }, Event::kLegacyMIDICCOutEvent, 7, 99, 0 },
        { { 0xD2, 40, 0, 0, 5, 3 }, Event::kLegacyMIDICCOutEvent, 128, 40, 0 },
        { { 0xE2, 0x7F, 0x40, 0, 5, 3 }, Event::kLegacyMIDICCOutEvent, 129, 0x7F, 0x40 },
    };
    for (const Case& c : cases)
    {
        Event event {};
        ASSERT_TRUE(HostEventConversion::HalvornToSteinbergEvent(c.mPacket, std::nullopt, event))
            << int(c.mPacket.status);
        EXPECT_EQ(event.type, c.mType);
        EXPECT_EQ(event.sampleOffset, 5);
        EXPECT_EQ(event.busIndex, 0);
        if (c.mType == Event::kNoteOnEvent)
        {
            EXPECT_EQ(event.noteOn.channel, 2);
            EXPECT_EQ(event.noteOn.pitch, c.mControl);
            EXPECT_FLOAT_EQ(event.noteOn.velocity * 127.0f, static_cast<float>(c.mValue));
        }
        else if (c.mType == Event::kNoteOffEvent)
        {
            EXPECT_EQ(event.noteOff.pitch, c.mControl);
            EXPECT_FLOAT_EQ(event.noteOff.velocity * 127.0f, static_cast<float>(c.mValue));
        }
        else
        {
            EXPECT_EQ(event.midiCCOut.channel, 2);
            EXPECT_EQ(event.midiCCOut.controlNumber, c.mControl);
            EXPECT_EQ(event.midiCCOut.value, c.mValue);
            EXPECT_EQ(event.midiCCOut.value2, c.mValue2);
        }
    }
    Event event {};
    EXPECT_FALSE(HostEventConversion::HalvornToSteinbergEvent({ 0xC0, 5, 0, 0, 0, 3 }, std::nullopt, event));
    ASSERT_TRUE(HostEventConversion::HalvornToSteinbergEvent({ 0x90, 60, 1, 0, 0, 3 }, uint8_t { 9 }, event));
    EXPECT_EQ(event.noteOn.channel, 9);
}

class HostEventTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CLog::DestroyInstance();
        mRecorder = std::make_unique<LineRecorder>(std::initializer_list<const char*> { "process", "midi" });
        ParamDescriptor channel = MakeDescriptor("MIDI Channel");
        channel.mTransmission = kNotTransmitted;
        channel.mDefaultValue = ParamValue(0.0f);
        mMidiChannel = mBench.AddInternal(channel);
        mBench.mController.mReservedInternal[{ 5, 0 }] = mMidiChannel;
    }
    void TearDown() override
    {
        mRecorder.reset();
        CLog::DestroyInstance();
    }

    void SetMidiChannel(float value)
    {
        ASSERT_TRUE(mBench.mManager->PushParamDataToProcessorFromUIThread(mMidiChannel, &value, sizeof(value)));
    }

    /** Host events of one block into a fresh record (after the usual set-up). */
    void RunMidi(FakeHostBlock& host, ProcessDataWithBuffers& record, int32_t& gate)
    {
        ASSERT_TRUE(mBench.mManager->SetUpHalvornProcessData(host.mData, record, 0, mBench.mHandler.get(), true));
        mBench.mManager->SetUpMidi(host.mData, record, 0, mBench.mHandler.get(), gate);
    }

    BridgeBench mBench;
    std::unique_ptr<LineRecorder> mRecorder;
    uint32_t mMidiChannel = 0;
};

TEST_F(HostEventTest, TheMidiChannelFilterLetsTheSelectedChannelOrAllChannelsThrough)
{
    mBench.Start();
    struct Case
    {
        float mSetting;
        bool mPasses;
    };
    for (const Case& c : { Case { 0.25f, true }, Case { 0.3f, true }, Case { 0.0f, true }, Case { 0.5f, false } })
    {
        SetMidiChannel(c.mSetting);
        FakeHostBlock host;
        host.mEvents.mEvents = { FakeEventList::NoteOn(3, 60, 0.5f, 7) };
        ProcessDataWithBuffers record;
        int32_t gate = 0;
        RunMidi(host, record, gate);
        ASSERT_EQ(record.midiIn.count, c.mPasses ? 1u : 0u) << "setting " << c.mSetting;
        if (c.mPasses)
        {
            EXPECT_EQ(record.midiIn.packets[0].status, 0x93);
            EXPECT_EQ(record.midiIn.packets[0].data1, 60);
            EXPECT_EQ(record.midiIn.packets[0].data2, 63);
            EXPECT_EQ(record.midiIn.packets[0].sampleOffset, 7);
        }
    }
}

TEST_F(HostEventTest, MoreHostEventsThanTheRecordHoldsAreCutWithOneLog)
{
    mBench.Start();
    FakeHostBlock host;
    for (int i = 0; i < 1100; ++i)
        host.mEvents.mEvents.push_back(FakeEventList::NoteOn(0, static_cast<Steinberg::int16>(i % 128), 0.5f));
    ProcessDataWithBuffers record;
    record.midiIn.count = 100;
    int32_t gate = 0;
    mBench.mManager->SetUpMidi(host.mData, record, 0, mBench.mHandler.get(), gate);
    EXPECT_EQ(record.midiIn.count, 1024u) << "924 converted after the 100 already there";
    EXPECT_EQ(mRecorder->Messages("process", "error").size(), 1u);
    EXPECT_TRUE(mRecorder->Contains("process", "too many midi messages in input, overflow, some message are ignored"));
}

TEST_F(HostEventTest, AWaitingGateHoldsBackTheFirstNoteOnAndEverythingAfterIt)
{
    mBench.Start();
    FakeHostBlock host;
    host.mEvents.mEvents = { FakeEventList::NoteOff(0, 50, 0.0f, 1), FakeEventList::NoteOn(0, 60, 0.5f, 10),
                             FakeEventList::NoteOn(0, 62, 0.5f, 20) };
    ProcessDataWithBuffers record;
    int32_t gate = 1;
    RunMidi(host, record, gate);
    EXPECT_EQ(gate, 2);
    ASSERT_EQ(record.midiIn.count, 1u) << "only the note-off before the note-on reaches the engine";
    EXPECT_EQ(record.midiIn.packets[0].status, 0x80);
    EXPECT_EQ(mBench.mManager->GetQueues().mHeldBackMidi[0].Size(), 2u);
    EXPECT_EQ(mBench.mManager->GetHeldNoteCount(0), 1)
        << "the held-back note-on counts although the engine has not seen it";

    // Once the gate opens, the held-back notes come first, at offset 0.
    FakeHostBlock next;
    ProcessDataWithBuffers nextRecord;
    gate = 0;
    RunMidi(next, nextRecord, gate);
    ASSERT_EQ(nextRecord.midiIn.count, 2u);
    EXPECT_EQ(nextRecord.midiIn.packets[0].data1, 60);
    EXPECT_EQ(nextRecord.midiIn.packets[0].sampleOffset, 0);
    EXPECT_EQ(nextRecord.midiIn.packets[1].data1, 62);
}

TEST_F(HostEventTest, AnEngineWithOnlyASideChainInputTakesTheFirstHostBusAsAux)
{
    mBench.mState->mConfig.mInputs = 0;
    mBench.mState->mConfig.mAux = 2;
    mBench.Start();
    FakeHostBlock host(128, 2);
    ProcessDataWithBuffers record;
    mBench.mManager->SetUpAudio(host.mData, record, mBench.mHandler.get());
    EXPECT_EQ(record.numFrames, 128u);
    EXPECT_EQ(record.numOutputs, 2u);
    EXPECT_EQ(record.outputs, host.mOutPointers);
    EXPECT_EQ(record.numInputs, 0);
    EXPECT_EQ(record.inputs, nullptr);
    EXPECT_EQ(record.numAux, 2u);
    EXPECT_EQ(record.aux, &host.mInPointers[0]) << "bus 0 feeds the aux input, bus 1 is ignored";
    EXPECT_EQ(record.numFeedback, 1u);
}

TEST_F(HostEventTest, AHostAllNotesOffReachesTheEngineAsOneThenZeroAtTheSameOffset)
{
    ParamDescriptor allOff = MakeDescriptor("VST3_CtrlAllNotesOff");
    const uint32_t id = mBench.AddVst(allOff, 7);
    mBench.Start();
    FakeHostBlock host;
    host.mChanges.Add(id, { { 12, 1.0 } });
    ProcessDataWithBuffers record;
    ASSERT_TRUE(mBench.mManager->SetUpHalvornProcessData(host.mData, record, 0, mBench.mHandler.get(), true));
    ASSERT_EQ(record.paramsIn.count, 2u);
    EXPECT_EQ(record.paramsIn.packets[0].id, 7);
    EXPECT_EQ(record.paramsIn.packets[0].value, 1.0f);
    EXPECT_EQ(record.paramsIn.packets[1].id, 7);
    EXPECT_EQ(record.paramsIn.packets[1].value, 0.0f);
    EXPECT_EQ(record.paramsIn.packets[0].sampleOffset, 12);
    EXPECT_EQ(record.paramsIn.packets[1].sampleOffset, 12);
}

TEST_F(HostEventTest, AMacroReservesItsTargetsChangesTargetByTargetAndDropsWhatCannotBeBuilt)
{
    ParamDescriptor macro = MakeDescriptor("Macro1");
    macro.mMappingFlags = MappingFlags::kMappable | MappingFlags::kMapAssignable;
    macro.mNbMapping = 2;
    const uint32_t source = mBench.AddVst(macro, 4);
    const uint32_t unbound = mBench.AddVst(MakeDescriptor("Unbound"), 9); // no engine parameter 9
    mBench.mController.mMapping.mDrives[source] = { { 1, 1.0f }, { 2, 0.5f }, { 3, 0.25f } };
    mBench.Start();

    FakeHostBlock host;
    host.mChanges.Add(source, { { 0, 0.8 }, { 10, 0.6 }, { 20, 0.4 }, { 30, 0.2 } });
    ProcessDataWithBuffers record;
    ASSERT_TRUE(mBench.mManager->SetUpHalvornProcessData(host.mData, record, 0, mBench.mHandler.get(), true));
    // The macro's own change comes first, then 12 fan-out entries, then the macro's later points.
    ASSERT_EQ(record.paramsIn.count, 16u);
    const ParameterPacket* fan = record.paramsIn.packets + 1;
    const float values[] = { 0.8f, 0.6f, 0.4f, 0.2f };
    const float factors[] = { 1.0f, 0.5f, 0.25f };
    for (int t = 0; t < 3; ++t)
        for (int j = 0; j < 4; ++j)
        {
            EXPECT_EQ(fan[t * 4 + j].id, t + 1) << t << "," << j;
            EXPECT_EQ(fan[t * 4 + j].sampleOffset, j * 10);
            EXPECT_FLOAT_EQ(fan[t * 4 + j].value, values[j] * factors[t]);
        }
    EXPECT_FLOAT_EQ(mBench.mManager->GetCachedValue(2), 0.1f) << "the caches follow the macro";

    // A target whose packet cannot be built leaves no stale entry behind.
    mBench.mController.mMapping.mDrives[source] = { { 1, 1.0f }, { unbound, 1.0f } };
    ProcessDataWithBuffers again;
    ASSERT_TRUE(mBench.mManager->SetUpHalvornProcessData(host.mData, again, 0, mBench.mHandler.get(), true));
    ASSERT_EQ(again.paramsIn.count, 8u);
    for (uint32_t i = 0; i < again.paramsIn.count; ++i)
        EXPECT_NE(again.paramsIn.packets[i].id, -1);
}

TEST_F(HostEventTest, AHostMidiControllerActsOnItsAssignedParameterUnlessExclusive)
{
    mBench.mSet->SetFirstMIDIHelper(static_cast<uint32_t>(mBench.mSet->GetVstParamCount()));
    ParamDescriptor helper = MakeDescriptor("CC");
    helper.mTransmission = kNotTransmitted;
    helper.mVstFlags = VstFlags::kMidiCCHelper;
    uint32_t first = 0;
    for (uint32_t i = 0; i < ProcessDataManager::kMidiHelperCount; ++i)
    {
        helper.mName = "CC" + std::to_string(i);
        const uint32_t id = mBench.AddVst(helper);
        first = i == 0 ? id : first;
    }
    MidiAssignment assignment;
    assignment.mTargetId = 2;
    assignment.mEnabled = true;
    assignment.mMin = 0.2f;
    assignment.mMax = 0.6f;
    mBench.mController.mAssignments.mAssignments[{ 7, 2 }] = assignment;
    mBench.Start();

    for (bool exclusive : { false, true })
    {
        mBench.mController.mExclusive = exclusive;
        FakeHostBlock host;
        host.mChanges.Add(first + 2 * 130 + 7, { { 3, 0.5 } });
        ProcessDataWithBuffers record;
        ASSERT_TRUE(mBench.mManager->SetUpHalvornProcessData(host.mData, record, 0, mBench.mHandler.get(), true));
        if (exclusive)
        {
            EXPECT_EQ(record.paramsIn.count, 0u);
            continue;
        }
        ASSERT_EQ(record.paramsIn.count, 1u);
        EXPECT_EQ(record.paramsIn.packets[0].id, 2);
        EXPECT_FLOAT_EQ(record.paramsIn.packets[0].value, 0.4f);
    }

    // A legacy relative control (takeover 3) sets what the takeover made of the value.
    mBench.mController.mExclusive = false;
    mBench.mController.mAssignments.mAssignments[{ 7, 2 }].mTakeoverMode = 3;
    mBench.mController.mAssignments.mValueToSet = 65.0f / 127.0f;
    FakeHostBlock host;
    host.mChanges.Add(first + 2 * 130 + 7, { { 3, 0.5 } });
    ProcessDataWithBuffers record;
    ASSERT_TRUE(mBench.mManager->SetUpHalvornProcessData(host.mData, record, 0, mBench.mHandler.get(), true));
    ASSERT_EQ(record.paramsIn.count, 1u);
    EXPECT_FLOAT_EQ(record.paramsIn.packets[0].value, 65.0f / 127.0f);
}

TEST_F(HostEventTest, WithoutMidiHelpersLowIdsAreOrdinaryParameters)
{
    mBench.Start(); // the instrument's first MIDI helper stays unset (all ones)
    FakeHostBlock host;
    host.mChanges.Add(1, { { 0, 0.3 } });
    ProcessDataWithBuffers record;
    ASSERT_TRUE(mBench.mManager->SetUpHalvornProcessData(host.mData, record, 0, mBench.mHandler.get(), true));
    ASSERT_EQ(record.paramsIn.count, 1u);
    EXPECT_EQ(record.paramsIn.packets[0].id, 1);
    EXPECT_FLOAT_EQ(record.paramsIn.packets[0].value, 0.3f);
}

TEST_F(HostEventTest, HostMidiOutputFollowsTheModeAndTheSlotRules)
{
    mBench.mController.mInstruments = { 25, 25 };
    mBench.Start();
    ProcessDataManager& manager = *mBench.mManager;
    struct Case
    {
        int32_t mMode;
        uint32_t mSlot;
        int32_t mSlotRule;
        std::optional<uint8_t> mSlotChannel;
        int mExpectedPitch; // -1: nothing sent
        int mExpectedChannel;
    };
    // The record's input holds note 40 on channel 1, the engine's output note 70 on channel 4.
    const Case cases[] = {
        { 0, 0, 1, std::nullopt, -1, 0 }, { 3, 0, 1, std::nullopt, -1, 0 },  { 1, 0, 1, std::nullopt, 40, 1 },
        { 1, 1, 1, std::nullopt, -1, 0 }, { 2, 0, 1, std::nullopt, 70, 4 },  { 2, 0, 0, std::nullopt, 40, 1 },
        { 2, 0, 2, std::nullopt, -1, 0 }, { 2, 1, 1, uint8_t { 9 }, 70, 9 }, { 2, 0, 1, uint8_t { 9 }, 70, 4 },
    };
    for (const Case& c : cases)
    {
        manager.SetMidiOutputMode(c.mMode);
        manager.SetSlotOutputRule(c.mSlot, { c.mSlotRule, c.mSlotChannel });
        FakeHostBlock host;
        ProcessDataWithBuffers record;
        record.midiIn.packets[0] = { 0x91, 40, 100, 0, 3, 3 };
        record.midiIn.count = 1;
        record.midiOut.packets[0] = { 0x94, 70, 90, 0, 4, 3 };
        record.midiOut.count = 1;
        ASSERT_TRUE(manager.TearDownHalvornProcessData(record, host.mData, c.mSlot, mBench.mHandler.get(), true));
        const auto& sent = host.mOutEvents.mEvents;
        if (c.mExpectedPitch < 0)
        {
            EXPECT_TRUE(sent.empty()) << "mode " << c.mMode << " slot " << c.mSlot << " rule " << c.mSlotRule;
            continue;
        }
        ASSERT_EQ(sent.size(), 1u) << "mode " << c.mMode << " slot " << c.mSlot << " rule " << c.mSlotRule;
        EXPECT_EQ(sent[0].noteOn.pitch, c.mExpectedPitch);
        EXPECT_EQ(sent[0].noteOn.channel, c.mExpectedChannel);
        manager.SetSlotOutputRule(c.mSlot, {});
    }
    manager.SetMidiOutputMode(2);
    manager.SetGlobalOutputChannel(uint8_t { 12 });
    FakeHostBlock host;
    ProcessDataWithBuffers record;
    record.midiOut.packets[0] = { 0x94, 70, 90, 0, 4, 3 };
    record.midiOut.count = 1;
    ASSERT_TRUE(manager.TearDownHalvornProcessData(record, host.mData, 0, mBench.mHandler.get(), true));
    ASSERT_EQ(host.mOutEvents.mEvents.size(), 1u);
    EXPECT_EQ(host.mOutEvents.mEvents[0].noteOn.channel, 12);
}

} // namespace
} // namespace Halvorn::WrapperLib
