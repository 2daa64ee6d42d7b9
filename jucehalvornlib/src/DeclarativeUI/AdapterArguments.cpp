#include "DeclarativeUI/AdapterArguments.h"

#include "DeclarativeUI/SignalConnector.h"
#include "DeclarativeUI/SignalsLog.h"
#include "NumberText.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <stdexcept>

namespace Halvorn::JuceHalvornLib::DeclarativeUI
{

namespace
{
constexpr const char* kDescription = "description";
constexpr const char* kParseContext = "ParseAdapterArgs";
constexpr const char* kTokenizeContext = "TokenizeAdapterArgs";

bool IsQuote(char character)
{
    return character == '\'' || character == '`';
}

/** The number's text without one leading '+', which the number readers below do not take. */
std::string_view WithoutPlus(std::string_view token)
{
    if (token.size() > 1 && token.front() == '+' && token[1] != '-' && token[1] != '+')
        token.remove_prefix(1);
    return token;
}

template <typename Real>
void ReadReal(std::string_view token, Real& value, const char* reason)
{
    // A whole decimal number: "12abc" and "0x1p3" are refused rather than read in part.
    Real read {};
    if (!NumberText::ReadWhole(WithoutPlus(token), read))
        throw std::invalid_argument(reason);
    value = read;
}

void LogTokenizeError(std::string_view slotName, std::string_view args, char quote, std::string_view what,
                      std::string_view token = {})
{
    if (quote != '\0')
    {
        HALVORN_DUI_LOG_AT(kDescription, CLog::kError, kTokenizeContext, "Bad argument list: ", slotName, "(", args,
                           ")", ": mismatched ", quote, " quote.");
        return;
    }
    HALVORN_DUI_LOG_AT(kDescription, CLog::kError, kTokenizeContext, "Bad argument list: ", slotName, "(", args, ")",
                       what, token);
}
} // namespace

bool SignalConnector::TokenizeAdapterArgs(std::string_view args, std::vector<std::string_view>& tokens,
                                          std::string_view slotName)
{
    const size_t last = args.find_last_not_of(' ');
    if (last == std::string_view::npos)
        return true;
    args = args.substr(0, last + 1);
    if (args.back() == ',')
    {
        LogTokenizeError(slotName, args, '\0', ": missing argument after last comma");
        return false;
    }
    size_t at = args.find_first_not_of(' ');
    while (true)
    {
        if (args[at] == ',')
        {
            LogTokenizeError(slotName, args, '\0', ": missing argument before comma.");
            return false;
        }
        size_t end = 0;
        if (IsQuote(args[at]))
        {
            const size_t close = args.find(args[at], at + 1);
            if (close == std::string_view::npos)
            {
                LogTokenizeError(slotName, args, args[at], {});
                return false;
            }
            end = close + 1;
        }
        else
        {
            end = std::min(args.find_first_of(" ,", at), args.size());
        }
        const std::string_view token = args.substr(at, end - at);
        tokens.push_back(token);
        at = args.find_first_not_of(' ', end);
        if (at == std::string_view::npos)
            return true;
        if (args[at] != ',')
        {
            LogTokenizeError(slotName, args, '\0', ": missing comma after ", token);
            return false;
        }
        // Trailing spaces are gone and the list does not end with a comma: something follows.
        at = args.find_first_not_of(' ', at + 1);
    }
}

namespace AdapterArguments
{

size_t SignalArgumentIndex(std::string_view token)
{
    if (token.size() == 2 && token[0] == '$' && token[1] >= '1' && token[1] <= '3')
        return static_cast<size_t>(token[1] - '0');
    return 0;
}

void ReadLiteral(std::string_view token, int& value)
{
    const std::string_view digits = WithoutPlus(token);
    int read = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), read, 10);
    if (error == std::errc::result_out_of_range)
        throw std::out_of_range("out of the range of int");
    if (error != std::errc() || end != digits.data() + digits.size())
        throw std::invalid_argument("not a base-10 integer");
    value = read;
}

void ReadLiteral(std::string_view token, float& value)
{
    ReadReal(token, value, "not a decimal number in the range of float");
}

void ReadLiteral(std::string_view token, double& value)
{
    ReadReal(token, value, "not a decimal number in the range of double");
}

void ReadLiteral(std::string_view token, std::string& value)
{
    if (token.size() < 2 || !IsQuote(token.front()) || token.back() != token.front())
        throw std::invalid_argument("a text is written between matching ' or ` quotes");
    value.assign(token.substr(1, token.size() - 2));
}

template <typename T>
bool ReadParameter(std::string_view token, size_t position, std::string_view slotName, T& value)
{
    try
    {
        ReadLiteral(token, value);
        return true;
    }
    catch (const std::exception& error)
    {
        HALVORN_DUI_LOG_AT(kDescription, CLog::kError, kParseContext, "Bad value '", token, "' for argument ", position,
                           " of slot ", slotName, ". Expected a ", kTypeName<T>,
                           ".\n(exception: ", std::string_view(error.what()), ")");
        return false;
    }
}

template bool ReadParameter<int>(std::string_view, size_t, std::string_view, int&);
template bool ReadParameter<float>(std::string_view, size_t, std::string_view, float&);
template bool ReadParameter<double>(std::string_view, size_t, std::string_view, double&);
template bool ReadParameter<std::string>(std::string_view, size_t, std::string_view, std::string&);

void LogArgumentCount(std::string_view slotName, size_t expected, size_t got)
{
    HALVORN_DUI_LOG_AT(kDescription, CLog::kError, kParseContext, "Bad number of arguments for slot ", slotName,
                       ". Expected ", expected, ", got ", got, ".");
}

void LogMissingSignalArgument(std::string_view token, std::string_view signalName, size_t position,
                              std::string_view slotName, size_t count)
{
    HALVORN_DUI_LOG_AT(kDescription, CLog::kError, kParseContext, "Can't connect argument ", token, " of signal ",
                       signalName, " to argument ", position, " of slot ", slotName, ": signal has ", count,
                       " arguments.");
}

void LogNotSameType(std::string_view token, std::string_view signalName, size_t position, std::string_view slotName)
{
    HALVORN_DUI_LOG_AT(kDescription, CLog::kError, kParseContext, "Can't connect argument ", token, " of signal ",
                       signalName, " to argument ", position, " of slot ", slotName, ": not the same type");
}

void LogEmptySlot()
{
    SignalsLog::Plain("internal", CLog::kError,
                      "[SignalConnector::Connect] any_cast<boost::signals2::slot<??? *> failed ");
}

} // namespace AdapterArguments

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI
