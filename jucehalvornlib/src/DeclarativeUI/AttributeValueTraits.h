#pragma once

#include "DeclarativeUI/AttributeValue.h"

#include <string>
#include <string_view>
#include <type_traits>

namespace Halvorn::JuceHalvornLib::DeclarativeUI
{

template <typename>
inline constexpr bool kUnsupportedAttributeType = false;

/**
 * How a C++ type travels through the attribute tables:
 * - kType: the declared type of an attribute of this C++ type;
 * - ToValue: a value of the type as an AttributeValue (getter results, members, parse results,
 *   defaults); texts become owned text here, references are made by the callers that know the
 *   text outlives the value;
 * - FromValue: an AttributeValue as the type, through the checked implicit conversions (setter
 *   parameters, members), so a value that does not fit throws before anything is stored.
 * Further types (the toolkit's own colour class, modifier-key flag sets) are bridged by
 * specialising it next to their own headers.
 */
template <typename T, typename = void>
struct AttributeValueTraits
{
    static_assert(kUnsupportedAttributeType<T>, "this type cannot travel as an attribute value");
};

template <>
struct AttributeValueTraits<bool>
{
    static constexpr AttributeType kType = AttributeType::Bool;
    static AttributeValue ToValue(bool value) { return AttributeValue(value); }
    static bool FromValue(const AttributeValue& value) { return static_cast<bool>(value); }
};

/** Plain integers: any width reads out; 32- and 64-bit ones are written, with the int or 64-bit check. */
template <typename T>
struct AttributeValueTraits<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>>
{
    static constexpr AttributeType kType = std::is_signed_v<T> ? AttributeType::Int : AttributeType::Unsigned;
    static AttributeValue ToValue(T value) { return AttributeValue(value); }
    static T FromValue(const AttributeValue& value)
    {
        static_assert(sizeof(T) == 4 || sizeof(T) == 8, "attributes write 32- and 64-bit integers only");
        if constexpr (std::is_signed_v<T>)
        {
            if constexpr (sizeof(T) == 8)
                return static_cast<T>(static_cast<int64_t>(value));
            else
                return static_cast<T>(static_cast<int>(value));
        }
        else
        {
            if constexpr (sizeof(T) == 8)
                return static_cast<T>(static_cast<uint64_t>(value));
            else
                return static_cast<T>(static_cast<unsigned>(value));
        }
    }
};

/**
 * Enumerations travel as their underlying integer (signed: tag 1, unsigned: tag 2) and are written
 * through the int conversion, the 64-bit conversion for a 64-bit underlying type.
 */
template <typename T>
struct AttributeValueTraits<T, std::enable_if_t<std::is_enum_v<T>>>
{
    using Underlying = std::underlying_type_t<T>;

    static constexpr AttributeType kType = std::is_signed_v<Underlying> ? AttributeType::Int : AttributeType::Unsigned;
    static AttributeValue ToValue(T value) { return AttributeValue(static_cast<Underlying>(value)); }
    static T FromValue(const AttributeValue& value)
    {
        if constexpr (sizeof(Underlying) == 8)
            return static_cast<T>(AttributeValueTraits<Underlying>::FromValue(value));
        else
            return static_cast<T>(static_cast<int>(value));
    }
};

template <>
struct AttributeValueTraits<double>
{
    static constexpr AttributeType kType = AttributeType::Double;
    static AttributeValue ToValue(double value) { return AttributeValue(value); }
    static double FromValue(const AttributeValue& value) { return static_cast<double>(value); }
};

template <>
struct AttributeValueTraits<float>
{
    static constexpr AttributeType kType = AttributeType::Double;
    static AttributeValue ToValue(float value) { return AttributeValue(value); }
    static float FromValue(const AttributeValue& value) { return static_cast<float>(value); }
};

template <>
struct AttributeValueTraits<std::string>
{
    static constexpr AttributeType kType = AttributeType::String;
    static AttributeValue ToValue(const std::string& value) { return AttributeValue(value); }
    /** The value's own text, not a copy: valid while the value (and a referenced text) lives. */
    static const std::string& FromValue(const AttributeValue& value) { return static_cast<const std::string&>(value); }
};

template <>
struct AttributeValueTraits<std::string_view>
{
    static constexpr AttributeType kType = AttributeType::String;
    static AttributeValue ToValue(std::string_view value) { return AttributeValue(value); }
    static std::string_view FromValue(const AttributeValue& value) { return static_cast<std::string_view>(value); }
};

/** Text literals, as defaults and constants: always copied into owned text. */
template <>
struct AttributeValueTraits<const char*>
{
    static constexpr AttributeType kType = AttributeType::String;
    static AttributeValue ToValue(const char* value) { return AttributeValue(value); }
};

template <>
struct AttributeValueTraits<ArgbColour>
{
    static constexpr AttributeType kType = AttributeType::Colour;
    static AttributeValue ToValue(ArgbColour value) { return AttributeValue(value); }
    static ArgbColour FromValue(const AttributeValue& value) { return static_cast<ArgbColour>(value); }
};

/** Values pass unchanged: getters may build them and setters may take them whole. */
template <>
struct AttributeValueTraits<AttributeValue>
{
    static AttributeValue ToValue(const AttributeValue& value) { return value; }
    static const AttributeValue& FromValue(const AttributeValue& value) { return value; }
};

/**
 * A function result as a value. A result that is an lvalue reference to a std::string becomes a
 * reference to that string (tag 5, no copy): a getter that returns a const reference to a member
 * hands the member out. Every other result is converted by value.
 */
template <typename Result>
AttributeValue ResultToAttributeValue(Result&& result)
{
    if constexpr (std::is_lvalue_reference_v<Result> && std::is_same_v<std::remove_cvref_t<Result>, std::string>)
        return AttributeValue::Reference(result);
    else
        return AttributeValueTraits<std::remove_cvref_t<Result>>::ToValue(result);
}

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI
