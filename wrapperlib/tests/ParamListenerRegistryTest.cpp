#include "Params/ParamListenerRegistry.h"
#include "LogRecorder.h"
#include "LogTestSupport.h"
#include "Params/ParamIds.h"
#include "TestListeners.h"

#include <gtest/gtest.h>

#include <memory>

namespace Halvorn::WrapperLib
{
namespace
{

using Testing::RecordingListener;
using Bank = ParamListenerRegistry::Bank;

constexpr uint32_t kInt = ParamIds::kInternalBit;

class ParamListenerRegistryTest : public testing::Test
{
protected:
    Halvorn::Testing::FreshLogger mFreshLogger;
    ParamListenerRegistry mRegistry;
};

TEST_F(ParamListenerRegistryTest, NotifiesTheListenersOfAnId)
{
    RecordingListener a;
    RecordingListener b;
    RecordingListener other;
    mRegistry.AddListener(&a, 5, Bank::kPrimary);
    mRegistry.AddListener(&b, 5, Bank::kPrimary);
    mRegistry.AddListener(&other, 6, Bank::kPrimary);
    mRegistry.AddListener(&a, 5, Bank::kPrimary); // a second time: no effect
    EXPECT_EQ(mRegistry.GetListenerCount(5, Bank::kPrimary), 2u);

    mRegistry.NotifyListeners(5, ParamValue(0.25f), 3);
    ASSERT_EQ(a.mCalls.size(), 1u);
    EXPECT_EQ(a.mCalls[0].mId, 5u);
    EXPECT_EQ(a.mCalls[0].mValue.GetFloat(), 0.25f);
    EXPECT_EQ(a.mCalls[0].mOrigin, 3);
    EXPECT_EQ(b.mCalls.size(), 1u);
    EXPECT_TRUE(other.mCalls.empty());
    mRegistry.NotifyListeners(7, ParamValue(1.0f), 3); // nobody listens
    EXPECT_EQ(a.mCalls.size(), 1u);

    EXPECT_EQ(a.GetRegistryFor(5), &mRegistry);
    mRegistry.RemoveListener(5, &a);
    EXPECT_EQ(a.GetRegistryFor(5), nullptr);
    mRegistry.NotifyListeners(5, ParamValue(0.5f), 3);
    EXPECT_EQ(a.mCalls.size(), 1u);
    EXPECT_EQ(b.mCalls.size(), 2u);
}

TEST_F(ParamListenerRegistryTest, IgnoredRegistrations)
{
    RecordingListener a;
    mRegistry.AddListener(nullptr, 5, Bank::kPrimary);
    mRegistry.AddListener(&a, ParamIds::kInvalidId, Bank::kPrimary);
    mRegistry.AddListener(&a, 3000000, Bank::kPrimary); // slot 3 is not served
    EXPECT_EQ(a.GetRegistrationCount(), 0u);
    mRegistry.NotifyListeners(3000000, ParamValue(), 2);
    EXPECT_TRUE(a.mCalls.empty());

    // Slots 0..2, both kinds of parameter.
    for (uint32_t id : { 0u, 1000001u, 2999999u, kInt | 2000005u })
        mRegistry.AddListener(&a, id, Bank::kPrimary);
    for (uint32_t id : { 0u, 1000001u, 2999999u, kInt | 2000005u })
        mRegistry.NotifyListeners(id, ParamValue(), 2);
    EXPECT_EQ(a.mCalls.size(), 4u);
}

TEST_F(ParamListenerRegistryTest, RemovingAnUnknownListenerWarns)
{
    Halvorn::Testing::LogRecorder recorder("internal");
    RecordingListener a;
    mRegistry.RemoveListener(5, &a);
    const auto warnings = recorder.At("warning");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("Param 5:could not find listener to remove "), std::string::npos);

    // After Clear() the registry is destroyed: removal neither logs nor fails.
    mRegistry.AddListener(&a, 5, Bank::kPrimary);
    mRegistry.Clear();
    EXPECT_TRUE(mRegistry.IsDestroyed());
    EXPECT_EQ(a.GetRegistryFor(5), nullptr);
    mRegistry.RemoveListener(5, &a);
    mRegistry.RemoveListener(6, &a);
    EXPECT_EQ(recorder.At("warning").size(), 1u);
}

TEST_F(ParamListenerRegistryTest, SecondaryBankIsNotifiedOnlyAfterMerging)
{
    RecordingListener primary;
    RecordingListener secondary;
    mRegistry.AddListener(&primary, 1000007, Bank::kPrimary);
    mRegistry.AddListener(&secondary, 1000007, Bank::kSecondary);
    mRegistry.NotifyListeners(1000007, ParamValue(), 2);
    EXPECT_EQ(primary.mCalls.size(), 1u);
    EXPECT_TRUE(secondary.mCalls.empty());

    mRegistry.MergeSecondaryBank(0); // another slot: nothing moves
    mRegistry.NotifyListeners(1000007, ParamValue(), 2);
    EXPECT_TRUE(secondary.mCalls.empty());

    mRegistry.MergeSecondaryBank(1);
    EXPECT_EQ(mRegistry.GetListenerCount(1000007, Bank::kSecondary), 0u);
    mRegistry.NotifyListeners(1000007, ParamValue(), 2);
    EXPECT_EQ(primary.mCalls.size(), 3u);
    EXPECT_EQ(secondary.mCalls.size(), 1u);
    EXPECT_EQ(secondary.GetRegistryFor(1000007), &mRegistry);

    // A listener still in the secondary bank can be removed from there.
    RecordingListener late;
    mRegistry.AddListener(&late, 1000008, Bank::kSecondary);
    mRegistry.RemoveListener(1000008, &late);
    EXPECT_EQ(late.GetRegistrationCount(), 0u);
}

TEST_F(ParamListenerRegistryTest, ClearSlotForgetsOnlyThatTable)
{
    RecordingListener a;
    mRegistry.AddListener(&a, 5, Bank::kPrimary);
    mRegistry.AddListener(&a, 2000005, Bank::kPrimary);
    mRegistry.AddListener(&a, 2000006, Bank::kSecondary);
    mRegistry.ClearSlot(2, Bank::kPrimary);
    EXPECT_EQ(a.GetRegistryFor(2000005), nullptr);
    EXPECT_EQ(a.GetRegistryFor(2000006), &mRegistry);
    EXPECT_EQ(a.GetRegistryFor(5), &mRegistry);
    mRegistry.NotifyListeners(2000005, ParamValue(), 2);
    mRegistry.NotifyListeners(5, ParamValue(), 2);
    EXPECT_EQ(a.mCalls.size(), 1u);
    // The id is free again for this listener.
    mRegistry.AddListener(&a, 2000005, Bank::kPrimary);
    EXPECT_TRUE(mRegistry.IsRegistered(2000005, &a, Bank::kPrimary));
}

TEST_F(ParamListenerRegistryTest, AListenerRemovingItselfDoesNotDisturbTheOthers)
{
    RecordingListener listeners[6];
    for (RecordingListener& listener : listeners)
        mRegistry.AddListener(&listener, 9, Bank::kPrimary);
    listeners[2].mOnNotify = [&](uint32_t id) { mRegistry.RemoveListener(id, &listeners[2]); };
    mRegistry.NotifyListeners(9, ParamValue(), 2);
    mRegistry.NotifyListeners(9, ParamValue(), 2);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(listeners[i].mCalls.size(), i == 2 ? 1u : 2u) << i;
}

/**
 * Two listeners of one id that each destroy the other when notified (as a GUI controller torn down
 * by another listener): whichever runs first, the other must not be called afterwards. Under
 * AddressSanitizer a call to the destroyed one is a use after free.
 */
TEST_F(ParamListenerRegistryTest, AListenerDestroyedDuringThePassIsNotCalled)
{
    for (int round = 0; round < 20; ++round)
    {
        auto first = std::make_unique<RecordingListener>();
        auto second = std::make_unique<RecordingListener>();
        int calls = 0;
        first->mOnNotify = [&](uint32_t)
        {
            ++calls;
            second.reset();
        };
        second->mOnNotify = [&](uint32_t)
        {
            ++calls;
            first.reset();
        };
        mRegistry.AddListener(first.get(), 11, Bank::kPrimary);
        mRegistry.AddListener(second.get(), 11, Bank::kPrimary);
        // Bystanders on the same id keep getting the notification.
        RecordingListener bystanders[3];
        for (RecordingListener& bystander : bystanders)
            mRegistry.AddListener(&bystander, 11, Bank::kPrimary);

        mRegistry.NotifyListeners(11, ParamValue(0.5f), 2);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ((first != nullptr) + (second != nullptr), 1);
        for (RecordingListener& bystander : bystanders)
            EXPECT_EQ(bystander.mCalls.size(), 1u);
        EXPECT_EQ(mRegistry.GetListenerCount(11, Bank::kPrimary), 4u);
    }
}

TEST_F(ParamListenerRegistryTest, NestedNotificationsAndListenersAddedDuringAPass)
{
    RecordingListener inner;
    RecordingListener added;
    RecordingListener outer;
    mRegistry.AddListener(&inner, 2, Bank::kPrimary);
    mRegistry.AddListener(&outer, 1, Bank::kPrimary);
    outer.mOnNotify = [&](uint32_t)
    {
        // A change that triggers another parameter's notification, and a new registration.
        mRegistry.NotifyListeners(2, ParamValue(0.75f), 2);
        mRegistry.AddListener(&added, 1, Bank::kPrimary);
    };
    mRegistry.NotifyListeners(1, ParamValue(0.25f), 2);
    ASSERT_EQ(inner.mCalls.size(), 1u);
    EXPECT_EQ(inner.mCalls[0].mValue.GetFloat(), 0.75f);
    EXPECT_TRUE(added.mCalls.empty()); // not part of the pass that was running
    outer.mOnNotify = nullptr;
    mRegistry.NotifyListeners(1, ParamValue(0.25f), 2);
    EXPECT_EQ(added.mCalls.size(), 1u);
}

TEST(ParamListenerRegistryLifetime, ListenersOutliveTheRegistryAndTheOtherWayRound)
{
    Halvorn::Testing::FreshLogger fresh;
    Halvorn::Testing::LogRecorder recorder("internal");
    auto early = std::make_unique<RecordingListener>();
    RecordingListener late;
    {
        ParamListenerRegistry registry;
        registry.AddListener(early.get(), 1, Bank::kPrimary);
        registry.AddListener(&late, 1, Bank::kPrimary);
        registry.AddListener(&late, 2000001, Bank::kSecondary);
        early.reset(); // removes itself
        EXPECT_EQ(registry.GetListenerCount(1, Bank::kPrimary), 1u);
    }
    // The registry is gone; the listener no longer refers to it and is destroyed quietly.
    EXPECT_EQ(late.GetRegistrationCount(), 0u);
    EXPECT_EQ(recorder.Count(), 0u);
}

} // namespace
} // namespace Halvorn::WrapperLib
