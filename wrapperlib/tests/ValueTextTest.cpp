#include "FakeParamManager.h"
#include "LogRecorder.h"
#include "LogTestSupport.h"
#include "Params/FloatFormat.h"
#include "Params/IMidiControllerParamListener.h"
#include "math/mapping/PotardMappingUtils.h"

#include <gtest/gtest.h>

namespace Halvorn::WrapperLib
{
namespace
{

TEST(FloatFormat, AutomaticAndFixedPrecision)
{
    struct Case
    {
        int mPrecision;
        float mValue;
        const char* mText;
    };
    const Case cases[] = {
        { -1, 0.0001f, "0.00" }, { -1, -0.0001f, "0.00" },  { -1, 0.0f, "0.00" },  { -1, 0.5f, "0.500" },
        { -1, -0.5f, "-0.500" }, { -1, 5.0f, "5.00" },      { -1, 50.0f, "50.0" }, { -1, 99.96f, "100.0" },
        { -1, 500.4f, "500" },   { -1, -1234.5f, "-1235" }, { 0, 2.5f, "3" },      { 0, -2.5f, "-3" },
        { 1, 0.25f, "0.3" },     { 2, 1.0f, "1.00" },       { 1, -0.01f, "0.0" },  { 3, 1e-9f, "0.000" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFloatAutoPrecision(c.mPrecision, c.mValue), c.mText) << c.mPrecision << " " << c.mValue;
}

class HardwareControl : public IMidiControllerParamListener
{
public:
    using IMidiControllerParamListener::IMidiControllerParamListener;
    void ParamChangedNotification(uint32_t, const ParamValue&, int) override {}
};

TEST(ValueText, ItemsUnitsAndMappedValues)
{
    Testing::FakeParamManager manager;
    ItemList items;
    items.mTexts = { "Sine", "Saw", "Square", "Noise" };
    ParamDescriptor& wave = manager.mDescriptors[4];
    wave.mIsList = true;
    wave.mItemList = &items;
    wave.mUnit = "shape";
    wave.mMapping.SetReverse(true); // not applied to items

    ParamDescriptor& level = manager.mDescriptors[1000005];
    level.mMapping = MappingTools::PotardMappingUtils::CreateMapping("linear", -1, 0.0f, 99.0f);
    level.mUnit = "dB";

    ParamDescriptor& flipped = manager.mDescriptors[6];
    flipped.mMapping = MappingTools::PotardMappingUtils::CreateMapping("linear", 2, 0.0f, 10.0f);
    flipped.mMapping.SetReverse(true);

    HardwareControl control(manager);
    struct Case
    {
        uint32_t mId;
        float mValue;
        bool mWithUnit;
        const char* mText;
    };
    const Case cases[] = {
        { 4, 1.0f, false, "Noise" },        { 4, 0.25f, false, "Saw" },
        { 4, 0.0f, true, "Sine shape" },    { 4, -1.0f, false, "Sine" },
        { 4, 0.74f, false, "Square" },      { 1000005, 0.5f, false, "49.5" },
        { 1000005, 1.0f, true, "99.0 dB" }, { 1000005, 2.0f, false, "99.0" },
        { 6, 0.25f, true, "7.50" },  // flipped, precision 2, no unit to add
        { 77, 0.5f, true, "0.500" }, // unknown id: the default descriptor
    };
    for (const Case& c : cases)
        EXPECT_EQ(control.GetValueText(c.mId, ParamValue(c.mValue), c.mWithUnit), c.mText) << c.mId << " " << c.mValue;
}

TEST(ValueText, DataValuesCountAsZero)
{
    Halvorn::Testing::FreshLogger fresh;
    Halvorn::Testing::LogRecorder recorder("internal");
    ParamDescriptor d;
    d.mMapping = MappingTools::PotardMappingUtils::CreateMapping("linear", 1, 10.0f, 20.0f);
    EXPECT_EQ(IMidiControllerParamListener::GetValueText(d, ParamValue("xy", 2), false), "10.0");
    EXPECT_EQ(recorder.At("error").size(), 1u);
}

} // namespace
} // namespace Halvorn::WrapperLib
