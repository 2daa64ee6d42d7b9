#pragma once

#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/Signals.h"
#include "DeclarativeUI/Slots.h"
#include "LogRecorder.h"
#include "LogTestSupport.h"
#include "NumberText.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <tuple>
#include <vector>

namespace Halvorn::JuceHalvornLib::DeclarativeUI::Testing
{

/**
 * The argument types of each connectable kind, one letter per argument: i int, f float,
 * s string, d double.
 */
inline const char* ArgumentLetters(SignalType type)
{
    static const char* const kLetters[kConnectableSignalTypes] = { "",   "i",   "ii", "iii", "if", "s", "ss",
                                                                   "si", "sii", "d",  "dd",  "di", "sd" };
    return kLetters[type];
}

inline std::vector<SignalType> AllConnectableKinds()
{
    std::vector<SignalType> kinds;
    for (int32_t kind = 0; kind < kConnectableSignalTypes; ++kind)
        kinds.push_back(static_cast<SignalType>(kind));
    return kinds;
}

/** How a recorded call writes a value: numbers as the shortest text that reads back exactly. */
inline std::string Text(int value)
{
    return std::to_string(value);
}
inline std::string Text(float value)
{
    return NumberText::FormatShortest(value);
}
inline std::string Text(double value)
{
    return NumberText::FormatShortest(value);
}
inline std::string Text(const std::string& value)
{
    return "'" + value + "'";
}

/** "name(a, b)" */
template <typename... Args>
std::string CallText(const std::string& name, const Args&... args)
{
    std::string text = name + "(";
    bool first = true;
    ((text += (first ? "" : ", ") + Text(args), first = false), ...);
    return text + ")";
}

/**
 * An object with one signal of each kind, named by its kind ("e_void_int"), which Emit sends
 * with the standard arguments: int 11 * position, float position + 0.5, double position + 0.25,
 * string "s" + position.
 */
class Emitter : public Signals
{
public:
    Emitter()
    {
        std::apply([this](auto&... signal) { (Register(signal), ...); }, mSignals);
    }

    /** The standard argument at `position` (from 1) of the type `letter`, as a recorded call writes it. */
    static std::string StandardArgument(char letter, size_t position)
    {
        switch (letter)
        {
        case 'i':
            return Text(static_cast<int>(11 * position));
        case 'f':
            return Text(static_cast<float>(position) + 0.5f);
        case 'd':
            return Text(static_cast<double>(position) + 0.25);
        default:
            return Text("s" + std::to_string(position));
        }
    }

    void Emit(SignalType type)
    {
        switch (type)
        {
        case e_void_void:
            std::get<0>(mSignals)();
            break;
        case e_void_int:
            std::get<1>(mSignals)(11);
            break;
        case e_void_int_int:
            std::get<2>(mSignals)(11, 22);
            break;
        case e_void_int_int_int:
            std::get<3>(mSignals)(11, 22, 33);
            break;
        case e_void_int_float:
            std::get<4>(mSignals)(11, 2.5f);
            break;
        case e_void_string:
            std::get<5>(mSignals)("s1");
            break;
        case e_void_string_string:
            std::get<6>(mSignals)("s1", "s2");
            break;
        case e_void_string_int:
            std::get<7>(mSignals)("s1", 22);
            break;
        case e_void_string_int_int:
            std::get<8>(mSignals)("s1", 22, 33);
            break;
        case e_void_double:
            std::get<9>(mSignals)(1.25);
            break;
        case e_void_double_double:
            std::get<10>(mSignals)(1.25, 2.25);
            break;
        case e_void_double_int:
            std::get<11>(mSignals)(1.25, 22);
            break;
        case e_void_string_double:
            std::get<12>(mSignals)("s1", 2.25);
            break;
        default:
            FAIL() << "no signal of kind " << type;
        }
    }

    /** The signal object of a kind, for emitting with other arguments. */
    template <SignalType Type>
    Signal<SignatureOf<Type>>& Get()
    {
        return std::get<Type>(mSignals);
    }

private:
    template <typename Sig>
    void Register(Signal<Sig>& signal)
    {
        RegisterSignal(SignalTypeName(kSignatureKind<Sig>), kSignatureKind<Sig>, &signal);
    }

    std::tuple<Signal<void()>, Signal<void(int)>, Signal<void(int, int)>, Signal<void(int, int, int)>,
               Signal<void(int, float)>, Signal<void(const std::string&)>,
               Signal<void(const std::string&, const std::string&)>, Signal<void(const std::string&, int)>,
               Signal<void(const std::string&, int, int)>, Signal<void(double)>, Signal<void(double, double)>,
               Signal<void(double, int)>, Signal<void(const std::string&, double)>>
        mSignals;
};

/**
 * An object with one slot of each kind, named by its kind, that records each call as
 * CallText(slot name, arguments...) into a shared list (so that the order of calls across
 * receivers shows).
 */
class Receiver : public Slots
{
public:
    explicit Receiver(std::vector<std::string>& calls, const std::string& tag = "") : mCalls(calls), mTag(tag)
    {
        Add<>(e_void_void);
        Add<int>(e_void_int);
        Add<int, int>(e_void_int_int);
        Add<int, int, int>(e_void_int_int_int);
        Add<int, float>(e_void_int_float);
        Add<const std::string&>(e_void_string);
        Add<const std::string&, const std::string&>(e_void_string_string);
        Add<const std::string&, int>(e_void_string_int);
        Add<const std::string&, int, int>(e_void_string_int_int);
        Add<double>(e_void_double);
        Add<double, double>(e_void_double_double);
        Add<double, int>(e_void_double_int);
        Add<const std::string&, double>(e_void_string_double);
    }

    using Slots::ExpireIncomingConnections;

private:
    template <typename... Args>
    void Add(SignalType type)
    {
        const std::string name = SignalTypeName(type);
        RegisterSlot<void(Args...)>(name, type,
                                    [this, name](Args... args) { mCalls.push_back(mTag + CallText(name, args...)); });
    }

    std::vector<std::string>& mCalls;
    std::string mTag;
};

/**
 * A message that carries the location prefix, as "[context] text": checks the "file:line " form
 * and keeps what a reader compares. Messages without the prefix come back unchanged with "?".
 */
inline std::string Located(const std::string& message)
{
    static const std::regex kPrefix(R"(^[A-Za-z]+:[0-9]+ (\[[\s\S]*)$)");
    std::smatch match;
    if (!std::regex_match(message, match, kPrefix))
        return "?" + message;
    return match[1];
}

/** Located() of each message. */
inline std::vector<std::string> Located(const std::vector<std::string>& messages)
{
    std::vector<std::string> located;
    for (const auto& message : messages)
        located.push_back(Located(message));
    return located;
}

/**
 * The lines of the three categories that signals, slots and connections write in, each kept by a
 * LogRecorder, from a fresh logger.
 */
class RecordedLog : public CLog::Output
{
public:
    RecordedLog() { CLog::GetInstance()->SetOutput(this); }
    ~RecordedLog() override { CLog::GetInstance()->RemoveOutput(this); }

    void WriteLine(const std::string& line) override
    {
        mInternal.WriteLine(line);
        mDescription.WriteLine(line);
        mGui.WriteLine(line);
    }

    size_t Count() const { return mInternal.Count() + mDescription.Count() + mGui.Count(); }

    void Clear()
    {
        mInternal.Clear();
        mDescription.Clear();
        mGui.Clear();
    }

private:
    Halvorn::Testing::FreshLogger mFresh;

public:
    Halvorn::Testing::LogRecorder mInternal { "internal" };
    Halvorn::Testing::LogRecorder mDescription { "description" };
    Halvorn::Testing::LogRecorder mGui { "gui" };
};

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI::Testing
