#pragma once

#include <cstddef>
#include <cstdint>

namespace Halvorn::WrapperLib
{

/**
 * The value every parameter carries: one float (normally the normalised value 0..1) or a block of
 * bytes (tables, curves, sample paths). Blocks of at most 16 bytes are held inline and never
 * allocate; longer ones live in an owned heap block that is reused while a new length lies between
 * half its capacity and its capacity. A small value type, copied freely.
 *
 * A float never equals a data value, even one holding the float's bytes. The byte view of a float
 * value is the float's own 4 bytes, so it can be sent as data.
 *
 * Not thread-safe: one thread uses a value at a time. Storing floats or blocks of up to 16 bytes
 * (and blocks inside the reuse band) never allocates, so the audio thread may do it.
 */
class ParamValue
{
public:
    /** Size up to which a data block is held inside the value. */
    static constexpr size_t kInlineCapacity = 16;

    enum class Kind : int32_t
    {
        kFloat = 1,
        kHeap = 2,
        kInline = 3,
    };

    /** The float 0.0 (size 4). */
    ParamValue() = default;
    /** The float `value`. */
    explicit ParamValue(float value) { SetFloat(value); }
    /** A copy of `length` bytes at `data` (zeros for a null source). */
    ParamValue(const void* data, size_t length) { SetData(data, length); }

    ParamValue(const ParamValue& other);
    /** Takes over the representation (a heap block is handed over); `other` becomes the float 0.0. */
    ParamValue(ParamValue&& other) noexcept;
    ParamValue& operator=(const ParamValue& other);
    ParamValue& operator=(ParamValue&& other) noexcept;
    ~ParamValue();

    /** Stores a float: frees a heap block, size becomes 4. */
    void SetFloat(float value);

    /**
     * The float; for a data value logs "GetFloat called on a ParamValue containing data." (category
     * "internal", error) and answers 0.
     */
    float GetFloat() const;

    /** Stores a copy of `length` bytes (zeros for a null source); see the class comment for storage. */
    void SetData(const void* data, size_t length);

    bool IsFloat() const { return mKind == Kind::kFloat; }
    bool IsData() const { return mKind != Kind::kFloat; }
    Kind GetKind() const { return mKind; }

    /** The byte view: heap block, inline bytes, or the float's 4 bytes. */
    const uint8_t* GetData() const;
    /** Length of the byte view: 4 for a float, the block length for data. */
    size_t GetSize() const { return mSize; }
    /** Bytes of the heap block (0 unless the kind is heap). */
    size_t GetCapacity() const { return mKind == Kind::kHeap ? mPayload.mHeap.mCapacity : 0; }

    /** Float against float by value; data against data by size and bytes; float never equals data. */
    bool operator==(const ParamValue& other) const;
    bool operator!=(const ParamValue& other) const { return !(*this == other); }
    /** False for a data value; otherwise the float equals `value`. */
    bool operator==(float value) const { return IsFloat() && mPayload.mFloat == value; }
    /** True for a data value; otherwise the float differs from `value`. */
    bool operator!=(float value) const { return !IsFloat() || mPayload.mFloat != value; }

private:
    void FreeHeap();
    void Reset();

    struct HeapBlock
    {
        uint8_t* mData;
        uint64_t mCapacity;
    };
    union Payload
    {
        float mFloat;
        HeapBlock mHeap;
        uint8_t mBytes[kInlineCapacity];
    };

    Kind mKind = Kind::kFloat;
    Payload mPayload { 0.0f };
    uint64_t mSize = 4;
};

} // namespace Halvorn::WrapperLib
