#include "NksHostNotifier.h"

#include <cstring>
#include <iostream>

namespace Halvorn::WrapperLib
{

namespace
{

/** The capability an NKS host answers above 0 under VST2. */
constexpr const char* kVendorCallbacksCanDo = "NIMKPIVendorSpecificCallbacks";

/** What an "Ni" description says of a code: the value's size and whether the host may set it. */
struct CodeDescription
{
    int64_t mSize = 0;
    uint8_t mSettable = 0;
};

bool DescribeCode(int32_t code, CodeDescription& description)
{
    switch (code)
    {
    case 12:
        description = { 4, 0 };
        return true;
    case 13:
        description = { 4, 1 };
        return true;
    case 22:
    case 28:
        description = { 1, 0 };
        return true;
    case 32:
        description = { 8, 1 };
        return true;
    default:
        return false;
    }
}

/** Copies `value` into the host's buffer when it has room for it; 1 when written, else 0. */
template <typename T>
int32_t WriteAnswer(void* data, int64_t size, T value)
{
    if (data == nullptr || size < static_cast<int64_t>(sizeof(T)))
        return 0;
    std::memcpy(data, &value, sizeof(T));
    return 1;
}

} // namespace

bool NKSHostNotifier::NotifyKeyColour(uint8_t key, uint8_t colour)
{
    uint8_t bytes[2] = { key, colour };
    return SendVendorMessage(20, bytes, sizeof(bytes));
}

bool NKSHostNotifier::NotifyKeyState(uint8_t key, uint8_t state)
{
    uint8_t bytes[2] = { key, state };
    return SendVendorMessage(19, bytes, sizeof(bytes));
}

bool NKSHostNotifier::NotifyCode22(uint8_t value)
{
    uint8_t bytes[1] = { value };
    return SendVendorMessage(22, bytes, sizeof(bytes));
}

bool NKSHostNotifier::SendVendorMessage(uint16_t code, void* data, int64_t size)
{
    const auto index = static_cast<int32_t>((kFamilyNotice << 16) | code);
    if (mVst3Host != nullptr)
        return mVst3Host->vendorMessage(index, size, data, 0.0f) != 0;
    if (HasVst2VendorCallbacks())
    {
        // VST2 hosts answer exactly 1 for a message they took; anything else is a refusal.
        return mVst2Link->CallHost(kVst2VendorSpecificOpcode, index, static_cast<intptr_t>(size), data, 0.0f) == 1;
    }
    // A host without the callbacks is not an error: key messages are optional for every host.
    return false;
}

int32_t NKSHostNotifier::HandleVendorRequest(int32_t index, int64_t size, void* data)
{
    const uint32_t family = static_cast<uint32_t>(index) >> 16;
    const int32_t code = static_cast<int32_t>(static_cast<uint32_t>(index) & 0xFFFFu);
    switch (family)
    {
    case kFamilyQuery:
        // The host's buffer is only written when it holds the whole value; a short one gets 0.
        switch (code)
        {
        case 12:
            return WriteAnswer<int32_t>(data, size, 3);
        case 13:
            return WriteAnswer<int32_t>(data, size, 0);
        case 28:
            return WriteAnswer<uint8_t>(data, size, 1);
        case 32:
            return WriteAnswer<int64_t>(data, size, 2);
        default:
            return 0;
        }
    case kFamilySet:
        return HandleVendorSet(code, data, size) ? 1 : 0;
    case kFamilyDescribe:
    {
        CodeDescription description;
        if (!DescribeCode(code, description))
            return 0;
        // Without a buffer the host only asks whether the code is described.
        if (data == nullptr)
            return 1;
        if (size < kDescriptionRecordSize)
            return 0;
        auto* bytes = static_cast<uint8_t*>(data);
        std::memcpy(bytes, &description.mSize, sizeof(description.mSize));
        bytes[sizeof(description.mSize)] = description.mSettable;
        return 1;
    }
    default:
        return 0;
    }
}

bool NKSHostNotifier::HandleVendorSet(int32_t code, void* data, int64_t size)
{
    if (data == nullptr)
        return false;
    if (code == 13 && size == 4)
    {
        int32_t mode = 0;
        std::memcpy(&mode, data, sizeof(mode));
        const char* text = mode == 2 ? "compact" : mode == 1 ? "big" : "not embedded";
        std::cout << "Set the plugin to " << text << " view" << std::endl;
        // The editor lays itself out again on its next size poll; the mode is not kept.
        mViewModeChanged.store(true);
        return true;
    }
    if (code == 32 && size == 8)
    {
        uint64_t version = 0;
        std::memcpy(&version, data, sizeof(version));
        std::cout << "Current host version is: " << version << std::endl;
        return true;
    }
    return false;
}

bool NKSHostNotifier::IsNksHost()
{
    return mVst3Host != nullptr || HasVst2VendorCallbacks();
}

bool NKSHostNotifier::HasVst2VendorCallbacks()
{
    return mVst2Link != nullptr && mVst2Link->EffectHasEditor() && mVst2Link->HostCanDo(kVendorCallbacksCanDo) > 0;
}

} // namespace Halvorn::WrapperLib
