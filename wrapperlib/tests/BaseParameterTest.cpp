#include "Params/BaseParameter.h"
#include "Params/InternalParam.h"
#include "Params/ParamIds.h"
#include "Params/ParamListenerRegistry.h"
#include "TestListeners.h"

#include <gtest/gtest.h>

#include <vector>

namespace Halvorn::WrapperLib
{
namespace
{

using Testing::RecordingListener;

/** A parameter that records its OnValueSet calls. */
class ProbeParam : public BaseParameter
{
public:
    explicit ProbeParam(ParamListenerRegistry* registry) : BaseParameter(7, "Probe", false, nullptr, "", 0.0f, registry)
    {
    }
    void OnValueSet(const ParamValue& value, int origin) override { mValueSets.push_back({ GetId(), value, origin }); }

    std::vector<Testing::Notification> mValueSets;
};

class BaseParameterTest : public testing::Test
{
protected:
    BaseParameterTest() { mRegistry.AddListener(&mListener, 7, ParamListenerRegistry::kPrimary); }

    ParamListenerRegistry mRegistry;
    RecordingListener mListener;
    ProbeParam mParam { &mRegistry };
};

TEST_F(BaseParameterTest, SetValueModes)
{
    struct Step
    {
        ParamValue mValue;
        uint8_t mMode;
        bool mNotifies;
    };
    struct Case
    {
        const char* mName;
        std::vector<Step> mSteps; // from the starting value, the float 0
    };
    const uint8_t data[] = { 1, 2, 3 };
    const Case cases[] = {
        { "mode 0 never notifies", { { ParamValue(0.5f), 0, false }, { ParamValue(0.6f), 0, false } } },
        { "mode 1 always notifies", { { ParamValue(0.0f), 1, true }, { ParamValue(0.0f), 1, true } } },
        { "mode 2 notifies a change", { { ParamValue(0.5f), 2, true }, { ParamValue(0.5f), 2, false } } },
        { "mode 2 after a pending change notifies the same value",
          { { ParamValue(0.5f), 0, false }, { ParamValue(0.5f), 2, true }, { ParamValue(0.5f), 2, false } } },
        { "a pending change survives unchanged mode 0 calls",
          { { ParamValue(0.3f), 0, false }, { ParamValue(0.3f), 0, false }, { ParamValue(0.3f), 2, true } } },
        { "mode 1 clears the pending change",
          { { ParamValue(0.3f), 0, false }, { ParamValue(0.3f), 1, true }, { ParamValue(0.3f), 2, false } } },
        { "data always counts as a change",
          { { ParamValue(data, 3), 2, true },
            { ParamValue(data, 3), 2, true },
            { ParamValue(data, 3), 0, false },
            { ParamValue(0.0f), 2, true } } },
        { "other modes store without notifying", { { ParamValue(0.9f), 7, false }, { ParamValue(0.9f), 2, true } } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        ParamListenerRegistry registry;
        RecordingListener listener;
        registry.AddListener(&listener, 7, ParamListenerRegistry::kPrimary);
        ProbeParam param(&registry);
        size_t expected = 0;
        for (const Step& step : c.mSteps)
        {
            ParamValue argument = step.mValue;
            param.SetValue(std::move(argument), 4, step.mMode);
            expected += step.mNotifies ? 1 : 0;
            EXPECT_EQ(listener.mCalls.size(), expected);
            EXPECT_TRUE(param.GetValue() == step.mValue);
            EXPECT_TRUE(argument.IsFloat());
            EXPECT_EQ(argument.GetFloat(), 0.0f);
            if (step.mNotifies)
            {
                EXPECT_TRUE(listener.mCalls.back().mValue == step.mValue);
                EXPECT_EQ(listener.mCalls.back().mOrigin, 4);
            }
        }
        EXPECT_EQ(param.mValueSets.size(), c.mSteps.size()); // OnValueSet after every store
    }
}

TEST_F(BaseParameterTest, OnValueSetSeesTheStoredValueAndOrigin)
{
    mParam.SetValue(ParamValue(0.4f), 3, 0);
    ASSERT_EQ(mParam.mValueSets.size(), 1u);
    EXPECT_EQ(mParam.mValueSets[0].mValue.GetFloat(), 0.4f);
    EXPECT_EQ(mParam.mValueSets[0].mOrigin, 3);
    EXPECT_TRUE(mParam.IsNotificationPending());

    // The preset side's direct store: pending, OnValueSet, nobody notified.
    mParam.SetValue(ParamValue(0.4f), 2, 1);
    EXPECT_FALSE(mParam.IsNotificationPending());
    mParam.StoreValueWithoutNotifying(ParamValue(0.4f), 4);
    EXPECT_TRUE(mParam.IsNotificationPending());
    EXPECT_EQ(mParam.mValueSets.back().mOrigin, 4);
    EXPECT_EQ(mListener.mCalls.size(), 1u);

    // Storing the parameter's own value into itself.
    ParamValue& own = const_cast<ParamValue&>(mParam.GetValue());
    mParam.SetValue(std::move(own), 2, 2);
    EXPECT_EQ(mParam.GetValue().GetFloat(), 0.4f);
    EXPECT_EQ(mListener.mCalls.size(), 2u); // the pending change
}

TEST_F(BaseParameterTest, NotifyListenersWithoutStoring)
{
    mParam.NotifyListeners(ParamValue(0.8f), 6);
    ASSERT_EQ(mListener.mCalls.size(), 1u);
    EXPECT_EQ(mListener.mCalls[0].mOrigin, 6);
    EXPECT_EQ(mParam.GetValue().GetFloat(), 0.0f);
    EXPECT_TRUE(mParam.mValueSets.empty());

    ProbeParam alone(nullptr); // no registry: nothing to notify
    alone.SetValue(ParamValue(1.0f), 2, 1);
    EXPECT_EQ(alone.GetValue().GetFloat(), 1.0f);
}

TEST(InternalParam, StartsFromTheDescriptorDefault)
{
    ItemList items;
    items.mTexts = { "A", "B", "C" };
    ParamDescriptor list;
    list.mDisplayName = "Mode";
    list.mUnit = "x";
    list.mIsList = true;
    list.mItemList = &items;
    list.mDefaultValue.SetFloat(0.5f);
    InternalParam listParam(ParamIds::kInternalBit | 3, list, nullptr);
    EXPECT_EQ(listParam.GetName(), "Mode");
    EXPECT_EQ(listParam.GetUnits(), "x");
    EXPECT_TRUE(listParam.IsDiscrete());
    EXPECT_EQ(listParam.GetNbItems(), 3);
    EXPECT_EQ(listParam.GetDefaultNormalizedValue(), 0.5f);
    EXPECT_EQ(listParam.GetValue().GetFloat(), 0.5f);
    EXPECT_FALSE(listParam.IsNotificationPending());

    ParamDescriptor data;
    data.mDisplayName = "Table";
    const uint8_t bytes[24] = { 9, 8, 7 };
    data.mDefaultValue.SetData(bytes, sizeof(bytes));
    InternalParam dataParam(ParamIds::kInternalBit | 4, data, nullptr);
    EXPECT_EQ(dataParam.GetDefaultNormalizedValue(), 0.0f);
    EXPECT_TRUE(dataParam.GetValue() == data.mDefaultValue);
    EXPECT_EQ(dataParam.GetNbItems(), 0);
    EXPECT_FALSE(dataParam.IsDiscrete());

    InternalParam copy(dataParam); // parameters are kept in vectors: copies share items and registry
    EXPECT_TRUE(copy.GetValue() == dataParam.GetValue());
    EXPECT_EQ(&copy.GetItems(), &dataParam.GetItems());
}

} // namespace
} // namespace Halvorn::WrapperLib
