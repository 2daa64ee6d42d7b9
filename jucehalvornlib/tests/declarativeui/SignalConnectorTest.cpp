#include "DeclarativeUI/SignalConnector.h"
#include "SignalsTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Halvorn::JuceHalvornLib::DeclarativeUI;
using namespace Halvorn::JuceHalvornLib::DeclarativeUI::Testing;

namespace
{
/** One emitter and one receiver with a slot of each kind, and the connector between them. */
class Connector : public testing::Test
{
protected:
    /** The call that a slot of kind `type` records when the signal of the same kind is emitted. */
    static std::string StandardCall(SignalType type)
    {
        std::string text = std::string(SignalTypeName(type)) + "(";
        const std::string letters = ArgumentLetters(type);
        for (size_t at = 0; at < letters.size(); ++at)
            text += (at == 0 ? "" : ", ") + Emitter::StandardArgument(letters[at], at + 1);
        return text + ")";
    }

    RecordedLog mLog;
    std::vector<std::string> mCalls;
    Emitter mEmitter;
    Receiver mReceiver { mCalls };
    SignalConnector mConnector { mEmitter, mReceiver };
};

struct SlotTextCase
{
    std::string signal;
    std::string slotText;
    bool connected;
    /** Each line logged, as "category level message" with the location prefix stripped ("?" when there is none). */
    std::vector<std::string> lines;
};

std::vector<std::string> Lines(const RecordedLog& log)
{
    std::vector<std::string> lines;
    for (const auto* recorder : { &log.mInternal, &log.mDescription })
    {
        const std::string category = recorder == &log.mInternal ? "internal " : "description ";
        for (const char* level : { "warning", "error" })
            for (const auto& message : recorder->At(level))
                lines.push_back(category + level + " " + Located(message));
    }
    return lines;
}
} // namespace

TEST_F(Connector, APlainSlotOfTheSameKindIsCalledWithTheSignalsArguments)
{
    for (const SignalType type : AllConnectableKinds())
    {
        EXPECT_TRUE(mConnector.ConnectWithAdapter(SignalTypeName(type), SignalTypeName(type))) << type;
        mEmitter.Emit(type);
        EXPECT_EQ(mCalls, std::vector<std::string> { StandardCall(type) });
        mCalls.clear();
    }
    EXPECT_EQ(mLog.Count(), 0u);
    EXPECT_EQ(mEmitter.GetConnections().size(), 13u);
}

TEST(SignalConnector, SlotTextsAreReadAsDocumented)
{
    const std::vector<SlotTextCase> cases = {
        { "e_void_int",
          "e_void_double",
          false,
          { "description error [CheckConnection] The signal type e_void_int is not compatible with the slot type "
            "e_void_double" } },
        // The same pair in the adapter form goes to the adapter from (int) to (double).
        { "e_void_int", "e_void_double(0.5)", true, {} },
        { "e_void_int",
          "e_void_int(",
          false,
          { "internal warning [GetSlot] this slot has not been created: e_void_int(",
            "description error [CheckConnection] The slot e_void_int( does not exist in this component" } },
        { "e_void_int",
          "e_void_int)",
          false,
          { "description error ? Bad slot name 'e_void_int)' : Missing parenthesis." } },
        { "e_void_int", "e_void_void()", true, {} },
        { "e_void_int",
          "e_void_int()",
          false,
          { "description error [ParseAdapterArgs] Bad number of arguments for slot e_void_int. Expected 1, got 0." } },
        // Neither name is ever trimmed.
        { "e_void_int",
          "e_void_int ($1)",
          false,
          { "internal warning [GetSlot] this slot has not been created: e_void_int ",
            "description error [ConnectWithAdapter] The slot e_void_int  does not exist in this component" } },
        { " e_void_int",
          "e_void_int",
          false,
          { "internal warning [GetSignal] this signal has not been created:  e_void_int",
            "description error [CheckConnection] The signal  e_void_int does not exist in this component" } },
        // A missing signal is reported before the slot is looked up.
        { "Nope",
          "Nor this",
          false,
          { "internal warning [GetSignal] this signal has not been created: Nope",
            "description error [CheckConnection] The signal Nope does not exist in this component" } },
        { "Nope",
          "Nor(this)",
          false,
          { "internal warning [GetSignal] this signal has not been created: Nope",
            "description error [ConnectWithAdapter] The signal Nope does not exist in this component" } },
        { "e_void_int",
          "(5)",
          false,
          { "internal warning [GetSlot] this slot has not been created: ",
            "description error [ConnectWithAdapter] The slot  does not exist in this component" } },
        { "e_void_int",
          "",
          false,
          { "internal warning [GetSlot] this slot has not been created: ",
            "description error [CheckConnection] The slot  does not exist in this component" } },
    };
    for (const auto& c : cases)
    {
        RecordedLog log;
        std::vector<std::string> calls;
        Emitter emitter;
        Receiver receiver(calls);
        EXPECT_EQ(SignalConnector(emitter, receiver).ConnectWithAdapter(c.signal, c.slotText), c.connected)
            << c.slotText;
        EXPECT_EQ(Lines(log), c.lines) << c.slotText;
        EXPECT_EQ(emitter.GetConnections().size(), c.connected ? 1u : 0u) << c.slotText;
    }
}

TEST_F(Connector, DisconnectingBreaksTheConnectionOfTheSlotNameWhateverItsArguments)
{
    ASSERT_TRUE(mConnector.ConnectWithAdapter("e_void_int", "e_void_int_int($1, 7)"));
    ASSERT_TRUE(mConnector.ConnectWithAdapter("e_void_int", "e_void_double"
                                                            "(2)"));
    EXPECT_TRUE(mConnector.Disconnect("e_void_int", "e_void_int_int"));
    EXPECT_TRUE(mConnector.Disconnect("e_void_int", "e_void_double(other, arguments)"));
    mEmitter.Emit(e_void_int);
    EXPECT_TRUE(mCalls.empty());
    EXPECT_TRUE(mEmitter.GetConnections().empty());
    EXPECT_EQ(mLog.Count(), 0u);

    // A second time there is nothing to break.
    EXPECT_FALSE(mConnector.Disconnect("e_void_int", "e_void_int_int"));
    EXPECT_EQ(Lines(mLog), std::vector<std::string> {
                               "internal error ?[SignalConnector::Disconnect] connection does not exist e_void_int" });

    // After a disconnection the pair connects again.
    EXPECT_TRUE(mConnector.ConnectWithAdapter("e_void_int", "e_void_int_int($1, $1)"));
    mEmitter.Emit(e_void_int);
    EXPECT_EQ(mCalls, std::vector<std::string> { "e_void_int_int(11, 11)" });
}

TEST_F(Connector, DisconnectingReportsUnknownNames)
{
    const struct
    {
        std::string signal;
        std::string slotText;
        std::vector<std::string> lines;
    } cases[] = {
        { "Nope",
          "Nor(this)",
          { "internal warning [GetSignal] this signal has not been created: Nope",
            "description error [operator()] The signal Nope does not exist in this component" } },
        { "e_void_int",
          "Missing(1, 2)",
          { "internal warning [GetSlot] this slot has not been created: Missing",
            "description error [operator()] The slot Missing does not exist in this component" } },
        // A text ending with ")" without "(" is the slot name as a whole.
        { "e_void_int",
          "e_void_int)",
          { "internal warning [GetSlot] this slot has not been created: e_void_int)",
            "description error [operator()] The slot e_void_int) does not exist in this component" } },
        { "e_void_int",
          "e_void_int",
          { "internal error ?[SignalConnector::Disconnect] connection does not exist e_void_int" } },
    };
    for (const auto& c : cases)
    {
        mLog.Clear();
        EXPECT_FALSE(mConnector.Disconnect(c.signal, c.slotText)) << c.slotText;
        EXPECT_EQ(Lines(mLog), c.lines) << c.slotText;
    }
}

TEST_F(Connector, AnEmptySlotCallableOrANullSignalObjectIsRefused)
{
    mReceiver.RegisterSlot("Empty", e_void_int, SlotFunction<void(int)> {});
    mEmitter.RegisterSignal<void(int)>("Null", e_void_int, nullptr);

    EXPECT_FALSE(mConnector.ConnectWithAdapter("e_void_int", "Empty"));
    EXPECT_FALSE(mConnector.ConnectWithAdapter("e_void_int", "Empty($1)"));
    EXPECT_FALSE(mConnector.ConnectWithAdapter("Null", "e_void_int"));
    EXPECT_FALSE(mConnector.ConnectWithAdapter("Null", "e_void_double(1)"));
    EXPECT_EQ(Lines(mLog),
              (std::vector<std::string> {
                  "internal error ?[SignalConnector::Connect] any_cast<boost::signals2::slot<??? *> failed ",
                  "internal error ?[SignalConnector::Connect] any_cast<boost::signals2::slot<??? *> failed ",
                  "internal error ?[SignalConnector::Connect] any_cast<boost::signals2::signal<??? *> failed ",
                  "internal error ?[SignalConnector::Connect] any_cast<boost::signals2::signal<??? *> failed " }));
    EXPECT_TRUE(mEmitter.GetConnections().empty()) << "no table entry for a refused connection";
}

TEST(SignalConnector, AnObjectConnectsItsOwnSignalToItsOwnSlot)
{
    struct Both : Signals, Slots
    {
        Both()
        {
            RegisterSignal("Changed", &mChanged);
            RegisterSlot<void(int)>("Store", [this](int value) { mStored = value; });
        }
        Signal<void(int)> mChanged;
        int mStored = 0;
    } both;
    RecordedLog log;
    EXPECT_TRUE(SignalConnector(both, both).ConnectWithAdapter("Changed", "Store"));
    both.mChanged(4);
    EXPECT_EQ(both.mStored, 4);
    EXPECT_EQ(log.Count(), 0u);
}
