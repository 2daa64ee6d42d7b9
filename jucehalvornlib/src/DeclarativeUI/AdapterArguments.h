#pragma once

#include <cstddef>
#include <string>
#include <string_view>

/**
 * The reading of an adapter's argument tokens: references to the signal's arguments, literals of
 * the slot parameters' types, and the messages of each fault ("description", error, in the
 * context ParseAdapterArgs). Numbers are read in the "C" convention whatever the process locale.
 * Any thread; the callers run on the message thread.
 */
namespace Halvorn::JuceHalvornLib::DeclarativeUI::AdapterArguments
{

/** 1, 2 or 3 for the tokens "$1", "$2" and "$3"; 0 for any other token, which is a literal. */
size_t SignalArgumentIndex(std::string_view token);

/**
 * A literal of each slot parameter type, or std::invalid_argument / std::out_of_range with the
 * reason: an int in base 10 and a float or double in decimal notation, each the whole token with
 * an optional sign; a string between matching ' or ` quotes, the quotes removed.
 */
void ReadLiteral(std::string_view token, int& value);
void ReadLiteral(std::string_view token, float& value);
void ReadLiteral(std::string_view token, double& value);
void ReadLiteral(std::string_view token, std::string& value);

/** The type's name in messages: "int", "float", "double", "string". */
template <typename T>
constexpr const char* kTypeName = nullptr;
template <>
inline constexpr const char* kTypeName<int> = "int";
template <>
inline constexpr const char* kTypeName<float> = "float";
template <>
inline constexpr const char* kTypeName<double> = "double";
template <>
inline constexpr const char* kTypeName<std::string> = "string";

/**
 * ReadLiteral for the slot parameter `position` (from 1); false, with the message "Bad value '" +
 * token + "' for argument " + position + " of slot " + slotName + ". Expected a " + type name +
 * ".\n(exception: " + reason + ")", when the token is no literal of that type.
 */
template <typename T>
bool ReadParameter(std::string_view token, size_t position, std::string_view slotName, T& value);

/** "Bad number of arguments for slot " + slotName + ". Expected " + expected + ", got " + got + "." */
void LogArgumentCount(std::string_view slotName, size_t expected, size_t got);

/** A "$k" beyond the signal's arguments: "... : signal has " + count + " arguments." */
void LogMissingSignalArgument(std::string_view token, std::string_view signalName, size_t position,
                              std::string_view slotName, size_t count);

/** A "$k" whose signal argument is not of the parameter's type: "...: not the same type". */
void LogNotSameType(std::string_view token, std::string_view signalName, size_t position, std::string_view slotName);

/** A slot entry without a callable, which the adapter refuses as the plain form does. */
void LogEmptySlot();

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI::AdapterArguments
