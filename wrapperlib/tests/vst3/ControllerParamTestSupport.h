#pragma once

// A controller on the base with recorded hooks, a host handler that records the host calls, and a
// small processor description, for the parameter and value-flow tests.

#include "BaseController.h"
#include "DescriptionTestSupport.h"
#include "Params/IParamListener.h"
#include "Params/ParamListenerRegistry.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <functional>
#include <string>
#include <vector>

namespace Halvorn::WrapperLib::Testing
{

/** What the host was told, in order: "begin 3", "perform 3 0.5", "end 3", "restart 16". */
class RecordingHandler : public Steinberg::Vst::IComponentHandler
{
public:
    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override
    {
        mCalls.push_back("begin " + std::to_string(id));
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override
    {
        mCalls.push_back("perform " + std::to_string(id) + " " + std::to_string(value));
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override
    {
        mCalls.push_back("end " + std::to_string(id));
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override
    {
        mCalls.push_back("restart " + std::to_string(flags));
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    std::vector<std::string> mCalls;
};

/** Counts the notifications of the parameters it is registered for; may run an action on each. */
class CountingListener : public IParamListener
{
public:
    void ParamChangedNotification(uint32_t id, const ParamValue& value, int origin) override
    {
        mIds.push_back(id);
        mOrigins.push_back(origin);
        mValues.push_back(value.IsFloat() ? value.GetFloat() : -1.0f);
        if (mAction)
            mAction(id);
    }
    std::vector<uint32_t> mIds;
    std::vector<int> mOrigins;
    std::vector<float> mValues;
    std::function<void(uint32_t)> mAction;
};

/** The base controller with its preset-manager, host and processor hooks recorded. */
class ParamTestController : public BaseController
{
public:
    bool HasPresetManager() const override { return mWithPresetManager; }
    void OnPresetModified(uint32_t id, uint32_t /*slot*/) override { mModified.push_back(id); }
    void CallHost(std::function<void()> call) override
    {
        if (mDirectHostCalls)
            call();
        else
            BaseController::CallHost(std::move(call));
    }
    void PushParamToProcessor(uint32_t id, const ParamValue&) override { mPushed.push_back(id); }
    void HandleProgramChangeValue(uint32_t id, const ParamValue&) override { mProgramChanges.push_back(id); }
    int32_t GetPresetLoaderMode() const override { return mLoaderMode; }
    std::optional<uint32_t> FindMappingTarget(uint32_t) override { return mMappingTarget; }

    using BaseController::CancelPendingTasks;
    using BaseController::GetBridgeReservedParamId;
    using BaseController::mApplyingState;
    using BaseController::mEditedParamId;
    using BaseController::mHostFamily;
    using BaseController::mInitialised;
    using BaseController::mParamIdAutomation;
    using BaseController::mPresetLoading;

    bool mWithPresetManager = true;
    bool mDirectHostCalls = true;
    int32_t mLoaderMode = 0;
    std::optional<uint32_t> mMappingTarget;
    std::vector<uint32_t> mModified;
    std::vector<uint32_t> mPushed;
    std::vector<uint32_t> mProgramChanges;

protected:
    ~ParamTestController() override = default;
};

/** The host-visible and internal parameters of the test instrument (ids of slot 0). */
inline constexpr uint32_t kCutoff = 0;
inline constexpr uint32_t kMode = 1;
inline constexpr uint32_t kMacro = 2;
inline constexpr uint32_t kOptional = 3;
inline constexpr uint32_t kBlob = 0x80000000u;
inline constexpr uint32_t kVarBlob = 0x80000001u;

/**
 * Loads a small description into instrument 25 and makes a controller with slot 0's parameters;
 * the controller is released at the end of the test.
 */
class ControllerParamFixture : public DescriptionLoadTest
{
public:
    static std::string DescriptionText()
    {
        return Sections(R"(<param name="Cutoff" defaultvalnorm="0.2"/>)"
                        R"(<param name="Mode"><item text="a"/></param>)"
                        R"(<param name="Macro" savedinpresetifuserchangemacro="1"/>)"
                        R"(<param name="Optional" optimizesave="1" resetonload="1" unit="s-ms"/>)",
                        R"(<param name="Blob" datasize="16"/><param name="VarBlob" datasize="16" variablesize="1" transmittedtoprocessor="0"/>)"
                        R"(<param name="PresetLoading"/><param name="MIDI Channel"/>)");
    }

    ParamTestController& MakeController()
    {
        EXPECT_EQ(Load(WriteDescription(DescriptionText())), 1);
        ControllerLoggerRegistration::SetTaskPoster([](ControllerLoggerRegistration::Task) {});
        mController = new ParamTestController;
        mController->CreateParameters(mController->GetSlotData(0), mController->GetReservedParamIdTables(),
                                      kInstrument);
        mController->setComponentHandler(&mHandler);
        mController->mInitialised.store(true);
        return *mController;
    }

    ~ControllerParamFixture()
    {
        if (mController != nullptr)
        {
            mController->setComponentHandler(nullptr);
            mController->release();
        }
        ControllerLoggerRegistration::SetTaskPoster({});
    }

    RecordingHandler mHandler;
    ParamTestController* mController = nullptr;
};

} // namespace Halvorn::WrapperLib::Testing
