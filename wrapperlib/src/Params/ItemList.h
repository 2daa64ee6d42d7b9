#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Halvorn::WrapperLib
{

/**
 * The items of a discrete parameter: their texts (UTF-8, in order) and the engine value of each.
 * While `mAutomatic` is true the values are implicit (each item's value is its position) and
 * `mValues` may stay empty. Owned by the instrument's ParameterDescriptors, which creates it empty
 * and keeps it for its whole life; descriptors and parameter objects point to it. Filled on the
 * loading thread, read-only afterwards (any thread may read it then).
 */
struct ItemList
{
    std::vector<std::string> mTexts;
    std::vector<int32_t> mValues;
    bool mAutomatic = true;

    /** Number of items. */
    size_t Size() const { return mTexts.size(); }
};

} // namespace Halvorn::WrapperLib
