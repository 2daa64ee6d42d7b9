#include "DeclarativeUI/AdapterArguments.h"
#include "DeclarativeUI/SignalConnector.h"
#include "ProcessLocale.h"
#include "SignalsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Halvorn::JuceHalvornLib::DeclarativeUI;
using namespace Halvorn::JuceHalvornLib::DeclarativeUI::Testing;

namespace
{
/** A literal of each parameter type, and how the slot records it. */
struct Literal
{
    const char* text;
    const char* recorded;
};

Literal LiteralOf(char letter)
{
    switch (letter)
    {
    case 'i':
        return { "-7", "-7" };
    case 'f':
        return { "1.5", "1.5" };
    case 'd':
        return { "2.125", "2.125" };
    default:
        return { "'x, y'", "'x, y'" };
    }
}

/** "name(" + each piece + ")", the pieces separated by ", ". */
std::string Joined(const std::string& name, const std::vector<std::string>& pieces)
{
    std::string text = name + "(";
    for (size_t at = 0; at < pieces.size(); ++at)
        text += (at == 0 ? "" : ", ") + pieces[at];
    return text + ")";
}

/**
 * The adapter from `signal` to the slot of kind `slot`, each slot parameter fed by the first
 * signal argument of its type ("$k") or, when the signal has none, by a literal; `call` is what the
 * slot records when the signal is emitted with the standard arguments.
 */
void MappedArguments(SignalType signal, SignalType slot, std::string& slotText, std::string& call)
{
    const std::string from = ArgumentLetters(signal);
    std::vector<std::string> tokens;
    std::vector<std::string> values;
    for (const char letter : std::string(ArgumentLetters(slot)))
    {
        const size_t found = from.find(letter);
        if (found == std::string::npos)
        {
            tokens.push_back(LiteralOf(letter).text);
            values.push_back(LiteralOf(letter).recorded);
            continue;
        }
        tokens.push_back("$" + std::to_string(found + 1));
        values.push_back(Emitter::StandardArgument(letter, found + 1));
    }
    slotText = Joined(SignalTypeName(slot), tokens);
    call = Joined(SignalTypeName(slot), values);
}

struct AdapterCase
{
    SignalType signal;
    std::string slotText;
    /** The recorded call when connected, else the one message. */
    std::string outcome;
};
} // namespace

TEST(SignalAdapters, EveryPairOfKindsAdaptsLiterals)
{
    for (const SignalType signal : AllConnectableKinds())
    {
        RecordedLog log;
        std::vector<std::string> calls;
        Emitter emitter;
        Receiver receiver(calls);
        std::vector<std::string> expected;
        for (const SignalType slot : AllConnectableKinds())
        {
            std::vector<std::string> tokens;
            std::vector<std::string> values;
            for (const char letter : std::string(ArgumentLetters(slot)))
            {
                tokens.push_back(LiteralOf(letter).text);
                values.push_back(LiteralOf(letter).recorded);
            }
            const std::string slotText = Joined(SignalTypeName(slot), tokens);
            EXPECT_TRUE(SignalConnector(emitter, receiver).ConnectWithAdapter(SignalTypeName(signal), slotText))
                << SignalTypeName(signal) << " -> " << slotText;
            expected.push_back(Joined(SignalTypeName(slot), values));
        }
        emitter.Emit(signal);
        EXPECT_EQ(calls, expected) << SignalTypeName(signal);
        EXPECT_EQ(log.Count(), 0u) << SignalTypeName(signal);
    }
}

TEST(SignalAdapters, EveryPairOfKindsMapsTheSignalsArgumentsOfTheSameType)
{
    for (const SignalType signal : AllConnectableKinds())
    {
        RecordedLog log;
        std::vector<std::string> calls;
        Emitter emitter;
        Receiver receiver(calls);
        std::vector<std::string> expected;
        for (const SignalType slot : AllConnectableKinds())
        {
            std::string slotText;
            std::string call;
            MappedArguments(signal, slot, slotText, call);
            EXPECT_TRUE(SignalConnector(emitter, receiver).ConnectWithAdapter(SignalTypeName(signal), slotText))
                << SignalTypeName(signal) << " -> " << slotText;
            expected.push_back(call);
        }
        emitter.Emit(signal);
        EXPECT_EQ(calls, expected) << SignalTypeName(signal);
        EXPECT_EQ(log.Count(), 0u) << SignalTypeName(signal);
    }
}

TEST(SignalAdapters, ArgumentListsAreCheckedAgainstTheSlotAndTheSignal)
{
    const std::vector<AdapterCase> cases = {
        { e_void_int_float, "e_void_int_float($1, $2)", "e_void_int_float(11, 2.5)" },
        { e_void_string_int_int, "e_void_int_int_int($3, $2, $3)", "e_void_int_int_int(33, 22, 33)" },
        { e_void_string, "e_void_string_string($1, `it's`)", "e_void_string_string('s1', 'it's')" },
        { e_void_string, "e_void_string('$1')", "e_void_string('$1')" },
        { e_void_double, "e_void_string_double(\"\", $1)",
          "[ParseAdapterArgs] Bad value '\"\"' for argument 1 of slot e_void_string_double. Expected a string.\n"
          "(exception: a text is written between matching ' or ` quotes)" },
        { e_void_int_float, "e_void_int_int($2, 1)",
          "[ParseAdapterArgs] Can't connect argument $2 of signal e_void_int_float to argument 1 of slot "
          "e_void_int_int: not the same type" },
        // An int argument does not feed a float or a double parameter.
        { e_void_int, "e_void_int_float(1, $1)",
          "[ParseAdapterArgs] Can't connect argument $1 of signal e_void_int to argument 2 of slot "
          "e_void_int_float: not the same type" },
        { e_void_int, "e_void_double($1)",
          "[ParseAdapterArgs] Can't connect argument $1 of signal e_void_int to argument 1 of slot e_void_double: "
          "not the same type" },
        { e_void_int, "e_void_int($2)",
          "[ParseAdapterArgs] Can't connect argument $2 of signal e_void_int to argument 1 of slot e_void_int: "
          "signal has 1 arguments." },
        { e_void_void, "e_void_string($3)",
          "[ParseAdapterArgs] Can't connect argument $3 of signal e_void_void to argument 1 of slot e_void_string: "
          "signal has 0 arguments." },
        // Only $1 to $3 refer to the signal: other tokens are literals.
        { e_void_int, "e_void_int($4)",
          "[ParseAdapterArgs] Bad value '$4' for argument 1 of slot e_void_int. Expected a int.\n"
          "(exception: not a base-10 integer)" },
        { e_void_int, "e_void_int_int($0, 1)",
          "[ParseAdapterArgs] Bad value '$0' for argument 1 of slot e_void_int_int. Expected a int.\n"
          "(exception: not a base-10 integer)" },
        { e_void_string, "e_void_int('5')",
          "[ParseAdapterArgs] Bad value ''5'' for argument 1 of slot e_void_int. Expected a int.\n"
          "(exception: not a base-10 integer)" },
        { e_void_string, "e_void_string(text)",
          "[ParseAdapterArgs] Bad value 'text' for argument 1 of slot e_void_string. Expected a string.\n"
          "(exception: a text is written between matching ' or ` quotes)" },
        { e_void_void, "e_void_int_float(1, 2.5f)",
          "[ParseAdapterArgs] Bad value '2.5f' for argument 2 of slot e_void_int_float. Expected a float.\n"
          "(exception: not a decimal number in the range of float)" },
        { e_void_void, "e_void_double(1e999)",
          "[ParseAdapterArgs] Bad value '1e999' for argument 1 of slot e_void_double. Expected a double.\n"
          "(exception: not a decimal number in the range of double)" },
        { e_void_void, "e_void_int(4294967296)",
          "[ParseAdapterArgs] Bad value '4294967296' for argument 1 of slot e_void_int. Expected a int.\n"
          "(exception: out of the range of int)" },
        // The first fault stops the reading.
        { e_void_void, "e_void_int_int(x, y)",
          "[ParseAdapterArgs] Bad value 'x' for argument 1 of slot e_void_int_int. Expected a int.\n"
          "(exception: not a base-10 integer)" },
        { e_void_int, "e_void_int_int(1)",
          "[ParseAdapterArgs] Bad number of arguments for slot e_void_int_int. Expected 2, got 1." },
        { e_void_int, "e_void_void($1)",
          "[ParseAdapterArgs] Bad number of arguments for slot e_void_void. Expected 0, got 1." },
        { e_void_int, "e_void_int(1 2)",
          "[TokenizeAdapterArgs] Bad argument list: e_void_int(1 2): missing comma after 1" },
    };
    for (const auto& c : cases)
    {
        RecordedLog log;
        std::vector<std::string> calls;
        Emitter emitter;
        Receiver receiver(calls);
        const bool connected =
            SignalConnector(emitter, receiver).ConnectWithAdapter(SignalTypeName(c.signal), c.slotText);
        const bool expectConnected = c.outcome.front() != '[';
        EXPECT_EQ(connected, expectConnected) << c.slotText;
        if (expectConnected)
        {
            emitter.Emit(c.signal);
            EXPECT_EQ(calls, std::vector<std::string> { c.outcome }) << c.slotText;
            EXPECT_EQ(log.Count(), 0u) << c.slotText;
            continue;
        }
        EXPECT_EQ(Located(log.mDescription.At("error")), std::vector<std::string> { c.outcome }) << c.slotText;
        EXPECT_EQ(log.Count(), 1u) << c.slotText;
        EXPECT_TRUE(emitter.GetConnections().empty()) << c.slotText;
    }
}

TEST(AdapterLiterals, TokensConvertToTheParameterTypeOrGiveTheReason)
{
    const struct
    {
        const char* token;
        const char* asInt;
        const char* asFloat;
        const char* asDouble;
    } cases[] = {
        { "42", "42", "42", "42" },
        { "-42", "-42", "-42", "-42" },
        { "+42", "42", "42", "42" },
        { "0", "0", "0", "0" },
        { "2147483647", "2147483647", "2147483648", "2147483647" }, // the nearest float
        { "-2147483648", "-2147483648", "-2147483648", "-2147483648" },
        { "2147483648", "out of range", "2147483648", "2147483648" },
        { "0.1", "invalid", "0.1", "0.1" },
        { "-1.5e3", "invalid", "-1500", "-1500" },
        { "1e39", "invalid", "invalid", "1e+39" },
        { "12abc", "invalid", "invalid", "invalid" },
        { "0x10", "invalid", "invalid", "invalid" },
        { "1,5", "invalid", "invalid", "invalid" },
        { "+-5", "invalid", "invalid", "invalid" },
        { "+", "invalid", "invalid", "invalid" },
        { "", "invalid", "invalid", "invalid" },
        { "'5'", "invalid", "invalid", "invalid" },
    };
    const auto outcome = [](std::string_view token, auto value) -> std::string
    {
        try
        {
            AdapterArguments::ReadLiteral(token, value);
            return Text(value);
        }
        catch (const std::out_of_range&)
        {
            return "out of range";
        }
        catch (const std::invalid_argument&)
        {
            return "invalid";
        }
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(outcome(c.token, int {}), c.asInt) << c.token;
        EXPECT_EQ(outcome(c.token, float {}), c.asFloat) << c.token;
        EXPECT_EQ(outcome(c.token, double {}), c.asDouble) << c.token;
    }

    const struct
    {
        const char* token;
        const char* text;
    } texts[] = {
        { "'a b, c'", "a b, c" }, { "`it's`", "it's" }, { "''", "" },         { "'a`", nullptr },
        { "a", nullptr },         { "'", nullptr },     { "\"a\"", nullptr },
    };
    for (const auto& c : texts)
    {
        std::string value = "untouched";
        if (c.text == nullptr)
        {
            EXPECT_THROW(AdapterArguments::ReadLiteral(c.token, value), std::invalid_argument) << c.token;
            EXPECT_EQ(value, "untouched");
            continue;
        }
        AdapterArguments::ReadLiteral(c.token, value);
        EXPECT_EQ(value, c.text);
    }

    float infinity = 0;
    AdapterArguments::ReadLiteral("inf", infinity);
    EXPECT_TRUE(std::isinf(infinity));
}

class AdapterLiteralsLocale : public Halvorn::Testing::ProcessLocaleTest
{
};

TEST_P(AdapterLiteralsLocale, NumbersAreReadWithAPointWhateverTheProcessLocale)
{
    RecordedLog log;
    std::vector<std::string> calls;
    Emitter emitter;
    Receiver receiver(calls);
    SignalConnector connector(emitter, receiver);
    EXPECT_TRUE(connector.ConnectWithAdapter("e_void_void", "e_void_int_float(1, 2.5)"));
    EXPECT_TRUE(connector.ConnectWithAdapter("e_void_void", "e_void_double_double(0.125, -1e-3)"));
    EXPECT_FALSE(connector.ConnectWithAdapter("e_void_int", "e_void_double('0,5')"));
    emitter.Emit(e_void_void);
    EXPECT_EQ(calls, (std::vector<std::string> { "e_void_int_float(1, 2.5)", "e_void_double_double(0.125, -0.001)" }));

    double value = 0;
    EXPECT_THROW(AdapterArguments::ReadLiteral("0,5", value), std::invalid_argument);
}

INSTANTIATE_TEST_SUITE_P(Locales, AdapterLiteralsLocale, testing::Values("C", "de_DE.UTF-8", "fr_FR.UTF-8"));
