#pragma once

#include "DeclarativeUI/ArgbColour.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace juce
{
class Colour;
}

namespace Halvorn::JuceHalvornLib::DeclarativeUI
{

/** The declared type of an attribute. The numbers are fixed: generic code and tools switch on them. */
enum class AttributeType : uint32_t
{
    Bool = 0,
    Int = 1,
    Unsigned = 2,
    Double = 3,
    String = 4,
    Colour = 5,
};

/**
 * The tagged value that crosses the attribute tables: what getters return, setters receive and
 * parsers produce. It holds exactly one alternative; the tag numbers are fixed:
 *   0 bool, 1 signed 64-bit, 2 unsigned 64-bit, 3 double, 4 owned text,
 *   5 reference to a text owned elsewhere (the text must outlive the value), 6 colour.
 * Tags 4 and 5 are both "text" for every conversion and comparison; copying a tag-5 value copies
 * the reference, not the text.
 *
 * The implicit conversions are what setters use: they move between numbers with range checks and
 * never parse text or format numbers; a refused conversion throws std::invalid_argument or
 * std::out_of_range with a fixed message and changes nothing. The explicit To... conversions also
 * cross between text and numbers or colours, in the C convention whatever the process locale.
 * A value is used by one thread at a time; a tag-5 value reads its text wherever it lives.
 */
class AttributeValue
{
    using Storage = std::variant<bool, int64_t, uint64_t, double, std::string, const std::string*, ArgbColour>;

public:
    /** The alternatives' tags. */
    static constexpr size_t kBoolTag = 0;
    static constexpr size_t kSignedTag = 1;
    static constexpr size_t kUnsignedTag = 2;
    static constexpr size_t kDoubleTag = 3;
    static constexpr size_t kOwnedTextTag = 4;
    static constexpr size_t kTextReferenceTag = 5;
    static constexpr size_t kColourTag = 6;

    AttributeValue(bool value) : mValue(std::in_place_index<kBoolTag>, value) {}
    AttributeValue(int64_t value) : mValue(std::in_place_index<kSignedTag>, value) {}
    AttributeValue(uint64_t value) : mValue(std::in_place_index<kUnsignedTag>, value) {}
    AttributeValue(double value) : mValue(std::in_place_index<kDoubleTag>, value) {}
    AttributeValue(std::string text) : mValue(std::in_place_index<kOwnedTextTag>, std::move(text)) {}
    /** A reference to a text owned elsewhere; a null pointer reads as the empty text. */
    AttributeValue(const std::string* text) : mValue(std::in_place_index<kTextReferenceTag>, text) {}
    AttributeValue(ArgbColour colour) : mValue(std::in_place_index<kColourTag>, colour) {}
    /** The toolkit's colour, as its ARGB word (tag 6). Defined with the toolkit bridge (JuceColour.h). */
    AttributeValue(const juce::Colour& colour);

    /** Other integer widths: signed ones become tag 1, unsigned ones tag 2. */
    template <typename T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, int64_t> &&
             !std::is_same_v<T, uint64_t>) AttributeValue(T value)
        : mValue(std::is_signed_v<T> ? Storage(std::in_place_index<kSignedTag>, static_cast<int64_t>(value))
                                     : Storage(std::in_place_index<kUnsignedTag>, static_cast<uint64_t>(value)))
    {
    }
    /** A float is widened to a double (tag 3). */
    AttributeValue(float value) : AttributeValue(static_cast<double>(value)) {}
    /** Owned copies (tag 4): without these a literal would silently become a bool. */
    AttributeValue(const char* text) : AttributeValue(std::string(text != nullptr ? text : "")) {}
    AttributeValue(std::string_view text) : AttributeValue(std::string(text)) {}

    /** A tag-5 value referring to `text`, which must outlive the value and its copies. */
    static AttributeValue Reference(const std::string& text) { return AttributeValue(&text); }

    size_t GetTag() const { return mValue.index(); }
    /** The type of the tag: 0 Bool, 1 Int, 2 Unsigned, 3 Double, 4 and 5 String, 6 Colour. */
    AttributeType GetType() const;
    bool IsText() const { return GetTag() == kOwnedTextTag || GetTag() == kTextReferenceTag; }

    /** bool; integers: not 0; double: less or greater than 0 (0.0, -0.0 and NaN are false). */
    operator bool() const;
    /** bool 0 or 1; signed; unsigned up to 2^63-1; double in [-2^63, 2^63) truncated toward zero. */
    operator int64_t() const;
    /** bool 0 or 1; signed not negative; unsigned; double in [0, 2^64) truncated toward zero. */
    operator uint64_t() const;
    /** The signed 64-bit conversion, within the 32-bit range. */
    operator int() const;
    /** The unsigned 64-bit conversion, below 2^32. */
    operator unsigned() const;
    /** bool 0.0 or 1.0; integers to the nearest double; double. */
    operator double() const;
    /** The double conversion, within [-FLT_MAX, FLT_MAX] (NaN and infinities refused). */
    operator float() const;
    /** The text (tag 4 or 5) itself, without a copy. */
    operator const std::string&() const;
    operator std::string_view() const;
    operator ArgbColour() const;
    /** The colour conversion, as the toolkit's colour. Needs JuceColour.h where it is used. */
    operator juce::Colour() const;

    /**
     * Same type (tags 4 and 5 alike), then the same value: texts byte for byte, colours by their
     * ARGB word, doubles unless one is less or greater than the other (so NaN equals anything).
     */
    bool operator==(const AttributeValue& other) const;

    /**
     * The explicit conversions, which also cross between text and the other alternatives.
     * Numbers and bools convert as the implicit conversions do; a colour gives its ARGB word to
     * ToInt and ToUnsigned. Texts are read whole, in the C convention: ToInt and ToUnsigned take a
     * decimal integer, or else a number that the double conversion truncates ("2.5" gives 2);
     * ToDouble a number ("0.5", "1e-3", "inf"); ToColour hexadecimal ARGB digits, 1 to 8 of them,
     * after an optional "#" or "0x" ("FF0000" is a transparent red, as colour texts are read
     * elsewhere), and also an integer below 2^32. Text that is not a number (or not a colour)
     * throws std::invalid_argument, a number out of range std::out_of_range.
     * ToString writes bools as "1" or "0", integers in decimal, doubles as the shortest text that
     * reads back as the same double ("0.1", "3e+09"), colours as eight upper-case hexadecimal
     * digits ("80FF0000"), and copies texts; it never fails. Each To... reads back what ToString
     * writes for its own type.
     */
    int64_t ToInt() const;
    uint64_t ToUnsigned() const;
    double ToDouble() const;
    std::string ToString() const;
    ArgbColour ToColour() const;

private:
    /** The text of tag 4 or 5; only called for those tags. */
    const std::string& Text() const;
    /** A number or bool written as messages write it (bool "0"/"1", doubles with six decimals). */
    std::string NumberForMessage() const;

    Storage mValue;
};

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI
