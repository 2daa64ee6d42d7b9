#include "Params/ParamValue.h"
#include "LogRecorder.h"
#include "LogTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace Halvorn::WrapperLib
{
namespace
{

using Kind = ParamValue::Kind;

std::vector<uint8_t> Pattern(size_t length, uint8_t seed)
{
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 7);
    return bytes;
}

bool HoldsBytes(const ParamValue& value, const std::vector<uint8_t>& bytes)
{
    return value.GetSize() == bytes.size() &&
           (bytes.empty() || std::memcmp(value.GetData(), bytes.data(), bytes.size()) == 0);
}

struct SetDataCase
{
    const char* mName;
    std::vector<size_t> mLengths; // stored one after the other into one value
    Kind mKind;
    size_t mCapacity;
    size_t mSize;
    bool mKeepsBlock; // the last store reused the heap block of the one before
};

TEST(ParamValue, SetDataSequencesGiveKindCapacityAndSize)
{
    const SetDataCase cases[] = {
        { "16 bytes are inline", { 16 }, Kind::kInline, 0, 16, false },
        { "17 bytes are on the heap", { 17 }, Kind::kHeap, 17, 17, false },
        { "0 bytes are inline data", { 0 }, Kind::kInline, 0, 0, false },
        { "60 into 100 keeps the block", { 100, 60 }, Kind::kHeap, 100, 60, true },
        { "50 into 100 keeps the block (band edge)", { 100, 50 }, Kind::kHeap, 100, 50, true },
        { "100 into 100 keeps the block", { 100, 100 }, Kind::kHeap, 100, 100, true },
        { "49 into 100 replaces it", { 100, 49 }, Kind::kHeap, 49, 49, false },
        { "40 into 100 replaces it", { 100, 40 }, Kind::kHeap, 40, 40, false },
        { "120 into 100 replaces it", { 100, 120 }, Kind::kHeap, 120, 120, false },
        { "8 into a heap value goes inline", { 100, 8 }, Kind::kInline, 0, 8, false },
        { "17 then 30 grows", { 100, 17, 30 }, Kind::kHeap, 30, 30, false },
        { "inline then heap", { 4, 33 }, Kind::kHeap, 33, 33, false },
    };
    for (const SetDataCase& c : cases)
    {
        SCOPED_TRACE(c.mName);
        ParamValue value;
        const uint8_t* before = nullptr;
        std::vector<uint8_t> last;
        uint8_t seed = 1;
        for (size_t length : c.mLengths)
        {
            before = value.GetKind() == Kind::kHeap ? value.GetData() : nullptr;
            last = Pattern(length, seed++);
            value.SetData(last.data(), last.size());
        }
        EXPECT_EQ(value.GetKind(), c.mKind);
        EXPECT_EQ(value.GetCapacity(), c.mCapacity);
        EXPECT_EQ(value.GetSize(), c.mSize);
        EXPECT_FALSE(value.IsFloat());
        EXPECT_TRUE(HoldsBytes(value, last));
        if (c.mKeepsBlock)
        {
            EXPECT_EQ(value.GetData(), before);
        }
    }
}

TEST(ParamValue, NullSourceStoresZeros)
{
    ParamValue value;
    value.SetData(Pattern(40, 9).data(), 40);
    value.SetData(nullptr, 30); // reused block: its first 30 bytes are cleared
    EXPECT_EQ(value.GetCapacity(), 40u);
    EXPECT_TRUE(HoldsBytes(value, std::vector<uint8_t>(30, 0)));

    ParamValue fresh;
    fresh.SetData(nullptr, 20);
    EXPECT_EQ(fresh.GetKind(), Kind::kHeap);
    EXPECT_TRUE(HoldsBytes(fresh, std::vector<uint8_t>(20, 0)));

    ParamValue empty;
    empty.SetData(nullptr, 0);
    EXPECT_EQ(empty.GetKind(), Kind::kInline);
    EXPECT_EQ(empty.GetSize(), 0u);
    EXPECT_FALSE(empty.IsFloat());
}

TEST(ParamValue, FloatsAndTheirByteView)
{
    ParamValue value;
    EXPECT_TRUE(value.IsFloat());
    EXPECT_EQ(value.GetSize(), 4u);
    EXPECT_EQ(value.GetFloat(), 0.0f);

    value.SetData(Pattern(64, 3).data(), 64);
    value.SetFloat(0.25f);
    EXPECT_TRUE(value.IsFloat());
    EXPECT_EQ(value.GetSize(), 4u);
    EXPECT_EQ(value.GetCapacity(), 0u);
    float read = 0.0f;
    std::memcpy(&read, value.GetData(), 4);
    EXPECT_EQ(read, 0.25f);
}

TEST(ParamValue, GetFloatOnDataLogsAndAnswersZero)
{
    Testing::FreshLogger fresh;
    Testing::LogRecorder recorder("internal");
    ParamValue value;
    value.SetData("abc", 3);
    EXPECT_EQ(value.GetFloat(), 0.0f);
    EXPECT_EQ(value.GetFloat(), 0.0f);
    const auto errors = recorder.At("error");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("GetFloat called on a ParamValue containing data."), std::string::npos);
}

TEST(ParamValue, Equality)
{
    const float half = 0.5f;
    ParamValue floatHalf(half);
    ParamValue dataHalf(&half, sizeof(half));
    EXPECT_FALSE(floatHalf == dataHalf);
    EXPECT_TRUE(floatHalf != dataHalf);
    EXPECT_TRUE(floatHalf == ParamValue(0.5f));
    EXPECT_TRUE(floatHalf == 0.5f);
    EXPECT_FALSE(dataHalf == 0.5f);
    EXPECT_TRUE(dataHalf != 0.5f);

    const uint8_t bytes[] = { 1, 2, 3, 4 };
    EXPECT_FALSE(ParamValue(bytes, 3) == ParamValue(bytes, 4));
    EXPECT_TRUE(ParamValue(bytes, 4) == ParamValue(bytes, 4));
    EXPECT_TRUE(ParamValue(nullptr, 0) == ParamValue(nullptr, 0));
    const auto big = Pattern(50, 4);
    ParamValue reused;
    reused.SetData(Pattern(90, 1).data(), 90);
    reused.SetData(big.data(), big.size()); // heap block of capacity 90 holding 50 bytes
    EXPECT_TRUE(reused == ParamValue(big.data(), big.size()));
}

TEST(ParamValue, CopiesOwnTheirBytes)
{
    for (size_t length : { size_t { 8 }, size_t { 40 } })
    {
        SCOPED_TRACE(length);
        const auto original = Pattern(length, 11);
        ParamValue source(original.data(), original.size());
        ParamValue copy(source);
        ParamValue assigned;
        assigned = source;
        const auto other = Pattern(length, 99);
        copy.SetData(other.data(), other.size());
        assigned.SetData(other.data(), other.size());
        EXPECT_TRUE(HoldsBytes(source, original));
        EXPECT_TRUE(HoldsBytes(copy, other));
    }
    ParamValue floatSource(0.75f);
    ParamValue floatCopy(floatSource);
    EXPECT_TRUE(floatCopy.IsFloat());
    EXPECT_EQ(floatCopy.GetFloat(), 0.75f);
}

TEST(ParamValue, MoveHandsTheBlockOver)
{
    const auto bytes = Pattern(40, 5);
    ParamValue source(bytes.data(), bytes.size());
    const uint8_t* block = source.GetData();
    ParamValue moved(std::move(source));
    EXPECT_EQ(moved.GetData(), block);
    EXPECT_TRUE(source.IsFloat()); // NOLINT(bugprone-use-after-move): the moved-from state is specified
    EXPECT_EQ(source.GetSize(), 4u);
    EXPECT_EQ(source.GetFloat(), 0.0f);

    ParamValue target;
    target.SetData(Pattern(70, 2).data(), 70);
    target = std::move(moved);
    EXPECT_EQ(target.GetData(), block);
    EXPECT_TRUE(moved.IsFloat());
}

TEST(ParamValue, StoringFromItsOwnBytes)
{
    // Self-assignment leaves the value as it was.
    const auto bytes = Pattern(40, 6);
    ParamValue value(bytes.data(), bytes.size());
    ParamValue& alias = value;
    value = alias;
    EXPECT_TRUE(HoldsBytes(value, bytes));

    // Shrinking a heap value into inline storage from its own block reads the bytes before freeing it.
    value.SetData(value.GetData(), 10);
    EXPECT_EQ(value.GetKind(), Kind::kInline);
    EXPECT_TRUE(HoldsBytes(value, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 10)));

    // Replacing the block by a smaller one from its own start keeps the bytes too.
    ParamValue big(bytes.data(), bytes.size());
    big.SetData(big.GetData(), 18);
    EXPECT_EQ(big.GetCapacity(), 18u);
    EXPECT_TRUE(HoldsBytes(big, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 18)));
}

} // namespace
} // namespace Halvorn::WrapperLib
