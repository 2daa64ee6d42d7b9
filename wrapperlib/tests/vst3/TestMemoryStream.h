#pragma once

#include <pluginterfaces/base/ibstream.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

namespace Halvorn::Testing
{

using Steinberg::IBStream;
using Steinberg::int32;
using Steinberg::int64;
using Steinberg::tresult;

/**
 * A host stream over a byte string. It can write fewer bytes than asked, hand out fewer bytes in
 * total than it holds, and claim an end far beyond its bytes.
 */
class MemoryStream : public IBStream
{
public:
    explicit MemoryStream(std::string bytes = {}) : mBytes(std::move(bytes)) {}

    tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        if (numBytes < 0)
            return Steinberg::kInvalidArgument;
        const int64 size = static_cast<int64>(mBytes.size());
        int64 count = std::clamp<int64>(size - mPosition, 0, numBytes);
        count = std::min(count, mReadBudget);
        if (count > 0)
            std::memcpy(buffer, mBytes.data() + mPosition, static_cast<size_t>(count));
        mPosition += count;
        mReadBudget -= count;
        if (numBytesRead != nullptr)
            *numBytesRead = static_cast<int32>(count);
        return Steinberg::kResultOk;
    }

    tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        ++mWriteCalls;
        const int32 count = std::min(numBytes, mWriteLimit);
        const auto end = static_cast<size_t>(mPosition + count);
        if (end > mBytes.size())
            mBytes.resize(end);
        std::memcpy(mBytes.data() + mPosition, buffer, static_cast<size_t>(count));
        mPosition += count;
        if (numBytesWritten != nullptr)
            *numBytesWritten = count;
        return Steinberg::kResultOk;
    }

    tresult PLUGIN_API seek(int64 pos, int32 mode, int64* result) override
    {
        const int64 end = mClaimedEnd >= 0 ? mClaimedEnd : static_cast<int64>(mBytes.size());
        int64 target = pos;
        if (mode == IBStream::kIBSeekCur)
            target += mPosition;
        else if (mode == IBStream::kIBSeekEnd)
            target += end;
        if (target < 0)
            return Steinberg::kInvalidArgument;
        mPosition = target;
        if (result != nullptr)
            *result = target;
        return Steinberg::kResultOk;
    }

    tresult PLUGIN_API tell(int64* pos) override
    {
        *pos = mPosition;
        return Steinberg::kResultOk;
    }

    tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    std::string mBytes;
    int64 mPosition = 0;
    int32 mWriteLimit = std::numeric_limits<int32>::max();
    int64 mReadBudget = std::numeric_limits<int64>::max();
    int64 mClaimedEnd = -1;
    int mWriteCalls = 0;
};

} // namespace Halvorn::Testing
