#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <locale>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Halvorn::Testing
{

/** The user locales of hosts whose decimal separator is a comma (Debian's locales-all installs them). */
inline const std::vector<std::string> kCommaDecimalLocales = { "de_DE.UTF-8", "fr_FR.UTF-8" };

/**
 * Puts the whole process in the locale `name` as a host does (setlocale(LC_ALL, name)) for its
 * lifetime and restores the previous locale afterwards. With `alsoCpp` the C++ global locale
 * follows too (std::locale::global), as some hosts do. IsSet() is false, and nothing changed,
 * when the locale is not installed.
 */
class ScopedProcessLocale
{
public:
    explicit ScopedProcessLocale(const std::string& name, bool alsoCpp = false)
    {
        const char* previous = std::setlocale(LC_ALL, nullptr);
        mPrevious = previous != nullptr ? previous : "C";
        if (std::setlocale(LC_ALL, name.c_str()) == nullptr)
            return;
        mSet = true;
        if (alsoCpp)
        {
            try
            {
                mPreviousCpp = std::locale::global(std::locale(name));
            }
            catch (const std::runtime_error&)
            {
                Restore();
            }
        }
    }

    ~ScopedProcessLocale() { Restore(); }

    ScopedProcessLocale(const ScopedProcessLocale&) = delete;
    ScopedProcessLocale& operator=(const ScopedProcessLocale&) = delete;

    bool IsSet() const { return mSet; }

private:
    void Restore()
    {
        // The C++ global first: setting it also sets the C locale when it has a name.
        if (mPreviousCpp)
            std::locale::global(*mPreviousCpp);
        mPreviousCpp.reset();
        if (mSet)
            std::setlocale(LC_ALL, mPrevious.c_str());
        mSet = false;
    }

    std::string mPrevious;
    std::optional<std::locale> mPreviousCpp;
    bool mSet = false;
};

/**
 * A test run in the process locale its parameter names ("C" or one of kCommaDecimalLocales), as a
 * host process would run it: skipped when the locale is not installed, and checked to be in force
 * (the C library writes a comma) before the test body runs. The previous locale comes back after.
 */
class ProcessLocaleTest : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        mLocale.emplace(GetParam());
        if (!mLocale->IsSet())
            GTEST_SKIP() << GetParam() << " is not installed (scripts/setup-deps.sh installs locales-all)";
        if (GetParam() != "C")
        {
            char text[16];
            std::snprintf(text, sizeof(text), "%.1f", 0.5);
            ASSERT_STREQ(text, "0,5");
        }
    }
    void TearDown() override { mLocale.reset(); }

private:
    std::optional<ScopedProcessLocale> mLocale;
};

} // namespace Halvorn::Testing
