#include "RebufferizerTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_map>
#include <utility>

namespace Halvorn::WrapperLib
{
namespace
{

using namespace Testing;

/** (offset, value) of the changes of one engine block for one parameter. */
using Changes = std::vector<std::pair<int32_t, float>>;

Changes ChangesOf(const SeenBlock& block, int32_t id)
{
    Changes changes;
    for (const ParameterPacket& change : block.mParams)
        if (change.id == id)
            changes.push_back({ change.sampleOffset, change.value });
    return changes;
}

void ExpectChanges(const std::vector<SeenBlock>& seen, int32_t id, const std::vector<Changes>& expected)
{
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t n = 0; n < expected.size(); ++n)
    {
        const Changes changes = ChangesOf(seen[n], id);
        ASSERT_EQ(changes.size(), expected[n].size()) << "engine block " << n;
        for (size_t i = 0; i < changes.size(); ++i)
        {
            EXPECT_EQ(changes[i].first, expected[n][i].first) << "engine block " << n;
            EXPECT_FLOAT_EQ(changes[i].second, expected[n][i].second) << "engine block " << n;
        }
    }
}

void SetChanges(HostSide& host, const std::vector<ParameterPacket>& changes)
{
    host.mRecord.paramsIn.count = 0;
    for (const ParameterPacket& change : changes)
        host.mRecord.paramsIn.packets[host.mRecord.paramsIn.count++] = change;
}

TEST(RebufferizerAutomationTest, OneHostBlockIsSampledAtEachEngineBlockStart)
{
    struct Case
    {
        const char* mName;
        uint32_t mHostSize;
        float mEngineValue;
        std::vector<ParameterPacket> mPoints;
        std::vector<Changes> mExpected; // complete engine blocks of the host block
    };
    const std::vector<Case> cases = {
        // Points at 0 and 64 of a 128-sample block: 0, 0.5 and 1, and the fourth block gets nothing.
        { "ramp",
          128,
          0.0f,
          { { 3, 0, 0.0f }, { 3, 64, 1.0f } },
          { { { 0, 0.0f } }, { { 0, 0.5f } }, { { 0, 1.0f } }, {} } },
        // No point at the start: the ramp starts from the engine's value one sample before the block.
        // At 64 the point lies within the previous piece and is sent; the 4 last samples send nothing.
        { "engine value",
          100,
          0.2f,
          { { 3, 50, 1.0f } },
          { { { 0, 0.2f + 0.8f / 51.0f } }, { { 0, 0.2f + 0.8f * 33.0f / 51.0f } }, { { 0, 1.0f } } } },
        // Every point at offset 0: all of them, unchanged, in the first engine block only.
        { "all at zero", 64, 0.0f, { { 3, 0, 0.3f }, { 3, 0, 0.7f } }, { { { 0, 0.3f }, { 0, 0.7f } }, {} } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        Rebufferizer rebufferizer;
        ScriptedEngine engine;
        EngineValues values;
        values.mValues[3] = c.mEngineValue;
        HostSide host;
        ConfigureLikeTheHandler(rebufferizer, MakeInfo());
        SetChanges(host, c.mPoints);
        ASSERT_TRUE(host.Render(rebufferizer, c.mHostSize, engine, &values));
        ExpectChanges(engine.mSeen, 3, c.mExpected);
    }
}

TEST(RebufferizerAutomationTest, TheLastValueReachesTheNextEngineBlockOnceAfterTheHostStopsAutomating)
{
    Rebufferizer rebufferizer;
    ScriptedEngine engine;
    EngineValues values;
    HostSide host;
    ConfigureLikeTheHandler(rebufferizer, MakeInfo());
    SetChanges(host, { { 3, 0, 0.0f }, { 3, 99, 1.0f } });
    ASSERT_TRUE(host.Render(rebufferizer, 100, engine, &values));
    SetChanges(host, {});
    ASSERT_TRUE(host.Render(rebufferizer, 100, engine, &values));
    ASSERT_TRUE(host.Render(rebufferizer, 100, engine, &values));
    // Blocks start at stream samples 0, 32, 64, 96 (the last piece of the first host block), then 128...
    ExpectChanges(engine.mSeen, 3,
                  { { { 0, 0.0f } },
                    { { 0, 32.0f / 99.0f } },
                    { { 0, 64.0f / 99.0f } },
                    { { 0, 96.0f / 99.0f } },
                    { { 0, 1.0f } },
                    {},
                    {},
                    {},
                    {} });
}

// Host blocks of 8 samples: one engine block collects a change from each of four host blocks.
// Before a parameter's first point the curve starts one host sample before the host block: from
// the engine's value in the first host block, then from the value held since the previous host
// block's last point. The held value reaches the next engine block once.
TEST(RebufferizerAutomationTest, ShortHostBlocksCarryTheCurveAcrossCalls)
{
    Rebufferizer rebufferizer;
    ScriptedEngine engine;
    EngineValues values; // the engine holds 0
    HostSide host;
    ConfigureLikeTheHandler(rebufferizer, MakeInfo());
    SetChanges(host, { { 3, 4, 1.0f } });
    ASSERT_TRUE(host.Render(rebufferizer, 8, engine, &values));
    SetChanges(host, { { 3, 4, 0.0f } });
    ASSERT_TRUE(host.Render(rebufferizer, 8, engine, &values));
    SetChanges(host, {});
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(host.Render(rebufferizer, 8, engine, &values));

    ExpectChanges(engine.mSeen, 3, { { { 0, 0.2f }, { 8, 0.8f } }, { { 0, 0.0f } }, {} });
}

TEST(RebufferizerAutomationTest, AValueSentEarlierInTheEngineBlockAnchorsTheRampWhereItWasSent)
{
    // Stream samples: a point at 2 (0.1); its held value reaches the engine block starting at 32 and
    // is no longer pending; the next host block starts at 52 inside that engine block with a point
    // at 65 (0.5). With no pending value, the ramp starts from the value sent at 32, not from the
    // engine's value (0.2).
    Rebufferizer rebufferizer;
    ScriptedEngine engine;
    EngineValues values;
    values.mValues[2] = 0.2f;
    HostSide host;
    ConfigureLikeTheHandler(rebufferizer, MakeInfo());
    SetChanges(host, { { 2, 2, 0.1f } });
    ASSERT_TRUE(host.Render(rebufferizer, 20, engine, &values));
    SetChanges(host, {});
    ASSERT_TRUE(host.Render(rebufferizer, 32, engine, &values));
    SetChanges(host, { { 2, 13, 0.5f } });
    ASSERT_TRUE(host.Render(rebufferizer, 20, engine, &values));

    ExpectChanges(engine.mSeen, 2,
                  { { { 0, 0.2f - 0.1f / 3.0f } }, { { 0, 0.1f }, { 20, 0.1f + 0.4f * 20.0f / 33.0f } } });
}

TEST(RebufferizerAutomationTest, AValueSentInAnEarlierEngineBlockLeavesTheAnchorToTheEngine)
{
    // Stream samples: a point at 14 (0.0) in a first host block of 20; its held value reaches the
    // engine block starting at 32; the host block starting at 84, inside the engine block starting
    // at 64, has a point at 87 (0.9). Nothing is pending and nothing was sent in this engine block:
    // the ramp starts from the engine's own value one sample before the host block.
    Rebufferizer rebufferizer;
    ScriptedEngine engine;
    EngineValues values;
    values.mValues[2] = 0.2f;
    engine.mApplyTo = &values;
    HostSide host;
    ConfigureLikeTheHandler(rebufferizer, MakeInfo());
    SetChanges(host, { { 2, 14, 0.0f } });
    ASSERT_TRUE(host.Render(rebufferizer, 20, engine, &values));
    SetChanges(host, {});
    ASSERT_TRUE(host.Render(rebufferizer, 64, engine, &values));
    SetChanges(host, { { 2, 3, 0.9f } });
    ASSERT_TRUE(host.Render(rebufferizer, 20, engine, &values));

    ExpectChanges(engine.mSeen, 2, { { { 0, 0.2f - 0.2f / 15.0f } }, { { 0, 0.0f } }, { { 20, 0.9f / 4.0f } } });
}

TEST(RebufferizerAutomationTest, ARampSplitIntoHostBlocksOfAnyLengthIsSampledOnTheRamp)
{
    // The host gives the ramp v(t) = t / 4000 as points at the first and last sample of each host block.
    const auto v = [](uint64_t t) { return static_cast<float>(t) / 4000.0f; };
    for (uint32_t hostSize : { 1u, 5u, 8u, 20u, 31u, 33u, 100u, 257u })
    {
        SCOPED_TRACE(hostSize);
        Rebufferizer rebufferizer;
        ScriptedEngine engine;
        EngineValues values;
        HostSide host;
        ConfigureLikeTheHandler(rebufferizer, MakeInfo());
        while (host.mStreamAt < 3000)
        {
            const uint64_t s = host.mStreamAt;
            if (hostSize == 1)
                SetChanges(host, { { 3, 0, v(s) } });
            else
                SetChanges(host, { { 3, 0, v(s) }, { 3, static_cast<int32_t>(hostSize - 1), v(s + hostSize - 1) } });
            ASSERT_TRUE(host.Render(rebufferizer, hostSize, engine, &values));
        }
        ASSERT_EQ(engine.mSeen.size(), host.mStreamAt / kBlock);
        for (size_t n = 0; n < engine.mSeen.size(); ++n)
        {
            const Changes changes = ChangesOf(engine.mSeen[n], 3);
            ASSERT_FALSE(changes.empty()) << "engine block " << n;
            EXPECT_EQ(changes.front().first, 0) << "engine block " << n;
            for (const auto& [offset, value] : changes)
                ASSERT_NEAR(value, v(n * kBlock + static_cast<uint64_t>(offset)), 1e-6) << "engine block " << n;
        }
    }
}

TEST(RebufferizerAutomationTest, AParameterAutomatedInEveryHostBlockKeepsItsCurveWhateverTheOthersDo)
{
    // Parameter 1 has one point somewhere in every host block; parameters 2 to 9 come and go at
    // random, so pending values of other parameters are added, delivered and dropped around it.
    // Its changes must lie on its curve: from the value held at the previous host block's end,
    // linear to the point, then held.
    std::mt19937 random(1234);
    const uint32_t sizes[] = { 8, 20, 32, 64, 100, 7, 257 };
    struct Point
    {
        uint64_t mStart;
        int32_t mAt;
        float mValue;
    };
    std::vector<Point> points;
    Rebufferizer rebufferizer;
    ScriptedEngine engine;
    EngineValues values;
    for (size_t id = 0; id < values.mValues.size(); ++id)
        values.mValues[id] = 0.01f * static_cast<float>(id);
    HostSide host;
    ConfigureLikeTheHandler(rebufferizer, MakeInfo());
    for (int h = 0; h < 400; ++h)
    {
        const uint32_t size = sizes[random() % 7];
        host.mRecord.paramsIn.count = 0;
        points.push_back(
            { host.mStreamAt, static_cast<int32_t>(random() % size), static_cast<float>(random() % 100) / 100.0f });
        host.mRecord.paramsIn.packets[host.mRecord.paramsIn.count++] = { 1, points.back().mAt, points.back().mValue };
        for (int32_t id = 2; id < 10; ++id)
            if (random() % 3 == 0)
                host.mRecord.paramsIn.packets[host.mRecord.paramsIn.count++] = {
                    id, static_cast<int32_t>(random() % size), static_cast<float>(random() % 100) / 100.0f
                };
        ASSERT_TRUE(host.Render(rebufferizer, size, engine, &values));
    }

    size_t checked = 0;
    size_t h = 0;
    for (size_t n = 0; n < engine.mSeen.size(); ++n)
        for (const auto& [offset, value] : ChangesOf(engine.mSeen[n], 1))
        {
            const uint64_t t = n * kBlock + static_cast<uint64_t>(offset);
            while (h + 1 < points.size() && points[h + 1].mStart <= t)
                ++h;
            const Point& p = points[h];
            const double before = h > 0 ? points[h - 1].mValue : values.mValues[1];
            const double x = static_cast<double>(t - p.mStart);
            const double expected = x >= p.mAt ? p.mValue : before + (p.mValue - before) * (x + 1.0) / (p.mAt + 1.0);
            ASSERT_NEAR(value, expected, 1e-5) << "engine block " << n << " offset " << offset;
            ++checked;
        }
    EXPECT_GT(checked, 400u);
}

TEST(RebufferizerAutomationTest, ManyNeverSeenParametersDoNotDisturbTheCurves)
{
    // Every host block automates 1,000 parameters no earlier block had (a ramp from its first to its
    // last sample), with ids spread over the whole int32 range, negative ones included: 60,000 ids
    // in all, more than the id index holds at once, so it is rebuilt on the way, and the pending
    // list is compacted with entries moving. Parameter 5 has one point in the middle of every host
    // block, so each of its values leans on the value carried over from the pieces before.
    // Every change an engine block gets must lie on its parameter's curve at the stream sample
    // where the change lands: within a host block its ramp, after it the value held at its end.
    constexpr int kPerBlock = 1000;
    constexpr int kHostBlocks = 60;
    const uint32_t sizes[] = { 100, 20, 64, 7, 257, 33 };
    struct HostBlockInfo
    {
        uint64_t mStart;
        uint32_t mSize;
        int32_t mMiddle;
        float mValue; // parameter 5 at its point
    };
    std::vector<HostBlockInfo> blocks;
    std::unordered_map<int32_t, int> blockOfId;
    const auto rampStart = [](int h) { return 0.01f * static_cast<float>(h % 50); };
    const auto rampEnd = [](int h) { return 1.0f - 0.01f * static_cast<float>(h % 50); };

    Rebufferizer rebufferizer;
    ScriptedEngine engine;
    EngineValues values; // parameter 5 is 0 in the engine
    HostSide host;
    ConfigureLikeTheHandler(rebufferizer, MakeInfo());
    for (int h = 0; h < kHostBlocks; ++h)
    {
        const uint32_t size = sizes[h % 6];
        blocks.push_back(
            { host.mStreamAt, size, static_cast<int32_t>(size / 2), 0.05f + 0.1f * static_cast<float>(h % 7) });
        host.mRecord.paramsIn.count = 0;
        for (int i = 0; i < kPerBlock; ++i)
        {
            const auto id = static_cast<int32_t>(static_cast<uint32_t>(h * kPerBlock + i + 1000) * 71993u);
            blockOfId[id] = h;
            host.mRecord.paramsIn.packets[host.mRecord.paramsIn.count++] = { id, 0, rampStart(h) };
            host.mRecord.paramsIn.packets[host.mRecord.paramsIn.count++] = { id, static_cast<int32_t>(size - 1),
                                                                             rampEnd(h) };
        }
        host.mRecord.paramsIn.packets[host.mRecord.paramsIn.count++] = { 5, blocks.back().mMiddle,
                                                                         blocks.back().mValue };
        ASSERT_TRUE(host.Render(rebufferizer, size, engine, &values));
    }

    const auto hostBlockAt = [&](uint64_t t)
    {
        int h = 0;
        while (h + 1 < kHostBlocks && blocks[static_cast<size_t>(h + 1)].mStart <= t)
            ++h;
        return h;
    };
    const auto curveOf5 = [&](uint64_t t)
    {
        const int h = hostBlockAt(t);
        const HostBlockInfo& b = blocks[static_cast<size_t>(h)];
        const float before = h > 0 ? blocks[static_cast<size_t>(h - 1)].mValue : 0.0f;
        const double x = static_cast<double>(t - b.mStart);
        if (x >= b.mMiddle)
            return static_cast<double>(b.mValue);
        return before + (b.mValue - before) * (x + 1.0) / (b.mMiddle + 1.0);
    };
    size_t checked5 = 0;
    size_t checkedFresh = 0;
    for (size_t n = 0; n < engine.mSeen.size(); ++n)
    {
        for (const ParameterPacket& change : engine.mSeen[n].mParams)
        {
            const uint64_t t = n * kBlock + static_cast<uint64_t>(change.sampleOffset);
            double expected = 0.0;
            if (change.id == 5)
            {
                expected = curveOf5(t);
                ++checked5;
            }
            else
            {
                ASSERT_EQ(blockOfId.count(change.id), 1u);
                const int h = blockOfId[change.id];
                const HostBlockInfo& b = blocks[static_cast<size_t>(h)];
                ASSERT_GE(t, b.mStart);
                const double x = static_cast<double>(t - b.mStart);
                expected =
                    x >= b.mSize - 1 ? rampEnd(h) : rampStart(h) + (rampEnd(h) - rampStart(h)) * x / (b.mSize - 1);
                ++checkedFresh;
            }
            ASSERT_NEAR(change.value, expected, 1e-5) << "engine block " << n << " id " << change.id;
        }
    }
    EXPECT_GT(checked5, 100u);
    EXPECT_GT(checkedFresh, static_cast<size_t>(kHostBlocks * kPerBlock));
}

} // namespace
} // namespace Halvorn::WrapperLib
