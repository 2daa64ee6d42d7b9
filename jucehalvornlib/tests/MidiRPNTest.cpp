// Reassembling RPN and NRPN messages from their controller messages.
#include "LogRecorder.h"
#include "Midi/MidiRPN.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace Halvorn;
using namespace Halvorn::JuceHalvornLib;

namespace
{

struct Feed
{
    int32_t mController;
    int32_t mValue;
    int32_t mChannel;
};

/** Feeds every message; whatever but the last one gives is a failure. */
std::optional<MidiRPNMessage> FeedAll(MidiRPN& rpn, const std::vector<Feed>& feeds)
{
    std::optional<MidiRPNMessage> last;
    for (size_t i = 0; i < feeds.size(); ++i)
    {
        last = rpn.FeedControlChange(feeds[i].mController, feeds[i].mValue, feeds[i].mChannel);
        if (i + 1 < feeds.size())
        {
            EXPECT_FALSE(last.has_value()) << "message " << i << " completed early";
        }
    }
    return last;
}

class MidiRPNTest : public ::testing::Test
{
protected:
    void SetUp() override { CLog::DestroyInstance(); }
    void TearDown() override { CLog::DestroyInstance(); }
};

TEST_F(MidiRPNTest, SequencesCompleteOnlyWithFourBytesOfOneChannel)
{
    struct Case
    {
        const char* mLabel;
        std::vector<Feed> mFeeds;
        bool mComplete;
        int32_t mNumber;
        int32_t mValue;
        bool mNrpn;
        int32_t mChannel;
    };
    const Case cases[] = {
        { "RPN 0 data 256", { { 101, 0, 0 }, { 100, 0, 0 }, { 6, 2, 0 }, { 38, 0, 0 } }, true, 0, 256, false, 0 },
        { "NRPN 130 data 5", { { 99, 1, 3 }, { 98, 2, 3 }, { 6, 0, 3 }, { 38, 5, 3 } }, true, 130, 5, true, 3 },
        { "data alone at start is RPN 0", { { 6, 1, 2 }, { 38, 1, 2 } }, true, 0, 129, false, 2 },
        { "data high alone", { { 101, 0, 0 }, { 100, 0, 0 }, { 6, 2, 0 } }, false, 0, 0, false, 0 },
        { "channel change drops the data high byte", { { 6, 2, 1 }, { 38, 0, 2 } }, false, 0, 0, false, 0 },
        { "new number between data bytes", { { 101, 0, 0 }, { 100, 0, 0 }, { 6, 2, 0 }, { 99, 0, 0 }, { 38, 0, 0 } },
          false, 0, 0, false, 0 },
        { "channel change keeps the number", { { 101, 1, 0 }, { 100, 1, 0 }, { 6, 1, 4 }, { 38, 1, 4 } }, true, 129,
          129, false, 4 },
        { "other controllers change nothing", { { 101, 0, 0 }, { 100, 5, 0 }, { 6, 1, 0 }, { 7, 100, 9 }, { 38, 1, 0 } },
          true, 5, 129, false, 0 },
        { "data order does not matter", { { 99, 0, 0 }, { 98, 9, 0 }, { 38, 3, 0 }, { 6, 1, 0 } }, true, 9, 131, true,
          0 },
        { "values above 127 are clamped", { { 101, 200, 0 }, { 100, 127, 0 }, { 6, 500, 0 }, { 38, -3, 0 } }, true,
          16383, 16256, false, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mLabel);
        MidiRPN rpn;
        const std::optional<MidiRPNMessage> message = FeedAll(rpn, c.mFeeds);
        ASSERT_EQ(message.has_value(), c.mComplete);
        if (!c.mComplete)
            continue;
        EXPECT_EQ(message->mNumber, c.mNumber);
        EXPECT_EQ(message->mValue, c.mValue);
        EXPECT_EQ(message->mNrpn, c.mNrpn);
        EXPECT_EQ(message->mChannel, c.mChannel);
    }
}

TEST_F(MidiRPNTest, ACompleteMessageClearsTheWholeSequence)
{
    MidiRPN rpn;
    ASSERT_TRUE(FeedAll(rpn, { { 99, 1, 0 }, { 98, 2, 0 }, { 6, 0, 0 }, { 38, 5, 0 } }).has_value());
    EXPECT_FALSE(rpn.FeedControlChange(6, 1, 0).has_value());
    EXPECT_FALSE(rpn.FeedControlChange(38, 1, 0).has_value()) << "the number must be chosen again";

    // The next number chosen with 101/100 is an RPN again: the NRPN flag went with the last message.
    const std::optional<MidiRPNMessage> next = FeedAll(rpn, { { 101, 0, 0 }, { 100, 7, 0 }, { 6, 0, 0 }, { 38, 1, 0 } });
    ASSERT_TRUE(next.has_value());
    EXPECT_FALSE(next->mNrpn);
    EXPECT_EQ(next->mNumber, 7);
}

TEST_F(MidiRPNTest, ACompleteMessageIsLoggedWithItsBytesInBinary)
{
    Testing::LogRecorder midi("midi");
    MidiRPN rpn;
    FeedAll(rpn, { { 99, 1, 0 }, { 98, 2, 0 }, { 6, 0, 0 }, { 38, 5, 0 } });
    FeedAll(rpn, { { 101, 0, 0 }, { 100, 0, 0 }, { 6, 2, 0 }, { 38, 0, 0 } });
    EXPECT_EQ(midi.At("debug"), (std::vector<std::string> {
                                    "<== NPRN Param MSB : 0000001 LSB : 0000010 => 130",
                                    "<== NPRN Data  MSB : 0000000 LSB : 0000101 => 5",
                                    "<== RPN Param MSB : 0000000 LSB : 0000000 => 0",
                                    "<== RPN Data  MSB : 0000010 LSB : 0000000 => 256",
                                }));
}

TEST_F(MidiRPNTest, FourteenBitValuesNormaliseOver16383WithinZeroToOne)
{
    struct Case
    {
        int32_t mValue;
        double mNormalized;
    };
    for (const Case& c : { Case { 0, 0.0 }, Case { 256, 256.0 / 16383.0 }, Case { 8192, 8192.0 / 16383.0 },
                           Case { 16383, 1.0 }, Case { 16384, 1.0 }, Case { -1, 0.0 } })
        EXPECT_DOUBLE_EQ(MidiRPN::ToNormalized(c.mValue), c.mNormalized) << c.mValue;
}

} // namespace
