#include "DescriptionTestSupport.h"
#include "FakeEngineControl.h"
#include "HalvornProcessor/LoadProcessorFactories.h"
#include "HalvornProcessor/PlugInHandler.h"
#include "HalvornProcessor/ValueScaling.h"

#include <gtest/gtest.h>

namespace Halvorn::WrapperLib
{
namespace
{

using Testing::LineRecorder;

class ValueScalingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CLog::DestroyInstance();
        mRecorder = std::make_unique<LineRecorder>(std::initializer_list<const char*>{ "parameters", "internal", "process" });
    }
    void TearDown() override
    {
        mRecorder.reset();
        CLog::DestroyInstance();
    }

    /** A list descriptor of `count` items, explicit values when `values` is not empty. */
    ParamDescriptor ListDesc(size_t count, std::vector<int32_t> values = {})
    {
        mList.mTexts.assign(count, "item");
        mList.mValues = std::move(values);
        mList.mAutomatic = mList.mValues.empty();
        ParamDescriptor desc;
        desc.mName = "Mode";
        desc.mIsList = true;
        desc.mItemList = &mList;
        return desc;
    }

    std::unique_ptr<LineRecorder> mRecorder;
    ItemList mList;
};

TEST_F(ValueScalingTest, BothDirectionsFollowTheItemValuesAndEngineSteps)
{
    struct Case
    {
        size_t items;
        std::vector<int32_t> values;
        uint32_t steps;
        float plugIn;
        float engine;
        float back;
    };
    const Case cases[] = {
        { 4, {}, 4, 0.6f, 2.0f / 3.0f, 2.0f / 3.0f },         // implicit values
        { 4, { 0, 2, 5, 7 }, 8, 0.6f, 5.0f / 7.0f, 2.0f / 3.0f }, // explicit values
        { 4, {}, 4, 1.0f, 1.0f, 1.0f },                       // idx clamped to 3
        { 3, {}, 0, 0.5f, 0.5f, 0.5f },                       // steps from the item count
        { 1, {}, 0, 0.8f, 0.0f, 0.0f },                       // one item
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.plugIn);
        const ParamDescriptor desc = ListDesc(c.items, c.values);
        float engine = -1.0f;
        ASSERT_TRUE(ScaleParamValueToIProcessor(desc, c.steps, &engine, c.plugIn));
        EXPECT_FLOAT_EQ(engine, c.engine);
        EXPECT_FLOAT_EQ(ScaleIProcessorValueToParam(desc, c.steps, engine), c.back);
    }
    ParamDescriptor continuous;
    float out = 0.0f;
    EXPECT_TRUE(ScaleParamValueToIProcessor(continuous, 4, &out, 0.37f));
    EXPECT_EQ(out, 0.37f);
    EXPECT_EQ(ScaleIProcessorValueToParam(continuous, 4, 0.37f), 0.37f);
    EXPECT_TRUE(mRecorder->Messages("parameters", "error").empty());
}

TEST_F(ValueScalingTest, ValuesOutOfRangeAreLoggedAndRefused)
{
    const ParamDescriptor desc = ListDesc(3, { 0, 2, 9 });
    float out = 0.0f;
    EXPECT_FALSE(ScaleParamValueToIProcessor(desc, 8, &out, 0.9f));
    EXPECT_EQ(out, 0.9f);
    EXPECT_EQ(mRecorder->Messages("parameters", "error").back(),
              "PlugInHandler:344 [ScaleParamValueToIProcessor] wrong value to map\n[LOG] ## desc.mName = Mode\n"
              "[LOG] ## desc_value_mapped = 9\n[LOG] ## inProcessorValueNb = 8");

    // Engine step 1 of 3 is carried by no item.
    EXPECT_EQ(ScaleIProcessorValueToParam(desc, 0, 0.4f), 0.0f);
    EXPECT_EQ(mRecorder->Messages("parameters", "error").back(),
              "PlugInHandler:404 [ScaleIProcessorValueToParam] wrong value to map\n[LOG] ## inDesc.mName = Mode\n"
              "[LOG] ## processor_values_size = 3\n[LOG] ## processor_int = 1\n[LOG] ## inProcessorValueNb = 0");

    const ParamDescriptor shortValues = ListDesc(3, { 0 });
    EXPECT_FALSE(ScaleParamValueToIProcessor(shortValues, 0, &out, 0.9f));
    EXPECT_EQ(mRecorder->Messages("parameters", "error").back(),
              "wrong value to map\n[LOG] ## desc_value_mapped = 2\n[LOG] ## processor_values_size = 1");
}

TEST_F(ValueScalingTest, HandlerPacketsUseTheEngineStepCountAndReportUnknownIds)
{
    DynamicLibrary library;
    ProcessorFactories factories = LoadProcessorFactories(library, FENMAR_FAKE_ENGINE);
    ASSERT_NE(factories.second, nullptr);
    auto* state = reinterpret_cast<Halvorn::Testing::FakeEngineGetStateFunction>(
        library.GetFunction("FakeEngineGetState", false))();
    state->Reset();
    state->mConfig.mParams = { { "Cont", 0 }, { "Mode", 1, 8 }, { "", 2 } };
    {
        PlugInHandler handler("Fake", 0, factories.second, nullptr);
        ParamDescriptor desc = ListDesc(4, { 0, 2, 5, 7 });
        desc.mProcessorParamId = 1;
        ParameterPacket packet{ 9, 9, 9.0f };
        EXPECT_FALSE(handler.CreateParameterPacket(desc, &packet, 0.6f));
        EXPECT_EQ(packet.id, 1);
        EXPECT_EQ(packet.sampleOffset, 0);
        EXPECT_EQ(mRecorder->Messages("internal", "error").back(),
                  " The Pluginhandler is not initialized PlugInHandler:270 [CreateParameterPacket] ");

        ASSERT_TRUE(handler.Init(false));
        ASSERT_TRUE(handler.CreateParameterPacket(desc, &packet, 0.6f));
        EXPECT_FLOAT_EQ(packet.value, 5.0f / 7.0f);
        float value = 0.6f;
        ASSERT_TRUE(handler.ScaleValueToIProcessor(desc, &value));
        EXPECT_FLOAT_EQ(value, 5.0f / 7.0f);

        desc.mProcessorParamId = 44;
        EXPECT_FALSE(handler.CreateParameterPacket(desc, &packet, 0.6f));
        EXPECT_EQ(mRecorder->Messages("internal", "error").back(),
                  "PlugInHandler:289 [CreateParameterPacket] processor param id 44 (Mode) not found on audio engine "
                  "(map size is 3) 'Fake'");
        desc.mProcessorParamId = 2;
        EXPECT_FALSE(handler.CreateParameterPacket(desc, &packet, 0.6f));
        EXPECT_EQ(mRecorder->Messages("process", "error").back(), "PlugInHandler:277 [CreateParameterPacket] error paramid unknown");

        // A failed conversion still gives a packet with the unconverted value.
        ParamDescriptor wide = ListDesc(3, { 0, 2, 9 });
        wide.mProcessorParamId = 1;
        ASSERT_TRUE(handler.CreateParameterPacket(wide, &packet, 0.9f));
        EXPECT_EQ(packet.value, 0.9f);
        EXPECT_EQ(mRecorder->Messages("parameters", "error").back(), "PlugInHandler:283 [CreateParameterPacket] couldnot map");

        handler.AddTransitionTriggerParam(1);
        EXPECT_TRUE(handler.SetEngineParameter({ 1, 0, 0.5f }));
        EXPECT_TRUE(handler.SetEngineParameter({ 1, 0, 7.0f })); // true even though the engine may refuse
        EXPECT_FALSE(handler.SetEngineParameter({ 0, 0, 0.5f }));
        EXPECT_EQ(state->mConfig.mParams[0].mValue, 0.5f);
    }
    delete factories.second;
}

} // namespace
} // namespace Halvorn::WrapperLib
