#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Halvorn
{

/**
 * Free functions on byte strings (UTF-8 passes through untouched). All are reentrant.
 * NaturalLess and ParseVersion log in the category "common".
 */

constexpr size_t kAllParts = std::numeric_limits<size_t>::max();

/**
 * Appends the parts of `text` to `out`.
 * wholeSeparator true: `separator` is matched as a whole, empty parts are kept, one leading
 * separator is skipped. wholeSeparator false: every character of `separator` separates, runs are
 * skipped and no empty part is appended. At most `maxParts` parts are appended; the rest is dropped.
 */
void SplitString(std::string_view text, std::vector<std::string>& out, std::string_view separator, bool wholeSeparator,
                 size_t maxParts = kAllParts);

/** SplitString appending views into `text`, which must outlive `out`. */
void SplitStringInto(std::string_view text, std::vector<std::string_view>& out, std::string_view separator,
                     bool wholeSeparator, size_t maxParts = kAllParts);

/** SplitString returning the parts. */
std::vector<std::string> SplitString(std::string_view text, std::string_view separator, bool wholeSeparator,
                                     size_t maxParts = kAllParts);

/** Replaces every occurrence of `from`, left to right, never searching inserted text again. True when something was replaced. */
bool ReplaceAll(std::string& text, std::string_view from, std::string_view to);

/** ReplaceAll on a copy; `replaced` tells whether something was replaced. */
std::string ReplaceAllCopy(std::string text, std::string_view from, std::string_view to, bool& replaced);

/** Copy of `text` without leading and trailing characters of `set`. */
std::string TrimChars(std::string_view text, std::string_view set);

/** Case-insensitive ordering with digit runs compared by value ("item9" before "item10"). */
bool NaturalLess(std::string_view a, std::string_view b);

/** major.minor.patch, each 0 when absent; compared number by number, major first. */
struct Version
{
    int32_t mMajor = 0;
    int32_t mMinor = 0;
    int32_t mPatch = 0;

    auto operator<=>(const Version&) const = default;
};

/** Parses "major.minor.patch" (leading digits of each part; empty parts skipped). */
Version ParseVersion(std::string_view text);

/** Bytes of a text of hexadecimal digit pairs ("F07E" -> 0xF0 0x7E); empty for an odd length. */
std::string HexToBytes(const std::string& text);

/** The pattern with every '%' replaced by a random lower-case hexadecimal digit. */
std::string GenerateUuid(std::string pattern);

/**
 * Replaces each name of `values` (except `excluded`) by its value in default stream formatting
 * ("%g", with a point whatever the process locale).
 */
std::string ReplaceValues(const std::string& text, const std::map<std::string, double>& values,
                          const std::vector<std::string>& excluded);

/** Whether the whole text is one float (no surrounding blanks), read in the classic locale. */
bool IsFloatString(const std::string& text);

/** "512 B", "1 kB", "3 MB" ... (integer part, no rounding). */
std::string FormatByteSize(uint64_t bytes);

} // namespace Halvorn
