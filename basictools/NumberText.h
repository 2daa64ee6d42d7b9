#pragma once

#include <string>
#include <string_view>

namespace Halvorn::NumberText
{

/**
 * Numbers read from and written to text in the "C" convention (a point before the decimals, no
 * digit grouping) whatever the process locale: a host that calls setlocale(LC_ALL, "") with a
 * user locale such as de_DE must not turn "0.5" into 0 or write "0,5" into a file, a state, an
 * XML attribute or a value text. Every function is reentrant, any thread; only the Format
 * functions allocate (and not for texts that fit a string's inline buffer).
 */

/**
 * strtod in the "C" locale: leading white space, an optional sign, then the longest prefix that
 * is a decimal or hexadecimal ("0x") number, "inf", "infinity" or "nan"; `end` (when given)
 * points after it, or at `text` when nothing was read (the value is then 0). Out of range gives
 * ±HUGE_VAL or a tiny value and sets errno to ERANGE, as strtod does.
 */
double ToDouble(const char* text, char** end = nullptr);

/** ToDouble for a float, rounded once (strtof in the "C" locale). */
float ToFloat(const char* text, char** end = nullptr);

/** atof in the "C" locale: ToDouble without the end, 0 when the text does not begin with a number. */
double ToDouble(const std::string& text);

/**
 * The whole text as one number (std::from_chars' grammar: an optional '-', decimal digits with an
 * optional exponent, "inf", "infinity" or "nan"; no blanks, no '+', no hexadecimal prefix).
 * False, `value` untouched, for an empty text, anything left over or a value out of range.
 */
bool ReadWhole(std::string_view text, double& value);
bool ReadWhole(std::string_view text, float& value);

/**
 * The number at the start of `text` after white space, what follows ignored: ReadWhole's grammar
 * plus one optional leading '+'. False, `value` untouched, when no number begins there or it is out
 * of range. `length` (when given) receives the characters read, white space included.
 */
bool ReadLeading(std::string_view text, float& value, size_t* length = nullptr);
bool ReadLeading(std::string_view text, double& value, size_t* length = nullptr);

/** printf's "%.*f": `decimals` after the point (a negative count means 6, as in printf). */
std::string FormatFixed(double value, int decimals);

/** printf's "%.*g" (precision 6 is also how a default stream writes a float or a double). */
std::string FormatGeneral(double value, int precision = 6);

/** printf's "%.*e". */
std::string FormatScientific(double value, int precision = 6);

/** The shortest text that reads back as exactly `value` ("0.1", "12345678", "3e+09"). */
std::string FormatShortest(double value);
std::string FormatShortest(float value);

} // namespace Halvorn::NumberText
