#include "CException.h"
#include "DeclarativeUI/Signals.h"
#include "DeclarativeUI/Slots.h"
#include "SignalsTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Halvorn;
using namespace Halvorn::JuceHalvornLib::DeclarativeUI;
using namespace Halvorn::JuceHalvornLib::DeclarativeUI::Testing;

namespace
{
/**
 * Publishes "Clicked" (a signal it creates when asked) and "Open" (a slot); with mLie it answers
 * true for any name without registering it.
 */
class OnDemand : public Signals, public Slots
{
public:
    bool RegisterSignalImpl(const std::string& name) override
    {
        ++mSignalAsks;
        if (mLie)
            return true;
        if (name != "Clicked")
            return false;
        mClicked = std::make_unique<Signal<void(int)>>();
        RegisterSignal(name, e_void_int, mClicked.get());
        return true;
    }

    bool RegisterSlotImpl(const std::string& name) override
    {
        ++mSlotAsks;
        if (mLie)
            return true;
        if (name != "Open")
            return false;
        RegisterSlot<void()>(name, e_void_void, [this] { ++mOpened; });
        return true;
    }

    std::unique_ptr<Signal<void(int)>> mClicked;
    int mSignalAsks = 0;
    int mSlotAsks = 0;
    int mOpened = 0;
    bool mLie = false;
};

/** A slot callable that says which one it is when called. */
SlotFunction<void(int)> Marking(std::vector<std::string>& calls, const std::string& mark)
{
    return [&calls, mark](int value) { calls.push_back(mark + std::to_string(value)); };
}

std::string MessageOf(const CException& error)
{
    const std::string what = error.what();
    return what.substr(0, what.rfind('('));
}
} // namespace

TEST(SignalRegistry, ANameRegisteredTwiceKeepsItsFirstEntryAndWarnsOnce)
{
    RecordedLog log;
    Signals signals;
    Signal<void(int)> first;
    Signal<void(int)> second;
    signals.RegisterSignal("Changed", e_void_int, &first);
    signals.RegisterSignal("Changed", e_void_int, &second);

    Slots slots;
    std::vector<std::string> calls;
    slots.RegisterSlot("Set", e_void_int, Marking(calls, "first "));
    slots.RegisterSlot("Set", e_void_int, Marking(calls, "second "));

    EXPECT_EQ(log.mInternal.At("warning"),
              (std::vector<std::string> { "[RegisterSignal] signal is registered for the second time : Changed",
                                          "[RegisterSlot] slot is registered for the second time : Set" }));
    EXPECT_EQ(log.Count(), 2u);

    SignalInfo signal;
    ASSERT_TRUE(signals.GetSignal("Changed", signal));
    EXPECT_EQ(boost::any_cast<Signal<void(int)>*>(signal.value), &first);
    SignalInfo slot;
    ASSERT_TRUE(slots.GetSlot("Set", slot));
    boost::any_cast<SlotFunction<void(int)>>(slot.value)(3);
    EXPECT_EQ(calls, std::vector<std::string> { "first 3" });
}

TEST(SignalRegistry, ANameRegisteredOnDemandIsCreatedOnceAndThenFound)
{
    RecordedLog log;
    OnDemand object;
    SignalInfo signal;
    ASSERT_TRUE(object.GetSignal("Clicked", signal));
    EXPECT_EQ(signal.name, "Clicked");
    EXPECT_EQ(signal.type, e_void_int);
    EXPECT_EQ(boost::any_cast<Signal<void(int)>*>(signal.value), object.mClicked.get());
    ASSERT_TRUE(object.GetSignal("Clicked", signal));
    EXPECT_EQ(object.GetSignalType("Clicked"), e_void_int);
    EXPECT_EQ(object.mSignalAsks, 1) << "later lookups find the entry without asking again";

    SignalInfo slot;
    ASSERT_TRUE(object.GetSlot("Open", slot));
    ASSERT_TRUE(object.GetSlot("Open", slot));
    EXPECT_EQ(object.mSlotAsks, 1);
    boost::any_cast<SlotFunction<void()>>(slot.value)();
    EXPECT_EQ(object.mOpened, 1);
    EXPECT_EQ(log.Count(), 0u);
}

TEST(SignalRegistry, AMissingNameIsAskedForAndReportedOnEveryLookup)
{
    RecordedLog log;
    OnDemand object;
    SignalInfo untouched { "kept", e_void_double, boost::any(42) };
    for (int round = 0; round < 2; ++round)
    {
        EXPECT_FALSE(object.GetSignal("Missing", untouched));
        EXPECT_FALSE(object.GetSlot("Missing", untouched));
    }
    EXPECT_EQ(object.mSignalAsks, 2);
    EXPECT_EQ(object.mSlotAsks, 2);
    EXPECT_EQ(untouched.name, "kept");
    EXPECT_EQ(untouched.type, e_void_double);
    EXPECT_EQ(boost::any_cast<int>(untouched.value), 42);
    EXPECT_EQ(Located(log.mInternal.At("warning")),
              (std::vector<std::string> { "[GetSignal] this signal has not been created: Missing",
                                          "[GetSlot] this slot has not been created: Missing",
                                          "[GetSignal] this signal has not been created: Missing",
                                          "[GetSlot] this slot has not been created: Missing" }));

    // A plain registry declines every name.
    log.Clear();
    Signals plain;
    EXPECT_FALSE(plain.GetSignal("Anything", untouched));
    EXPECT_EQ(Located(log.mInternal.At("warning")),
              std::vector<std::string> { "[GetSignal] this signal has not been created: Anything" });
}

TEST(SignalRegistry, AHookThatAnswersTrueWithoutRegisteringFailsTheLookup)
{
    RecordedLog log;
    OnDemand object;
    object.mLie = true;
    SignalInfo entry;
    EXPECT_FALSE(object.GetSignal("Clicked", entry));
    EXPECT_FALSE(object.GetSlot("Open", entry));
    EXPECT_EQ(Located(log.mInternal.At("error")),
              (std::vector<std::string> { "[GetSignal] SHOULD NEVER HAPPEN - this signal is not registered: Clicked",
                                          "[GetSlot] SHOULD NEVER HAPPEN - this slot is not registered: Open" }));
    EXPECT_TRUE(log.mInternal.At("warning").empty());
}

TEST(SignalRegistry, KindQueriesThrowForANameThatCannotBeFound)
{
    RecordedLog log;
    OnDemand object;
    EXPECT_EQ(object.GetSlotType("Open"), e_void_void);
    try
    {
        object.GetSlotType("Close");
        FAIL() << "no exception";
    }
    catch (const CException& error)
    {
        EXPECT_EQ(MessageOf(error), "this slot is not registered: Close");
    }
    try
    {
        object.GetSignalType("Pressed");
        FAIL() << "no exception";
    }
    catch (const CException& error)
    {
        EXPECT_EQ(MessageOf(error), "this signal is not registered: Pressed");
    }
}

TEST(SignalRegistry, NamesAreCaseSensitiveAndSignalsAndSlotsAreSeparateEntries)
{
    RecordedLog log;
    OnDemand object;
    Signal<void(double)> value;
    object.RegisterSignal("Value", e_void_double, &value);
    object.RegisterSlot<void(const std::string&)>("Value", e_void_string, [](const std::string&) {});
    object.RegisterSlot<void(int)>("value", e_void_int, [](int) {});

    EXPECT_EQ(object.GetSignalType("Value"), e_void_double);
    EXPECT_EQ(object.GetSlotType("Value"), e_void_string);
    EXPECT_EQ(object.GetSlotType("value"), e_void_int);
    SignalInfo entry;
    EXPECT_FALSE(object.GetSignal("value", entry));
    EXPECT_FALSE(object.GetSlot("VALUE", entry));
    EXPECT_TRUE(log.mInternal.At("error").empty()) << "no second registration among these";
}

TEST(SignalRegistry, TheEntryOfALookupIsACopy)
{
    RecordedLog log;
    Signals signals;
    Signal<void()> pressed;
    signals.RegisterSignal("Pressed", &pressed);
    SignalInfo entry;
    ASSERT_TRUE(signals.GetSignal("Pressed", entry));
    entry.name = "Other";
    entry.type = e_void_string;
    entry.value = 5;

    SignalInfo again;
    ASSERT_TRUE(signals.GetSignal("Pressed", again));
    EXPECT_EQ(again.name, "Pressed");
    EXPECT_EQ(again.type, e_void_void);
    EXPECT_EQ(boost::any_cast<Signal<void()>*>(again.value), &pressed);
}

TEST(SignalRegistry, AKindThatIsNotTheSignaturesIsCorrectedAndReported)
{
    // A wrong kind would make every connection of the name throw a bad cast far from the mistake.
    RecordedLog log;
    Signals signals;
    Signal<void(int)> changed;
    signals.RegisterSignal("Changed", e_void_double, &changed);
    Slots slots;
    slots.RegisterSlot<void(const std::string&)>("SetText", e_void_int, [](const std::string&) {});

    EXPECT_EQ(signals.GetSignalType("Changed"), e_void_int);
    EXPECT_EQ(slots.GetSlotType("SetText"), e_void_string);
    EXPECT_EQ(log.mInternal.At("error"),
              (std::vector<std::string> {
                  "[RegisterSignal] signal Changed registered as e_void_double has the signature of e_void_int: "
                  "registered as e_void_int",
                  "[RegisterSlot] slot SetText registered as e_void_int has the signature of e_void_string: "
                  "registered as e_void_string" }));
}

TEST(SignalRegistry, KindNamesFollowTheFixedTable)
{
    const char* const names[] = { "e_void_void",          "e_void_int",           "e_void_int_int",
                                  "e_void_int_int_int",   "e_void_int_float",     "e_void_string",
                                  "e_void_string_string", "e_void_string_int",    "e_void_string_int_int",
                                  "e_void_double",        "e_void_double_double", "e_void_double_int",
                                  "e_void_string_double", "e_void_bytes" };
    for (int32_t kind = 0; kind <= e_void_bytes; ++kind)
        EXPECT_STREQ(SignalTypeName(static_cast<SignalType>(kind)), names[kind]) << kind;
    EXPECT_STREQ(SignalTypeName(static_cast<SignalType>(14)), "unknown signal type");
    EXPECT_STREQ(SignalTypeName(static_cast<SignalType>(-1)), "unknown signal type");
    static_assert(kSignatureKind<void(const std::string&, double)> == 12);
    static_assert(kSignatureKind<void(double)> == 9);
    static_assert(std::is_same_v<SignatureOf<e_void_string_int>, void(const std::string&, int)>);
}
