// The block's parameter changes and events in their reserved storage.
#include "Vst2EventList.h"
#include "Vst2ParameterChanges.h"

#include <gtest/gtest.h>

namespace Halvorn::WrapperLib::Vst2
{
namespace
{

using namespace Steinberg;

std::vector<std::pair<int32, double>> Points(Vst::IParamValueQueue& queue)
{
    std::vector<std::pair<int32, double>> points;
    for (int32 i = 0; i < queue.getPointCount(); ++i)
    {
        int32 offset = 0;
        Vst::ParamValue value = 0.0;
        queue.getPoint(i, offset, value);
        points.emplace_back(offset, value);
    }
    return points;
}

TEST(Vst2ParameterChanges, PointsStayInOrderAndAFullQueueEndsOnTheNewestValue)
{
    ParameterChanges changes;
    changes.Reserve(2, 3);
    EXPECT_TRUE(changes.Add(7, 10, 0.1));
    EXPECT_TRUE(changes.Add(7, 2, 0.2));
    EXPECT_TRUE(changes.Add(7, 10, 0.3)); // same offset: replaces
    EXPECT_TRUE(changes.Add(7, 20, 0.4));
    EXPECT_TRUE(changes.Add(7, 30, 0.5)); // full: the last point takes the newest value
    ASSERT_EQ(changes.getParameterCount(), 1);
    using P = std::vector<std::pair<int32, double>>;
    EXPECT_EQ(Points(*changes.getParameterData(0)), (P { { 2, 0.2 }, { 10, 0.3 }, { 20, 0.5 } }));

    EXPECT_TRUE(changes.Add(8, 0, 1.0));
    EXPECT_FALSE(changes.Add(9, 0, 1.0)); // no queue left
    EXPECT_EQ(changes.getParameterCount(), 2);
    EXPECT_EQ(changes.getParameterData(2), nullptr);

    changes.SetOffsetLimit(15); // a first piece of 15 frames sees no offset beyond it
    EXPECT_EQ(Points(*changes.getParameterData(0)), (P { { 2, 0.2 }, { 10, 0.3 }, { 14, 0.5 } }));

    changes.Clear();
    EXPECT_EQ(changes.getParameterCount(), 0);
    EXPECT_TRUE(changes.Add(9, 0, 1.0));
    EXPECT_EQ(changes.getParameterData(0)->getParameterId(), 9u);
}

TEST(Vst2EventList, EventsSortedByOffsetAndWindowedRelativeToThePiece)
{
    EventList events;
    events.Reserve(4);
    const int32 offsets[] = { 30, 5, 64, 5 };
    for (int32 i = 0; i < 4; ++i)
    {
        Vst::Event e {};
        e.sampleOffset = offsets[i];
        e.noteOn.pitch = static_cast<int16>(60 + i);
        EXPECT_EQ(events.addEvent(e), kResultOk);
    }
    Vst::Event extra {};
    EXPECT_EQ(events.addEvent(extra), kResultFalse);

    auto seen = [&events]
    {
        std::vector<std::pair<int32, int16>> out;
        Vst::Event e {};
        for (int32 i = 0; i < events.getEventCount(); ++i)
        {
            events.getEvent(i, e);
            out.emplace_back(e.sampleOffset, e.noteOn.pitch);
        }
        return out;
    };
    using S = std::vector<std::pair<int32, int16>>;
    EXPECT_EQ(seen(), (S { { 5, 61 }, { 5, 63 }, { 30, 60 }, { 64, 62 } }));
    events.SetWindow(32, 32);
    EXPECT_EQ(seen(), S {});
    events.SetWindow(0, 32);
    EXPECT_EQ(seen(), (S { { 5, 61 }, { 5, 63 }, { 30, 60 } }));
    events.SetWindow(64, 32);
    EXPECT_EQ(seen(), (S { { 0, 62 } }));
    events.Clear();
    EXPECT_EQ(events.getEventCount(), 0);
}

} // namespace
} // namespace Halvorn::WrapperLib::Vst2
