#pragma once

#include <cstdint>
#include <string>

namespace Halvorn::JuceHalvornLib::DeclarativeUI
{

/**
 * The colour that attribute values carry: one 32-bit ARGB word (the ColourArgb of the XML colour
 * constants). A type of its own rather than a plain word, so that a colour never passes for an unsigned number (and the
 * other way round) when an attribute value is built or converted. The toolkit's colour class converts to and from the
 * same word. Trivially copyable; any thread.
 */
class ArgbColour
{
public:
    constexpr ArgbColour() = default;
    constexpr explicit ArgbColour(uint32_t argb) : mArgb(argb) {}

    constexpr uint32_t GetArgb() const { return mArgb; }
    constexpr uint8_t GetAlpha() const { return static_cast<uint8_t>(mArgb >> 24); }
    constexpr uint8_t GetRed() const { return static_cast<uint8_t>(mArgb >> 16); }
    constexpr uint8_t GetGreen() const { return static_cast<uint8_t>(mArgb >> 8); }
    constexpr uint8_t GetBlue() const { return static_cast<uint8_t>(mArgb); }

    constexpr bool operator==(const ArgbColour&) const = default;

    /** Eight upper-case hexadecimal digits, alpha first ("80FF0000"), as colours are shown in messages. */
    std::string ToDisplayString() const
    {
        constexpr char kDigits[] = "0123456789ABCDEF";
        std::string text(8, '0');
        for (int digit = 7, shift = 0; digit >= 0; --digit, shift += 4)
            text[static_cast<size_t>(digit)] = kDigits[(mArgb >> shift) & 0xF];
        return text;
    }

private:
    uint32_t mArgb = 0;
};

/** Transparent white: the default of colour attributes and the value that means "no colour set". */
inline constexpr ArgbColour kNoColour { 0x00FFFFFF };

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI
