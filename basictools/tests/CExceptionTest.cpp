#include "CException.h"

#include <gtest/gtest.h>

#include <stdexcept>

using Halvorn::CException;

TEST(CException, WhatComposesMessageWhereAndLine)
{
    struct Case
    {
        std::string message;
        const char* where;
        int line;
        std::string expected;
    };
    const Case cases[] = {
        {"Error: Unknown instrument name 'X' in gui xml. ", "/src/BaseController.cpp", 42,
         "Error: Unknown instrument name 'X' in gui xml. (/src/BaseController.cpp:42)"},
        {"", "file.cpp", 7, "(file.cpp:7)"},
        {"bad", "file.cpp", -3, "bad(file.cpp:-3)"},
        {"[SYXML] missing", "Create", 12, "[SYXML] missing(Create:12)"},
        {"nowhere", nullptr, 0, "nowhere(:0)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CException(c.message, c.where, c.line).what(), c.expected);
}

TEST(CException, CopyKeepsTextAndStandardHandlerSeesLocation)
{
    const CException original("broken ", "Zip.cpp", 99);
    const CException copy = original; // NOLINT: the copy is the point
    EXPECT_STREQ(copy.what(), original.what());

    try
    {
        HALVORN_THROW("thrown ");
    }
    catch (const std::exception& e)
    {
        const std::string text = e.what();
        EXPECT_EQ(text.rfind("thrown (", 0), 0u);
        EXPECT_NE(text.find("CExceptionTest.cpp:"), std::string::npos);
        EXPECT_EQ(text.back(), ')');
    }
    static_assert(std::is_base_of_v<std::exception, CException>);
    static_assert(!std::is_base_of_v<std::runtime_error, CException>);
}
