#include "StandaloneHostNotifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace Halvorn::JuceHalvornLib
{
namespace
{

/** Keeps every notification with a copy of its payload (lists are unpacked into their elements). */
class RecordingListener : public IStandaloneHostNotificationListener
{
public:
    struct Received
    {
        uint32_t mKind;
        bool mNullPayload;
        std::vector<uint8_t> mBytes;
        size_t mLength;
    };

    void OnStandaloneNotification(uint32_t kind, const void* payload, size_t length) override
    {
        Received r { kind, payload == nullptr, {}, length };
        if (payload != nullptr)
        {
            if (kind == kNotifyRecords)
            {
                const auto* list = static_cast<const StandaloneRecordList*>(payload);
                for (size_t i = 0; i < list->mCount; ++i)
                    r.mBytes.push_back(list->mFirst[i][0]);
            }
            else if (kind == kNotifyIntegerList)
            {
                const auto* list = static_cast<const StandaloneIntegerList*>(payload);
                for (size_t i = 0; i < list->mCount; ++i)
                    r.mBytes.push_back(static_cast<uint8_t>(list->mFirst[i]));
            }
            else if (kind == kNotifySelectedMidiInput || kind == kNotifySelectedMidiOutput)
            {
                const char* text = static_cast<const char*>(payload);
                r.mBytes.assign(text, text + std::strlen(text) + 1);
            }
            else if (kind != kNotifyPointer && kind != kNotifyPointerWithValue)
            {
                const auto* bytes = static_cast<const uint8_t*>(payload);
                r.mBytes.assign(bytes, bytes + length);
            }
        }
        mReceived.push_back(std::move(r));
    }

    /** The notifications of `kind`. */
    std::vector<Received> OfKind(uint32_t kind) const
    {
        std::vector<Received> found;
        std::copy_if(mReceived.begin(), mReceived.end(), std::back_inserter(found),
                     [kind](const Received& r) { return r.mKind == kind; });
        return found;
    }

    std::vector<Received> mReceived;
};

std::vector<uint8_t> TextBytes(const char* text)
{
    return std::vector<uint8_t>(text, text + std::strlen(text) + 1);
}

StandaloneRecord MakeRecord(uint8_t tag)
{
    StandaloneRecord record {};
    record.fill(tag);
    return record;
}

TEST(StandaloneHostNotifierTest, WithAListenerEverythingGoesStraightThroughAndNothingIsKept)
{
    StandaloneHostNotifier notifier;
    RecordingListener listener;
    notifier.AttachListener(&listener);
    int anchor = 0;

    notifier.NotifyOpenAudioSettings();
    notifier.NotifySelectedMidiInput("Keys In");
    notifier.NotifySelectedMidiOutput("");
    notifier.NotifyAvailableMidiInput("Port A");
    notifier.NotifyMidiDisabledFlags(1, 0);
    notifier.NotifyFloatValue(1.5f);
    notifier.NotifyPointer(&anchor);
    notifier.NotifyPointerWithValue(&anchor, 7);
    const int32_t values[] = { 4, 5 };
    notifier.NotifyIntegerList(2, values);

    ASSERT_EQ(listener.mReceived.size(), 9u);
    EXPECT_TRUE(listener.mReceived[0].mNullPayload);
    EXPECT_EQ(listener.mReceived[1].mBytes, TextBytes("Keys In"));
    EXPECT_EQ(listener.mReceived[2].mKind, kNotifySelectedMidiOutput);
    EXPECT_TRUE(listener.mReceived[2].mNullPayload);
    EXPECT_EQ(listener.mReceived[3].mBytes, TextBytes("Port A"));
    EXPECT_EQ(listener.mReceived[3].mLength, 7u); // the terminating zero counts
    EXPECT_EQ(listener.mReceived[4].mBytes, (std::vector<uint8_t> { 1, 0 }));
    EXPECT_EQ(listener.mReceived[5].mLength, sizeof(float));
    EXPECT_EQ(listener.mReceived[6].mKind, kNotifyPointer);
    EXPECT_EQ(listener.mReceived[7].mKind, kNotifyPointerWithValue);
    EXPECT_EQ(listener.mReceived[8].mBytes, (std::vector<uint8_t> { 4, 5 }));
    EXPECT_TRUE(notifier.GetCachedNotifications().empty());
    EXPECT_TRUE(notifier.GetPendingIntegers().empty());
}

TEST(StandaloneHostNotifierTest, LostBeforeAttachment)
{
    StandaloneHostNotifier notifier;
    int anchor = 0;
    notifier.NotifyPointerWithValue(&anchor, 1);    // kind 3
    notifier.NotifyPointer(&anchor);                // kind 11
    notifier.NotifySelectedMidiInput("Keys In");    // kind 1, non-empty
    notifier.NotifySelectedMidiOutput("Synth Out"); // kind 2, non-empty
    EXPECT_TRUE(notifier.GetCachedNotifications().empty());

    RecordingListener listener;
    notifier.AttachListener(&listener);
    EXPECT_TRUE(listener.mReceived.empty());
}

TEST(StandaloneHostNotifierTest, OnlyTheLastPayloadOfAKindIsDeliveredAndEmptyOnesAsNull)
{
    StandaloneHostNotifier notifier;
    notifier.NotifyAvailableMidiInput("First");
    notifier.NotifyAvailableMidiInput("Second");
    notifier.NotifyIntValue(3);
    notifier.NotifyIntValue(9);
    notifier.NotifySelectedMidiInput(""); // an empty kind-1 text is kept, as no payload
    notifier.NotifyOpenAudioSettings();
    notifier.NotifyEvent7();
    notifier.NotifyAvailableMidiOutput("");
    notifier.Notify(kNotifyLowestSampleRate, nullptr, 4); // a null payload keeps an empty one
    EXPECT_EQ(notifier.GetCachedNotifications().size(), 7u);

    RecordingListener listener;
    notifier.AttachListener(&listener);
    ASSERT_EQ(listener.mReceived.size(), 7u);
    ASSERT_EQ(listener.OfKind(kNotifyAvailableMidiInput).size(), 1u);
    EXPECT_EQ(listener.OfKind(kNotifyAvailableMidiInput)[0].mBytes, TextBytes("Second"));
    const int32_t nine = 9;
    ASSERT_EQ(listener.OfKind(kNotifyIntValue).size(), 1u);
    EXPECT_EQ(listener.OfKind(kNotifyIntValue)[0].mBytes,
              std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(&nine),
                                   reinterpret_cast<const uint8_t*>(&nine) + sizeof(nine)));
    for (const uint32_t kind : { kNotifySelectedMidiInput, kNotifyOpenAudioSettings, kNotifyEvent7,
                                 kNotifyAvailableMidiOutput, kNotifyLowestSampleRate })
    {
        ASSERT_EQ(listener.OfKind(kind).size(), 1u) << kind;
        EXPECT_TRUE(listener.OfKind(kind)[0].mNullPayload) << kind;
    }
    EXPECT_TRUE(notifier.GetCachedNotifications().empty());
}

TEST(StandaloneHostNotifierTest, NullListenerLeavesTheCacheForALaterRealOne)
{
    StandaloneHostNotifier notifier;
    notifier.NotifyMidiPortFlag(1);
    notifier.AttachListener(nullptr);
    EXPECT_EQ(notifier.GetListener(), nullptr);
    EXPECT_EQ(notifier.GetCachedNotifications().size(), 1u);
    notifier.NotifyMidiPortFlag(0); // still cached: a null listener is no listener

    RecordingListener listener;
    notifier.AttachListener(&listener);
    ASSERT_EQ(listener.mReceived.size(), 1u);
    EXPECT_EQ(listener.mReceived[0].mBytes, (std::vector<uint8_t> { 0 }));
}

TEST(StandaloneHostNotifierTest, DetachAndAttachAgainDeliversOnlyWhatWasSentInBetween)
{
    StandaloneHostNotifier notifier;
    notifier.NotifyByteFlag12(1);
    RecordingListener first;
    notifier.AttachListener(&first);
    ASSERT_EQ(first.mReceived.size(), 1u);

    notifier.DetachListener();
    EXPECT_EQ(notifier.GetListener(), nullptr);
    notifier.NotifyByteFlag14(2);

    RecordingListener second;
    notifier.AttachListener(&second);
    ASSERT_EQ(second.mReceived.size(), 1u);
    EXPECT_EQ(second.mReceived[0].mKind, kNotifyByteFlag14);
    EXPECT_EQ(first.mReceived.size(), 1u);
}

TEST(StandaloneHostNotifierTest, RecordListIsReplacedAndDeliveredOnceIntegerListStays)
{
    StandaloneHostNotifier notifier;
    const StandaloneRecord older[] = { MakeRecord(1), MakeRecord(2), MakeRecord(3) };
    const StandaloneRecord newer[] = { MakeRecord(7), MakeRecord(8) };
    notifier.NotifyRecords(3, older);
    notifier.NotifyRecords(2, newer);
    const int32_t values[] = { 10, 11, 12 };
    notifier.NotifyIntegerList(3, values);
    EXPECT_EQ(notifier.GetPendingRecords().size(), 2u);

    RecordingListener listener;
    notifier.AttachListener(&listener);
    ASSERT_EQ(listener.mReceived.size(), 1u);
    EXPECT_EQ(listener.mReceived[0].mKind, kNotifyRecords);
    EXPECT_EQ(listener.mReceived[0].mLength, 2u); // the count travels as the length
    EXPECT_EQ(listener.mReceived[0].mBytes, (std::vector<uint8_t> { 7, 8 }));
    EXPECT_TRUE(notifier.GetPendingRecords().empty());
    EXPECT_EQ(notifier.GetPendingIntegers(), (std::vector<int32_t> { 10, 11, 12 }));

    notifier.DetachListener();
    RecordingListener again;
    notifier.AttachListener(&again);
    EXPECT_TRUE(again.mReceived.empty());
    notifier.ClearPendingIntegers();
    EXPECT_TRUE(notifier.GetPendingIntegers().empty());
}

/** A listener that sends again from inside its callback, as the controller's attach does. */
class EchoingListener : public RecordingListener
{
public:
    explicit EchoingListener(StandaloneHostNotifier& notifier) : mNotifier(notifier) {}
    void OnStandaloneNotification(uint32_t kind, const void* payload, size_t length) override
    {
        RecordingListener::OnStandaloneNotification(kind, payload, length);
        if (kind == kNotifyFloatValue)
            mNotifier.NotifyIntValue(1);
    }
    StandaloneHostNotifier& mNotifier;
};

TEST(StandaloneHostNotifierTest, SendingFromInsideTheReplayGoesStraightToTheListener)
{
    StandaloneHostNotifier notifier;
    notifier.NotifyFloatValue(2.0f);
    notifier.NotifyIntValue(5);
    notifier.NotifyByteFlag12(1);
    EchoingListener listener(notifier);
    notifier.AttachListener(&listener);
    EXPECT_EQ(listener.mReceived.size(), 4u);
    EXPECT_TRUE(notifier.GetCachedNotifications().empty());
}

} // namespace
} // namespace Halvorn::JuceHalvornLib
