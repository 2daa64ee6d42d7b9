#include "Params/GuiParamController.h"
#include "FakeParamManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace Halvorn::WrapperLib
{
namespace
{

class WidgetController : public GuiParamController
{
public:
    using GuiParamController::GuiParamController;
    void OnParamValueChanged(const ParamValue& value) override { mChanged.push_back(value.GetFloat()); }
    void OnParamValueNotified(const ParamValue& value) override { mNotified.push_back(value.GetFloat()); }

    std::vector<float> mChanged;
    std::vector<float> mNotified;
};

/** Keeps the default OnParamValueNotified, which does nothing. */
class PlainController : public GuiParamController
{
public:
    using GuiParamController::GuiParamController;
    void OnParamValueChanged(const ParamValue&) override { ++mChanged; }
    int mChanged = 0;
};

TEST(GuiParamController, TokensAndTheChangesItIsTold)
{
    Testing::FakeParamManager manager;
    WidgetController first(manager, 5);
    WidgetController second(manager, 5);
    EXPECT_EQ(first.GetToken(), 13);
    EXPECT_EQ(second.GetToken(), 14);
    EXPECT_EQ(first.GetParamId(), 5u);
    EXPECT_TRUE(manager.mRegistry.IsRegistered(5, &first, ParamListenerRegistry::kPrimary));

    // A change made by the first controller reaches only the second.
    manager.mRegistry.NotifyListeners(5, ParamValue(0.25f), first.GetToken());
    EXPECT_TRUE(first.mChanged.empty());
    EXPECT_EQ(second.mChanged, std::vector<float> { 0.25f });

    manager.mRegistry.NotifyListeners(5, ParamValue(0.5f), 3);
    manager.mRegistry.NotifyListeners(5, ParamValue(0.75f), 6);
    EXPECT_EQ(first.mChanged, std::vector<float> { 0.5f });
    EXPECT_EQ(first.mNotified, std::vector<float> { 0.75f });

    // Changes of another parameter are ignored, whoever delivers them.
    first.ParamChangedNotification(6, ParamValue(1.0f), 3);
    EXPECT_EQ(first.mChanged.size(), 1u);

    PlainController plain(manager, 5);
    manager.mRegistry.NotifyListeners(5, ParamValue(0.1f), 6);
    EXPECT_EQ(plain.mChanged, 0);
}

TEST(GuiParamController, UnregistersWhenDestroyed)
{
    Testing::FakeParamManager manager;
    auto controller = std::make_unique<WidgetController>(manager, 1000003);
    EXPECT_EQ(manager.mRegistry.GetListenerCount(1000003, ParamListenerRegistry::kPrimary), 1u);
    controller.reset();
    EXPECT_EQ(manager.mUnregisterCalls, 1);
    EXPECT_EQ(manager.mRegistry.GetListenerCount(1000003, ParamListenerRegistry::kPrimary), 0u);

    // A controller of no parameter still gets its token and unregisters quietly.
    WidgetController none(manager, ParamIds::kInvalidId);
    EXPECT_EQ(none.GetToken(), 14);
}

/** A GUI controller torn down by another listener during the same notification. */
TEST(GuiParamController, DestroyedByAnotherListenerDuringANotification)
{
    Testing::FakeParamManager manager;
    auto victim = std::make_unique<WidgetController>(manager, 8);
    class Killer : public IParamListener
    {
    public:
        explicit Killer(std::unique_ptr<WidgetController>& victim) : mVictim(victim) {}
        void ParamChangedNotification(uint32_t, const ParamValue&, int) override { mVictim.reset(); }
        std::unique_ptr<WidgetController>& mVictim;
    } killer(victim);
    manager.RegisterController(8, &killer);
    for (int i = 0; i < 10 && victim != nullptr; ++i)
        manager.mRegistry.NotifyListeners(8, ParamValue(0.5f), 3);
    EXPECT_EQ(victim, nullptr);
    EXPECT_EQ(manager.mRegistry.GetListenerCount(8, ParamListenerRegistry::kPrimary), 1u);
}

} // namespace
} // namespace Halvorn::WrapperLib
