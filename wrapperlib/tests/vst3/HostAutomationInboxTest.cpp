// The inbox that carries host changes made off the message thread: the latest value per parameter
// in bounded memory, ordered MIDI events in a fixed ring, and one drain per burst.
#include "HostAutomationInbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>
#include <vector>

namespace Halvorn::WrapperLib
{
namespace
{

using Event = HostAutomationInbox::Event;

struct Drained
{
    std::map<uint32_t, std::vector<double>> mValues;
    std::vector<Event> mEvents;
};

Drained DrainAll(HostAutomationInbox& inbox)
{
    Drained drained;
    inbox.Drain([&](uint32_t tag, double value) { drained.mValues[tag].push_back(value); },
                [&](const Event& event) { drained.mEvents.push_back(event); });
    return drained;
}

TEST(HostAutomationInboxTest, ABurstForOneParameterIsOneChangeWithItsLatestValueAndAsksForOneDrain)
{
    HostAutomationInbox inbox;
    inbox.Resize(8);
    int drainsAsked = 0;
    for (int i = 1; i <= 10000; ++i)
    {
        bool scheduleDrain = false;
        ASSERT_TRUE(inbox.StoreValue(3, i / 10000.0, scheduleDrain));
        drainsAsked += scheduleDrain ? 1 : 0;
        bool otherDrain = false;
        ASSERT_TRUE(inbox.StoreValue(5, 1.0 - i / 10000.0, otherDrain));
        drainsAsked += otherDrain ? 1 : 0;
    }
    EXPECT_EQ(drainsAsked, 1);
    // The host reads back what it wrote before the message thread came round.
    EXPECT_EQ(inbox.PendingValue(3), 1.0);
    EXPECT_EQ(inbox.PendingValue(5), 0.0);
    EXPECT_FALSE(inbox.PendingValue(4).has_value());

    const Drained drained = DrainAll(inbox);
    EXPECT_EQ(drained.mValues, (std::map<uint32_t, std::vector<double>> { { 3, { 1.0 } }, { 5, { 0.0 } } }));
    EXPECT_FALSE(inbox.PendingValue(3).has_value());
    EXPECT_FALSE(inbox.IsDrainScheduled());
    // The next write asks for a drain again; an empty drain applies nothing.
    bool scheduleDrain = false;
    ASSERT_TRUE(inbox.StoreValue(0, 0.5, scheduleDrain));
    EXPECT_TRUE(scheduleDrain);
    EXPECT_EQ(DrainAll(inbox).mValues.size(), 1u);
    EXPECT_TRUE(DrainAll(inbox).mValues.empty());
}

TEST(HostAutomationInboxTest, UnknownTagsAreRefusedAndNothingIsKeptBeforeTheInboxIsSized)
{
    HostAutomationInbox inbox;
    bool scheduleDrain = true;
    EXPECT_FALSE(inbox.StoreValue(0, 0.5, scheduleDrain));
    EXPECT_FALSE(scheduleDrain);
    inbox.Resize(4);
    EXPECT_FALSE(inbox.StoreValue(4, 0.5, scheduleDrain));
    EXPECT_FALSE(inbox.StoreValue(0xFFFFFFFFu, 0.5, scheduleDrain));
    EXPECT_FALSE(inbox.PendingValue(4).has_value());
    EXPECT_TRUE(inbox.StoreValue(3, 0.5, scheduleDrain));
}

TEST(HostAutomationInboxTest, AValueWrittenWhileTheDrainAppliesItStaysPendingForTheNextDrain)
{
    HostAutomationInbox inbox;
    inbox.Resize(2);
    bool scheduleDrain = false;
    inbox.StoreValue(1, 0.25, scheduleDrain);
    bool askedAgain = false;
    std::vector<double> applied;
    inbox.Drain(
        [&](uint32_t tag, double value)
        {
            applied.push_back(value);
            // Another thread writes while the message thread applies.
            inbox.StoreValue(tag, 0.75, askedAgain);
        },
        [](const Event&) {});
    EXPECT_TRUE(askedAgain);
    EXPECT_EQ(applied, std::vector<double> { 0.25 });
    EXPECT_EQ(inbox.PendingValue(1), 0.75);
    EXPECT_EQ(DrainAll(inbox).mValues.at(1), std::vector<double> { 0.75 });
}

TEST(HostAutomationInboxTest, ForgettingAndDiscardingDropWhatWaitsButNotWhatComesLater)
{
    HostAutomationInbox inbox;
    inbox.Resize(4);
    bool scheduleDrain = false;
    inbox.StoreValue(0, 0.1, scheduleDrain);
    inbox.StoreValue(1, 0.2, scheduleDrain);
    inbox.PushEvent({ Event::Kind::kProgramChange, 2, 0.5 }, scheduleDrain);
    inbox.Forget(0);
    EXPECT_FALSE(inbox.PendingValue(0).has_value());
    EXPECT_EQ(inbox.PendingValue(1), 0.2);
    inbox.DiscardAll();
    EXPECT_FALSE(inbox.PendingValue(1).has_value());
    Drained drained = DrainAll(inbox);
    EXPECT_TRUE(drained.mValues.empty());
    EXPECT_TRUE(drained.mEvents.empty());

    inbox.StoreValue(1, 0.3, scheduleDrain);
    EXPECT_TRUE(scheduleDrain);
    EXPECT_EQ(DrainAll(inbox).mValues.at(1), std::vector<double> { 0.3 });
}

TEST(HostAutomationInboxTest, EventsKeepTheirOrderAndAFullRingDropsAndCountsTheNewest)
{
    HostAutomationInbox inbox;
    inbox.Resize(1);
    int drainsAsked = 0;
    size_t accepted = 0;
    for (size_t i = 0; i < HostAutomationInbox::kEventCapacity + 10; ++i)
    {
        bool scheduleDrain = false;
        if (inbox.PushEvent({ Event::Kind::kControllerNumber, static_cast<uint32_t>(i), i / 8192.0 }, scheduleDrain))
            ++accepted;
        drainsAsked += scheduleDrain ? 1 : 0;
    }
    EXPECT_EQ(accepted, HostAutomationInbox::kEventCapacity);
    EXPECT_EQ(drainsAsked, 1);
    EXPECT_EQ(inbox.TakeDroppedEventCount(), 10u);
    EXPECT_EQ(inbox.TakeDroppedEventCount(), 0u);

    // Events queued while a drain runs wait for the next one: a steady stream cannot hold it.
    std::vector<uint32_t> tags;
    bool scheduleDrain = false;
    inbox.Drain([](uint32_t, double) {},
                [&](const Event& event)
                {
                    tags.push_back(event.mTag);
                    if (tags.size() == 1)
                        inbox.PushEvent({ Event::Kind::kProgramChange, 99999, 1.0 }, scheduleDrain);
                });
    ASSERT_EQ(tags.size(), HostAutomationInbox::kEventCapacity);
    for (size_t i = 0; i < tags.size(); ++i)
        ASSERT_EQ(tags[i], i);
    EXPECT_TRUE(scheduleDrain);
    const Drained next = DrainAll(inbox);
    ASSERT_EQ(next.mEvents.size(), 1u);
    EXPECT_EQ(next.mEvents[0].mTag, 99999u);
    EXPECT_EQ(next.mEvents[0].mKind, Event::Kind::kProgramChange);
}

TEST(HostAutomationInboxTest, WritersOnManyThreadsAndAConcurrentDrainEndWithEveryLatestValueApplied)
{
    constexpr uint32_t kTags = 64;
    constexpr int kWriters = 4;
    constexpr int kRounds = 20000;
    HostAutomationInbox inbox;
    inbox.Resize(kTags);
    std::map<uint32_t, double> applied;
    std::atomic<bool> writing { true };
    std::atomic<int> drainsAsked { 0 };
    std::thread drainer(
        [&]
        {
            const auto drainOnce = [&]
            { inbox.Drain([&](uint32_t tag, double value) { applied[tag] = value; }, [](const Event&) {}); };
            while (writing.load())
                drainOnce();
            drainOnce();
        });
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back(
            [&, w]
            {
                // Each writer owns its own tags and writes rising values, the last being its round count.
                for (int round = 1; round <= kRounds; ++round)
                    for (uint32_t tag = static_cast<uint32_t>(w); tag < kTags; tag += kWriters)
                    {
                        bool scheduleDrain = false;
                        inbox.StoreValue(tag, round, scheduleDrain);
                        drainsAsked += scheduleDrain ? 1 : 0;
                    }
            });
    for (std::thread& writer : writers)
        writer.join();
    writing = false;
    drainer.join();
    for (uint32_t tag = 0; tag < kTags; ++tag)
    {
        EXPECT_EQ(applied[tag], kRounds) << tag;
        EXPECT_FALSE(inbox.PendingValue(tag).has_value()) << tag;
    }
    // Far fewer drains than values: a burst is one drain.
    EXPECT_LT(drainsAsked.load(), kWriters * kRounds * static_cast<int>(kTags / kWriters));
}

} // namespace
} // namespace Halvorn::WrapperLib
