#include "Params/ParamValue.h"

#include "LogMacros.h"

#include <cstring>
#include <utility>

namespace Halvorn::WrapperLib
{

ParamValue::ParamValue(const ParamValue& other)
{
    *this = other;
}

ParamValue::ParamValue(ParamValue&& other) noexcept : mKind(other.mKind), mPayload(other.mPayload), mSize(other.mSize)
{
    other.Reset();
}

ParamValue& ParamValue::operator=(const ParamValue& other)
{
    if (this == &other)
        return *this;
    if (other.IsFloat())
        SetFloat(other.mPayload.mFloat);
    else
        SetData(other.GetData(), other.mSize);
    return *this;
}

ParamValue& ParamValue::operator=(ParamValue&& other) noexcept
{
    if (this == &other)
        return *this;
    FreeHeap();
    mKind = other.mKind;
    mPayload = other.mPayload;
    mSize = other.mSize;
    other.Reset();
    return *this;
}

ParamValue::~ParamValue()
{
    FreeHeap();
}

void ParamValue::FreeHeap()
{
    if (mKind == Kind::kHeap)
    {
        delete[] mPayload.mHeap.mData;
        mPayload.mHeap.mData = nullptr;
        mPayload.mHeap.mCapacity = 0;
    }
}

void ParamValue::Reset()
{
    mKind = Kind::kFloat;
    mPayload.mFloat = 0.0f;
    mSize = 4;
}

void ParamValue::SetFloat(float value)
{
    mSize = 4;
    FreeHeap();
    mPayload.mFloat = value;
    mKind = Kind::kFloat;
}

float ParamValue::GetFloat() const
{
    if (mKind == Kind::kFloat)
        return mPayload.mFloat;
    HLOG_ERROR("internal", "GetFloat called on a ParamValue containing data.");
    return 0.0f;
}

void ParamValue::SetData(const void* data, size_t length)
{
    if (length <= kInlineCapacity)
    {
        // The source may lie inside this value (its own heap block or inline bytes): read it first.
        uint8_t bytes[kInlineCapacity] = {};
        if (data != nullptr && length > 0)
            std::memcpy(bytes, data, length);
        FreeHeap();
        std::memcpy(mPayload.mBytes, bytes, kInlineCapacity);
        mKind = Kind::kInline;
        mSize = length;
        return;
    }

    if (mKind == Kind::kHeap)
    {
        const uint64_t capacity = mPayload.mHeap.mCapacity;
        if (capacity < length || capacity > 2 * static_cast<uint64_t>(length))
        {
            // Allocate first, so that copying from our own block (self-overlap) still reads valid bytes.
            uint8_t* block = new uint8_t[length]();
            if (data != nullptr)
                std::memcpy(block, data, length);
            delete[] mPayload.mHeap.mData;
            mPayload.mHeap.mData = block;
            mPayload.mHeap.mCapacity = length;
        }
        else if (data != nullptr)
            std::memmove(mPayload.mHeap.mData, data, length);
        else
            std::memset(mPayload.mHeap.mData, 0, length);
        mSize = length;
        return;
    }

    uint8_t* block = new uint8_t[length]();
    if (data != nullptr)
        std::memcpy(block, data, length);
    mPayload.mHeap.mData = block;
    mPayload.mHeap.mCapacity = length;
    mKind = Kind::kHeap;
    mSize = length;
}

const uint8_t* ParamValue::GetData() const
{
    switch (mKind)
    {
    case Kind::kHeap:
        return mPayload.mHeap.mData;
    case Kind::kInline:
        return mPayload.mBytes;
    case Kind::kFloat:
        break;
    }
    return reinterpret_cast<const uint8_t*>(&mPayload.mFloat);
}

bool ParamValue::operator==(const ParamValue& other) const
{
    if (IsFloat() != other.IsFloat())
        return false;
    if (IsFloat())
        return mPayload.mFloat == other.mPayload.mFloat;
    return mSize == other.mSize && (mSize == 0 || std::memcmp(GetData(), other.GetData(), mSize) == 0);
}

} // namespace Halvorn::WrapperLib
