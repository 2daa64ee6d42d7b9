#pragma once

// Stand-ins for the two kinds of NKS host: the host-side VST3 interface and a VST2 wrapper's link.

#include "NksHostNotifier.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace Halvorn::WrapperLib::Testing
{

/** One vendor message a fake host received. */
struct ReceivedVendorMessage
{
    int32_t mIndex = 0;
    int64_t mSize = 0;
    std::vector<uint8_t> mBytes;
    float mOption = -1.0f;
};

/** A host-side NKS interface that keeps what it is sent, answers `mResult` and counts its references. */
class FakeNksHost final : public nks::INKSHost
{
public:
    Steinberg::int64 PLUGIN_API vendorMessage(Steinberg::int32 index, Steinberg::int64 size, void* data,
                                              float option) override
    {
        std::lock_guard lock(mMutex);
        ReceivedVendorMessage message { index, size, {}, option };
        if (data != nullptr && size > 0)
            message.mBytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        mMessages.push_back(std::move(message));
        return mResult;
    }
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual(iid, nks::INKSHost::iid) ||
            Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::FUnknown::iid))
        {
            addRef();
            *obj = static_cast<nks::INKSHost*>(this);
            return Steinberg::kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return static_cast<Steinberg::uint32>(++mReferences); }
    Steinberg::uint32 PLUGIN_API release() override { return static_cast<Steinberg::uint32>(--mReferences); }

    std::vector<ReceivedVendorMessage> Messages() const
    {
        std::lock_guard lock(mMutex);
        return mMessages;
    }

    Steinberg::int64 mResult = 1;
    /** References taken and not given back. */
    std::atomic<int> mReferences { 0 };

private:
    mutable std::mutex mMutex;
    std::vector<ReceivedVendorMessage> mMessages;
};

/** A VST2 wrapper's link with a chosen editor flag, can-do answer and host-callback result. */
class FakeVst2Link : public IVst2HostLink
{
public:
    struct Call
    {
        int32_t mOpcode;
        int32_t mIndex;
        intptr_t mValue;
        std::vector<uint8_t> mBytes;
        float mOption;
    };

    bool EffectHasEditor() const override { return mHasEditor; }
    intptr_t HostCanDo(const char* text) override
    {
        mCanDoQueries.emplace_back(text);
        return mCanDoAnswer;
    }
    intptr_t CallHost(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) override
    {
        Call call { opcode, index, value, {}, opt };
        if (ptr != nullptr && value > 0)
            call.mBytes.assign(static_cast<const uint8_t*>(ptr), static_cast<const uint8_t*>(ptr) + value);
        mCalls.push_back(std::move(call));
        return mCallResult;
    }

    bool mHasEditor = true;
    intptr_t mCanDoAnswer = 1;
    intptr_t mCallResult = 1;
    std::vector<std::string> mCanDoQueries;
    std::vector<Call> mCalls;
};

/** A vendor index: family in the upper 16 bits, code in the lower 16. */
constexpr int32_t VendorIndex(uint32_t family, uint32_t code)
{
    return static_cast<int32_t>((family << 16) | code);
}

} // namespace Halvorn::WrapperLib::Testing
