#include "DeclarativeUI/ConnectionKey.h"
#include "DeclarativeUI/SignalConnector.h"
#include "SignalsTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Halvorn::JuceHalvornLib::DeclarativeUI;
using namespace Halvorn::JuceHalvornLib::DeclarativeUI::Testing;

namespace
{
class TypedConnection : public testing::Test
{
protected:
    bool Connect(Slots& receiver, const std::string& signal, const std::string& slotText)
    {
        return SignalConnector(mEmitter, receiver).ConnectWithAdapter(signal, slotText);
    }

    RecordedLog mLog;
    std::vector<std::string> mCalls;
    Emitter mEmitter;
};

const std::string kAlreadyExists = "[SignalConnector::Connect] connection already exists e_void_int";
} // namespace

TEST_F(TypedConnection, APairConnectsOnceWhateverFormAndArguments)
{
    Receiver receiver(mCalls);
    const struct
    {
        const char* first;
        const char* second;
    } pairs[] = {
        { "e_void_int", "e_void_int" },
        { "e_void_int", "e_void_int(5)" },
        { "e_void_int($1)", "e_void_int" },
        { "e_void_int($1)", "e_void_int(7)" },
    };
    for (const auto& pair : pairs)
    {
        mLog.Clear();
        mCalls.clear();
        EXPECT_TRUE(Connect(receiver, "e_void_int", pair.first)) << pair.first;
        EXPECT_FALSE(Connect(receiver, "e_void_int", pair.second)) << pair.second;
        EXPECT_EQ(mLog.mInternal.At("error"), std::vector<std::string> { kAlreadyExists }) << pair.second;
        mEmitter.Emit(e_void_int);
        EXPECT_EQ(mCalls, std::vector<std::string> { "e_void_int(11)" }) << "the first connection stays, called once";
        EXPECT_TRUE(SignalConnector(mEmitter, receiver).Disconnect("e_void_int", "e_void_int"));
    }
}

TEST_F(TypedConnection, SlotsRunInTheOrderInWhichTheyWereConnected)
{
    Receiver a(mCalls, "A:");
    Receiver b(mCalls, "B:");
    // The same slot name on two objects: two keys.
    ASSERT_TRUE(Connect(b, "e_void_int", "e_void_int"));
    ASSERT_TRUE(Connect(a, "e_void_int", "e_void_int"));
    ASSERT_TRUE(Connect(a, "e_void_int", "e_void_void()"));
    ASSERT_TRUE(Connect(b, "e_void_int", "e_void_int_int(3, $1)"));
    mEmitter.Emit(e_void_int);
    EXPECT_EQ(mCalls, (std::vector<std::string> { "B:e_void_int(11)", "A:e_void_int(11)", "A:e_void_void()",
                                                  "B:e_void_int_int(3, 11)" }));
    EXPECT_EQ(mEmitter.GetConnections().size(), 4u);
    EXPECT_EQ(mLog.Count(), 0u);
}

TEST_F(TypedConnection, AReceiverDestroyedFirstIsNeverCalledAndItsConnectionsCountAsGone)
{
    auto receiver = std::make_unique<Receiver>(mCalls);
    ASSERT_TRUE(Connect(*receiver, "e_void_string", "e_void_string"));
    ASSERT_TRUE(Connect(*receiver, "e_void_string", "e_void_int(4)"));
    ASSERT_TRUE(Connect(*receiver, "e_void_double", "e_void_double_int($1, 2)"));
    receiver.reset();

    // Under the address sanitizer a call would be a use of freed memory; without it, a record.
    mEmitter.Emit(e_void_string);
    mEmitter.Emit(e_void_double);
    EXPECT_TRUE(mCalls.empty());
    for (const auto& [key, connection] : mEmitter.GetConnections())
        EXPECT_FALSE(connection.connected()) << key.signalName << " -> " << key.slotName;

    // Other receivers of the same signals go on working.
    Receiver other(mCalls);
    ASSERT_TRUE(Connect(other, "e_void_string", "e_void_string"));
    mEmitter.Emit(e_void_string);
    EXPECT_EQ(mCalls, std::vector<std::string> { "e_void_string('s1')" });
    EXPECT_EQ(mLog.Count(), 0u);
}

TEST_F(TypedConnection, AnExpiredReceiverStopsReceivingAndTakesNoNewConnection)
{
    Receiver receiver(mCalls);
    ASSERT_TRUE(Connect(receiver, "e_void_int", "e_void_int"));
    receiver.ExpireIncomingConnections();
    mEmitter.Emit(e_void_int);
    EXPECT_TRUE(mCalls.empty());
    EXPECT_FALSE(Connect(receiver, "e_void_void", "e_void_void"));
    EXPECT_EQ(
        mLog.mInternal.At("error"),
        std::vector<std::string> { "[SignalConnector::Connect] the receiver of slot e_void_void is being destroyed" });
}

TEST_F(TypedConnection, AConnectionBrokenElsewhereCountsAsAbsentAndItsEntryIsReused)
{
    Receiver receiver(mCalls);
    ASSERT_TRUE(Connect(receiver, "e_void_int", "e_void_int"));
    mEmitter.GetConnections().begin()->second.disconnect();
    EXPECT_TRUE(Connect(receiver, "e_void_int", "e_void_int(9)"));
    EXPECT_EQ(mEmitter.GetConnections().size(), 1u);
    mEmitter.Emit(e_void_int);
    EXPECT_EQ(mCalls, std::vector<std::string> { "e_void_int(9)" });
    EXPECT_EQ(mLog.Count(), 0u);
}

TEST_F(TypedConnection, AnEmitterDestroyedFirstLeavesItsReceiversUsable)
{
    Receiver receiver(mCalls);
    {
        Emitter emitter;
        ASSERT_TRUE(SignalConnector(emitter, receiver).ConnectWithAdapter("e_void_int", "e_void_int"));
    }
    ASSERT_TRUE(Connect(receiver, "e_void_int", "e_void_int"));
    mEmitter.Emit(e_void_int);
    EXPECT_EQ(mCalls, std::vector<std::string> { "e_void_int(11)" });
}

TEST(ConnectionKey, KeysAreOrderedFieldByFieldNamesByteByByte)
{
    Signals emitters[2];
    Slots receivers[2];
    Signals* const lowEmitter = std::less<Signals*>()(&emitters[0], &emitters[1]) ? &emitters[0] : &emitters[1];
    Signals* const highEmitter = lowEmitter == &emitters[0] ? &emitters[1] : &emitters[0];
    Slots* const lowReceiver = std::less<Slots*>()(&receivers[0], &receivers[1]) ? &receivers[0] : &receivers[1];
    Slots* const highReceiver = lowReceiver == &receivers[0] ? &receivers[1] : &receivers[0];

    // Each key comes before the next one.
    const std::vector<ConnectionKey> ascending = {
        { lowEmitter, "B", highReceiver, "z" },
        { lowEmitter, "Value", lowReceiver, "a" },
        { lowEmitter, "Value", lowReceiver, "ab" }, // the shorter name first
        { lowEmitter, "Value", lowReceiver, "b" },
        { lowEmitter, "Value", highReceiver, "a" }, // the receiver before the slot name
        { lowEmitter, "ValueChanged", lowReceiver, "a" },
        { lowEmitter, "a", lowReceiver, "a" },                 // upper case bytes before lower case ones
        { lowEmitter, "\xC3\xA9t\xC3\xA9", lowReceiver, "a" }, // bytes above 0x7F last
        { highEmitter, "A", lowReceiver, "a" },                // the emitter before everything else
    };
    for (size_t at = 0; at + 1 < ascending.size(); ++at)
    {
        EXPECT_TRUE(ascending[at] < ascending[at + 1]) << at;
        EXPECT_FALSE(ascending[at + 1] < ascending[at]) << at;
        EXPECT_FALSE(ascending[at] < ascending[at]) << at;
    }
}
