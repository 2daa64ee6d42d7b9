#pragma once

#include <iostream>
#include <sstream>
#include <string>

namespace Halvorn::Testing
{

/** Captures what is written to std::cout while it lives. */
class CaptureStdout
{
public:
    CaptureStdout() : mOld(std::cout.rdbuf(mBuffer.rdbuf())) {}
    ~CaptureStdout() { std::cout.rdbuf(mOld); }

    std::string Text() const { return mBuffer.str(); }
    void Clear() { mBuffer.str({}); }

private:
    std::ostringstream mBuffer;
    std::streambuf* mOld;
};

} // namespace Halvorn::Testing
