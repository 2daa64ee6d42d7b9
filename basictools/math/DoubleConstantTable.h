#pragma once

#include <tsl/robin_map.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace Halvorn
{

/** String hash that also accepts views, so a table can be searched without building a key string. */
struct TransparentStringHash
{
    using is_transparent = void;

    size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view> {}(text); }
    size_t operator()(const std::string& text) const noexcept { return std::hash<std::string_view> {}(text); }
    size_t operator()(const char* text) const noexcept { return std::hash<std::string_view> {}(text); }
};

/**
 * Name -> value table of the double constants: the variables of arithmetic expressions.
 * Lookups by std::string_view allocate nothing. Not synchronised: readers may share it while
 * nobody changes it.
 */
using DoubleConstantTable = tsl::robin_map<std::string, double, TransparentStringHash, std::equal_to<>>;

} // namespace Halvorn
