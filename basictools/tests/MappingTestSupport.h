#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <exception>
#include <functional>
#include <string>

namespace MappingTestSupport
{

/**
 * The message of the CException (or other std::exception) that `action` throws, without the
 * "(file:line)" tail; records a failure and returns "" when nothing is thrown.
 */
inline std::string ThrownMessage(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const std::exception& e)
    {
        // CException appends "(File.cpp:line)"; std::invalid_argument has no tail.
        const std::string what = e.what();
        const size_t open = what.rfind('(');
        if (open != std::string::npos && what.back() == ')' && what.find(".cpp:", open) != std::string::npos)
            return what.substr(0, open);
        return what;
    }
    ADD_FAILURE() << "nothing thrown";
    return "";
}

/**
 * The agreement promised between a vectorised MapBlock and Map (the vector exp/log differ from the
 * C library in the last bits): |block - scalar| <= 5e-7 + 4e-6 * |scalar|, NaN only with NaN.
 */
inline ::testing::AssertionResult NearMap(float block, float scalar)
{
    if (std::isnan(scalar) || std::isnan(block))
    {
        if (std::isnan(scalar) && std::isnan(block))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "block " << block << " scalar " << scalar;
    }
    if (std::isinf(scalar) || std::isinf(block))
    {
        if (block == scalar)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "block " << block << " scalar " << scalar;
    }
    const float tolerance = 5e-7f + 4e-6f * std::fabs(scalar);
    if (std::fabs(block - scalar) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "block " << block << " scalar " << scalar << " differ by "
                                         << std::fabs(block - scalar);
}

} // namespace MappingTestSupport
