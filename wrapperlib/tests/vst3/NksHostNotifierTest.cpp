// The NKS vendor messages: the host's requests and their answers, and the key messages sent through
// either kind of host.

#include "NksHostNotifier.h"
#include "CaptureStdout.h"
#include "NksTestFakes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace Halvorn::WrapperLib
{
namespace
{

using Testing::FakeNksHost;
using Testing::FakeVst2Link;
using Testing::VendorIndex;

constexpr uint32_t kQuery = NKSHostNotifier::kFamilyQuery;
constexpr uint32_t kSet = NKSHostNotifier::kFamilySet;
constexpr uint32_t kDescribe = NKSHostNotifier::kFamilyDescribe;
constexpr uint32_t kNotice = NKSHostNotifier::kFamilyNotice;

/** What the host's buffer is filled with before a request, so that any stray write shows. */
constexpr uint8_t kUntouched = 0xEE;
using Buffer = std::array<uint8_t, 16>;

/** The buffer as the host should find it: `written` at the front, the rest untouched. */
Buffer Expected(const std::vector<uint8_t>& written)
{
    Buffer buffer;
    buffer.fill(kUntouched);
    std::copy(written.begin(), written.end(), buffer.begin());
    return buffer;
}

TEST(NksHostNotifierTest, RequestsAreAnsweredOnlyIntoBuffersLargeEnough)
{
    struct Case
    {
        const char* mName;
        uint32_t mFamily;
        uint32_t mCode;
        bool mWithBuffer;
        int64_t mSize;
        int32_t mResult;
        std::vector<uint8_t> mWritten;
    };
    const std::vector<uint8_t> none;
    const Case cases[] = {
        // "NI": fixed answers.
        { "NI 12", kQuery, 12, true, 4, 1, { 3, 0, 0, 0 } },
        { "NI 12 large buffer", kQuery, 12, true, 16, 1, { 3, 0, 0, 0 } },
        { "NI 12 short buffer", kQuery, 12, true, 3, 0, none },
        { "NI 12 no buffer", kQuery, 12, false, 4, 0, none },
        { "NI 13", kQuery, 13, true, 4, 1, { 0, 0, 0, 0 } },
        { "NI 28", kQuery, 28, true, 1, 1, { 1 } },
        { "NI 28 empty buffer", kQuery, 28, true, 0, 0, none },
        { "NI 32", kQuery, 32, true, 8, 1, { 2, 0, 0, 0, 0, 0, 0, 0 } },
        { "NI 32 short buffer", kQuery, 32, true, 7, 0, none },
        { "NI 32 negative size", kQuery, 32, true, -8, 0, none },
        { "NI 32 no buffer", kQuery, 32, false, 8, 0, none },
        { "NI 19 not answered", kQuery, 19, true, 4, 0, none },
        { "NI 22 not answered", kQuery, 22, true, 4, 0, none },
        // "Ni": a 64-bit size then the settable byte, 9 bytes without padding.
        { "Ni 12", kDescribe, 12, true, 9, 1, { 4, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "Ni 13", kDescribe, 13, true, 16, 1, { 4, 0, 0, 0, 0, 0, 0, 0, 1 } },
        { "Ni 22 described though never answered", kDescribe, 22, true, 9, 1, { 1, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "Ni 28", kDescribe, 28, true, 9, 1, { 1, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "Ni 32", kDescribe, 32, true, 9, 1, { 8, 0, 0, 0, 0, 0, 0, 0, 1 } },
        { "Ni 13 short buffer", kDescribe, 13, true, 8, 0, none },
        { "Ni 13 no buffer", kDescribe, 13, false, 0, 1, none },
        { "Ni 20 not described", kDescribe, 20, true, 9, 0, none },
        // Other families.
        { "KI is ours, not the host's", kNotice, 12, true, 4, 0, none },
        { "unknown family", 0x1234, 12, true, 4, 0, none },
        { "ni 12 not settable", kSet, 12, true, 4, 0, none },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        NKSHostNotifier notifier;
        Buffer buffer;
        buffer.fill(kUntouched);
        EXPECT_EQ(notifier.HandleVendorRequest(VendorIndex(c.mFamily, c.mCode), c.mSize,
                                               c.mWithBuffer ? buffer.data() : nullptr),
                  c.mResult);
        EXPECT_EQ(buffer, Expected(c.mWritten));
        EXPECT_FALSE(notifier.IsViewModeChanged());
    }
}

TEST(NksHostNotifierTest, SetRequestsPrintTheirLineAndOnlyTheViewModeRaisesTheFlag)
{
    struct Case
    {
        const char* mName;
        uint32_t mCode;
        std::vector<uint8_t> mPayload; // empty: no data pointer
        int64_t mSize;
        int32_t mResult;
        const char* mOutput;
        bool mViewModeChanged;
    };
    const Case cases[] = {
        { "compact", 13, { 2, 0, 0, 0 }, 4, 1, "Set the plugin to compact view\n", true },
        { "big", 13, { 1, 0, 0, 0 }, 4, 1, "Set the plugin to big view\n", true },
        { "mode 0", 13, { 0, 0, 0, 0 }, 4, 1, "Set the plugin to not embedded view\n", true },
        { "mode 5", 13, { 5, 0, 0, 0 }, 4, 1, "Set the plugin to not embedded view\n", true },
        { "view mode, wrong size", 13, { 2, 0, 0, 0, 0, 0, 0, 0 }, 8, 0, "", false },
        { "view mode, no data", 13, {}, 4, 0, "", false },
        { "host version", 32, { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF }, 8, 1,
          "Current host version is: 18446744073709551615\n", false },
        { "host version, size 4", 32, { 1, 0, 0, 0 }, 4, 0, "", false },
        { "host version, no data", 32, {}, 8, 0, "", false },
        { "code 28 is not settable", 28, { 1 }, 1, 0, "", false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        NKSHostNotifier notifier;
        std::vector<uint8_t> payload = c.mPayload;
        Halvorn::Testing::CaptureStdout out;
        EXPECT_EQ(notifier.HandleVendorRequest(VendorIndex(kSet, c.mCode), c.mSize,
                                               payload.empty() ? nullptr : payload.data()),
                  c.mResult);
        EXPECT_EQ(out.Text(), c.mOutput);
        EXPECT_EQ(payload, c.mPayload) << "a set request never writes to the host's data";
        EXPECT_EQ(notifier.TakeViewModeChanged(), c.mViewModeChanged);
        EXPECT_FALSE(notifier.IsViewModeChanged()) << "taking the flag lowers it";
    }
}

TEST(NksHostNotifierTest, TheViewModeQueryAnswersZeroWhateverTheHostSet)
{
    NKSHostNotifier notifier;
    Halvorn::Testing::CaptureStdout out;
    int32_t mode = 2;
    ASSERT_EQ(notifier.HandleVendorRequest(VendorIndex(kSet, 13), 4, &mode), 1);
    int32_t answer = -1;
    EXPECT_EQ(notifier.HandleVendorRequest(VendorIndex(kQuery, 13), 4, &answer), 1);
    EXPECT_EQ(answer, 0);
    EXPECT_TRUE(notifier.IsViewModeChanged());
}

TEST(NksHostNotifierTest, KeyMessagesCarryTheirCodeAndPayloadToTheVst3Host)
{
    FakeNksHost host;
    NKSHostNotifier notifier;
    notifier.SetVst3Host(&host);
    EXPECT_TRUE(notifier.IsNksHost());
    EXPECT_TRUE(notifier.NotifyKeyState(60, 1));
    EXPECT_TRUE(notifier.NotifyKeyColour(127, 17));
    EXPECT_TRUE(notifier.NotifyCode22(9));

    const auto messages = host.Messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].mIndex, 0x4B490013);
    EXPECT_EQ(messages[0].mBytes, (std::vector<uint8_t> { 60, 1 }));
    EXPECT_EQ(messages[1].mIndex, 0x4B490014);
    EXPECT_EQ(messages[1].mBytes, (std::vector<uint8_t> { 127, 17 }));
    EXPECT_EQ(messages[2].mIndex, 0x4B490016);
    EXPECT_EQ(messages[2].mSize, 1);
    EXPECT_EQ(messages[2].mBytes, (std::vector<uint8_t> { 9 }));
    for (const auto& message : messages)
        EXPECT_EQ(message.mOption, 0.0f);
}

TEST(NksHostNotifierTest, TheVst3HostAcceptsWithAnyNonZeroAnswerAndIsPreferredToVst2)
{
    for (const Steinberg::int64 answer : { 0LL, 1LL, 2LL, -1LL })
    {
        SCOPED_TRACE(answer);
        FakeNksHost host;
        host.mResult = answer;
        FakeVst2Link link;
        NKSHostNotifier notifier;
        notifier.SetVst2Link(&link);
        notifier.SetVst3Host(&host);
        EXPECT_EQ(notifier.NotifyKeyState(1, 0), answer != 0);
        EXPECT_EQ(host.Messages().size(), 1u);
        EXPECT_TRUE(link.mCalls.empty());
    }
}

TEST(NksHostNotifierTest, TheVst2HostNeedsAnEditorItsCallbacksAndAnswersExactlyOne)
{
    struct Case
    {
        const char* mName;
        bool mHasEditor;
        intptr_t mCanDo;
        intptr_t mCallResult;
        bool mCalled;
        bool mSent;
        bool mNksHost;
    };
    const Case cases[] = {
        { "accepted", true, 1, 1, true, true, true },
        { "answer 2 is a refusal", true, 1, 2, true, false, true },
        { "answer 0", true, 1, 0, true, false, true },
        { "can-do -1 is no NKS host", true, -1, 1, false, false, false },
        { "can-do 0", true, 0, 1, false, false, false },
        { "no editor", false, 1, 1, false, false, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        FakeVst2Link link;
        link.mHasEditor = c.mHasEditor;
        link.mCanDoAnswer = c.mCanDo;
        link.mCallResult = c.mCallResult;
        NKSHostNotifier notifier;
        notifier.SetVst2Link(&link);
        EXPECT_EQ(notifier.IsNksHost(), c.mNksHost);
        EXPECT_EQ(notifier.NotifyKeyColour(36, 6), c.mSent);
        ASSERT_EQ(link.mCalls.size(), c.mCalled ? 1u : 0u);
        if (c.mCalled)
        {
            const FakeVst2Link::Call& call = link.mCalls[0];
            EXPECT_EQ(call.mOpcode, 35);
            EXPECT_EQ(call.mIndex, 0x4B490014);
            EXPECT_EQ(call.mValue, 2);
            EXPECT_EQ(call.mBytes, (std::vector<uint8_t> { 36, 6 }));
            EXPECT_EQ(call.mOption, 0.0f);
        }
        for (const std::string& query : link.mCanDoQueries)
            EXPECT_EQ(query, "NIMKPIVendorSpecificCallbacks");
    }
}

TEST(NksHostNotifierTest, WithoutAHostEverySendFails)
{
    NKSHostNotifier notifier;
    EXPECT_FALSE(notifier.IsNksHost());
    EXPECT_FALSE(notifier.NotifyKeyState(0, 1));
    EXPECT_FALSE(notifier.NotifyKeyColour(0, 1));
    EXPECT_FALSE(notifier.NotifyCode22(1));

    // A host that goes is no longer used.
    FakeNksHost host;
    notifier.SetVst3Host(&host);
    notifier.SetVst3Host(nullptr);
    EXPECT_FALSE(notifier.NotifyKeyState(0, 1));
    EXPECT_TRUE(host.Messages().empty());
}

} // namespace
} // namespace Halvorn::WrapperLib
